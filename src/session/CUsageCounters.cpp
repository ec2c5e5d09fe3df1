/*
 * Turns a version text and a run's counters into the comma-terminated number lists of the usage
 * records. Fresh starts a counter set, Count raises its entries and ProgramRecordData writes it
 * out.
 */
#include "session/CUsageCounters.h"

namespace CUsageCounters {
uint32_t VersionNumber(const QString& versionText)
{
    // Dots vanish without padding, so 2.15 and 21.5 both give 215.
    QString digits = versionText;
    digits.remove(QLatin1Char('.'));
    bool ok = false;
    const uint32_t number = digits.toUInt(&ok);
    return ok ? number : 0;
}

Counters Fresh(const QString& versionText)
{
    Counters counters{};
    // The cast keeps the low 16 bits: 21502 fits, while 65536 would become 0.
    counters[0] = static_cast<uint16_t>(VersionNumber(versionText));
    return counters;
}

void Count(Counters& counters, int entry)
{
    if (entry >= 1 && entry < kEntryCount) {
        // An entry at 65535 wraps to 0.
        ++counters[static_cast<size_t>(entry)];
    }
}

QString ProgramRecordData(const Counters& counters)
{
    QString data;
    for (int index = 0; index < kRecordNumbers; ++index) {
        const unsigned value = index < kEntryCount ? counters[static_cast<size_t>(index)] : 0U;
        data += QString::number(value) + QLatin1Char(',');
    }
    return data;
}

QString DeviceRecordData(const std::array<int64_t, kRecordNumbers>& counters)
{
    QString data;
    for (const int64_t value : counters) {
        // 4294967295 is written as -1, and 4294967296 as 0.
        data += QString::number(static_cast<int32_t>(static_cast<uint32_t>(value))) + QLatin1Char(',');
    }
    return data;
}
} // namespace CUsageCounters
