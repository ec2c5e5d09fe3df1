// The usage counters of one run (23 entries of 16 bits, entry 0 the version number) and the texts of
// the usage records built from them. Plain values; main thread.
#pragma once

#include <array>
#include <cstdint>

#include <QtCore/QString>

namespace CUsageCounters {
inline constexpr int kEntryCount = 23;
inline constexpr int kRecordNumbers = 100;
using Counters = std::array<uint16_t, kEntryCount>;

/// The version text without its dots, as a number (2.1.5.02 gives 21502); 0 when that is no number.
uint32_t VersionNumber(const QString& versionText);
/// Zeroed counters with the version number in entry 0.
Counters Fresh(const QString& versionText);
/// Adds 1 to an entry (1 to 22); other indexes are ignored.
void Count(Counters& counters, int entry);
/// The program record: the 23 entries and 77 zeros, each an unsigned decimal followed by ",".
QString ProgramRecordData(const Counters& counters);
/// The device record: each counter's low 32 bits as a signed decimal followed by ",".
QString DeviceRecordData(const std::array<int64_t, kRecordNumbers>& counters);
} // namespace CUsageCounters
