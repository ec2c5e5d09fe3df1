// Feeds arbitrary files to the INI reader (configurations and favourites arrive from other people) and
// asks for everything the program's readers ask for. Then one value is written and the file saved:
// read again, it must hold that value and every other value as before (nothing of the file is lost).
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <QtCore/QList>

#include "FuzzInputFile.h"
#include "services/IniFile.h"

namespace {
struct TValue
{
    QString section;
    QString key;
    QString value;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const FuzzInputFile input(QStringLiteral("settings.ini"));
    input.Write(data, size);
    IniFile ini(input.Path());
    const QStringList sections = ini.ReadSections();
    QList<TValue> values;
    for (const QString& section : sections) {
        for (const auto& [key, value] : ini.ReadSectionPairs(section)) {
            (void)ini.ReadInteger(section, key, 0);
            values.append(TValue{section, key, ini.ReadString(section, key, QString())});
        }
        (void)ini.ReadSectionValues(section);
    }
    if (sections.isEmpty()) {
        return 0;
    }
    const QString written = QStringLiteral("FUZZ");
    if (!ini.WriteString(sections.first(), written, QStringLiteral("1")) || !ini.UpdateFile()) {
        return 0;
    }
    const IniFile again(input.Path());
    if (again.ReadString(sections.first(), written, QString()) != QLatin1String("1")) {
        std::abort();
    }
    for (const TValue& value : values) {
        if (value.key.compare(written, Qt::CaseInsensitive) == 0) {
            continue;
        }
        if (again.ReadString(value.section, value.key, QStringLiteral("<missing>")) != value.value) {
            std::abort();
        }
    }
    return 0;
}
