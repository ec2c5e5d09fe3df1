/*
 * Fills and looks up the tables of a simulated device. LoadIniFile reads a whole file and hands it
 * to LoadIniText, which walks it line by line, remembers the current section and stores each entry
 * at once. Entries before a bad line therefore stay in the map, existing content is kept, and a
 * later entry for the same address replaces the earlier one.
 */
#include "RegisterMap.h"

#include <QtCore/QFile>
#include <QtCore/QList>

namespace {
// A missing key gives nullopt instead of a default value, so a register that holds 0 can be told
// from one that does not exist.
template <class Map> auto Find(const Map& map, uint16_t address) -> std::optional<typename Map::mapped_type>
{
    const auto it = map.constFind(address);
    if (it == map.constEnd()) {
        return std::nullopt;
    }
    return *it;
}

// Base 0 takes the base from the prefix: "0x10" is 16 and "010" is octal 8. Text with a minus sign
// is read as decimal only. On failure value is left unchanged.
bool ParseNumber(const QByteArray& text, uint32_t limit, uint32_t& value)
{
    bool ok = false;
    const QByteArray trimmed = text.trimmed();
    const qlonglong parsed =
        trimmed.startsWith("-") ? trimmed.toLongLong(&ok, 10) : trimmed.toLongLong(&ok, 0);
    if (!ok) {
        return false;
    }
    // Negative register values are stored as their 16-bit two's complement.
    if (parsed < 0 && parsed >= -32768 && limit == 0xFFFF) {
        // For example, -2 becomes 65534, which is 0xFFFE.
        value = static_cast<uint32_t>(parsed + 65536);
        return true;
    }
    if (parsed < 0 || parsed > limit) {
        return false;
    }
    value = static_cast<uint32_t>(parsed);
    return true;
}
} // namespace

std::optional<uint16_t> RegisterMap::Holding(uint16_t address) const { return Find(m_holding, address); }

std::optional<uint16_t> RegisterMap::Input(uint16_t address) const { return Find(m_input, address); }

std::optional<bool> RegisterMap::Coil(uint16_t address) const { return Find(m_coils, address); }

std::optional<bool> RegisterMap::DiscreteInput(uint16_t address) const { return Find(m_discrete, address); }

bool RegisterMap::LoadIniText(const QByteArray& text, QString* error)
{
    QByteArray section;
    int lineNumber = 0;
    const auto fail = [&](const char* what) {
        if (error != nullptr) {
            *error = QStringLiteral("line %1: %2").arg(lineNumber).arg(QString::fromLatin1(what));
        }
        return false;
    };
    for (const QByteArray& rawLine : text.split('\n')) {
        ++lineNumber;
        // Trimming also drops the carriage return of files with Windows line ends.
        const QByteArray line = rawLine.trimmed();
        if (line.isEmpty() || line.startsWith(';') || line.startsWith('#')) {
            continue;
        }
        if (line.startsWith('[')) {
            if (!line.endsWith(']')) {
                return fail("unterminated section name");
            }
            section = line.mid(1, line.size() - 2).trimmed().toLower();
            continue;
        }
        const qsizetype equals = line.indexOf('=');
        // Refuses a line without "=" as well as one with an empty key. Only the first "=" splits,
        // so an identification text may contain more of them.
        if (equals <= 0) {
            return fail("expected key=value");
        }
        const QByteArray key = line.left(equals).trimmed();
        const QByteArray value = line.mid(equals + 1).trimmed();
        if (section == "identification") {
            uint32_t id = 0;
            if (!ParseNumber(key, 255, id)) {
                return fail("bad object id");
            }
            m_identification[static_cast<int>(id)] = value;
            continue;
        }
        uint32_t first = 0;
        uint32_t last = 0;
        const qsizetype dash = key.indexOf('-');
        // A single address is parsed as both ends, so "100" gives 100 to 100 and "100-109" gives
        // 100 to 109. A dash in first place counts as a sign, not as a range.
        if (!ParseNumber(dash > 0 ? key.left(dash) : key, 0xFFFF, first) ||
            !ParseNumber(dash > 0 ? key.mid(dash + 1) : key, 0xFFFF, last) || last < first) {
            return fail("bad address");
        }
        uint32_t number = 0;
        const bool isBit = section == "coils" || section == "discrete";
        if (!ParseNumber(value, isBit ? 1 : 0xFFFF, number)) {
            return fail("bad value");
        }
        // The counter is wider than an address on purpose: with 16 bits, a range ending at 65535
        // would wrap to 0 and never finish.
        for (uint32_t address = first; address <= last; ++address) {
            const auto at = static_cast<uint16_t>(address);
            if (section == "holding") {
                m_holding[at] = static_cast<uint16_t>(number);
            } else if (section == "input") {
                m_input[at] = static_cast<uint16_t>(number);
            } else if (section == "coils") {
                m_coils[at] = number != 0;
            } else if (section == "discrete") {
                m_discrete[at] = number != 0;
            } else {
                // Also reached by entries that come before the first section header. An unknown
                // section without entries passes unnoticed.
                return fail("unknown section");
            }
        }
    }
    return true;
}

bool RegisterMap::LoadIniFile(const QString& path, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error != nullptr) {
            *error = QStringLiteral("cannot open %1").arg(path);
        }
        return false;
    }
    return LoadIniText(file.readAll(), error);
}
