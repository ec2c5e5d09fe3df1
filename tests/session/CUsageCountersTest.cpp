/*
 * Checks how usage counts turn into the comma-separated text of a record. The program tests start
 * from Fresh, which puts the version in entry 0, raise entries with Count and read the result back
 * through ProgramRecordData. The device test fills its own array and looks at how DeviceRecordData
 * narrows wide values.
 */
#include "session/CUsageCounters.h"

#include <QtCore/QStringList>

#include <gtest/gtest.h>

namespace {
TEST(CUsageCountersTest, RecordOfARunWithoutClicksIsTheVersionAndZeros)
{
    const CUsageCounters::Counters counters = CUsageCounters::Fresh(QStringLiteral("2.1.5.02"));
    QString expected = QStringLiteral("21502,");
    for (int index = 1; index < CUsageCounters::kRecordNumbers; ++index) {
        expected += QStringLiteral("0,");
    }
    EXPECT_EQ(CUsageCounters::ProgramRecordData(counters), expected);
}

TEST(CUsageCountersTest, CountedEntriesStandAtTheirPlaces)
{
    CUsageCounters::Counters counters = CUsageCounters::Fresh(QStringLiteral("1.0.0.01"));
    CUsageCounters::Count(counters, 3);
    CUsageCounters::Count(counters, 3);
    CUsageCounters::Count(counters, 22);
    CUsageCounters::Count(counters, 0);  // the version is not a counter
    CUsageCounters::Count(counters, 23); // no such entry
    const QStringList numbers = CUsageCounters::ProgramRecordData(counters).split(QLatin1Char(','));
    ASSERT_EQ(numbers.size(), CUsageCounters::kRecordNumbers + 1); // the last comma leaves an empty tail
    EXPECT_EQ(numbers.at(0), QStringLiteral("10001"));
    EXPECT_EQ(numbers.at(3), QStringLiteral("2"));
    EXPECT_EQ(numbers.at(22), QStringLiteral("1"));
    // Entry 23 is part of the record but cannot be counted, so the call above leaves it at zero.
    EXPECT_EQ(numbers.at(23), QStringLiteral("0"));
}

TEST(CUsageCountersTest, DeviceRecordKeepsTheLowThirtyTwoBitsSigned)
{
    std::array<int64_t, CUsageCounters::kRecordNumbers> counters{};
    counters[0] = -5;
    // The high half is dropped: 0x100000007 leaves 7, and 0xFFFFFFFF, read as a signed 32-bit
    // number, is -1.
    counters[1] = 0x1'0000'0007LL;
    counters[2] = 0xFFFF'FFFFLL;
    const QStringList numbers = CUsageCounters::DeviceRecordData(counters).split(QLatin1Char(','));
    EXPECT_EQ(numbers.mid(0, 4), (QStringList{"-5", "7", "-1", "0"}));
}
} // namespace
