/*
 * Checks a store shared by the whole program that keeps a current and a last read value per
 * register identifier, plus a separate list of changed rules. The store is reached through free
 * functions, not an object, so the fixture has to empty it around each test. NoValue stands for an
 * absent entry, and snapshots put both value maps back as they were. The last test writes from
 * several threads at once.
 */
#include "model/CRegisterValueCache.h"

#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {
namespace Cache = CRegistersLogicController;
using Cache::NoValue;

class CRegisterValueCacheTest : public ::testing::Test
{
protected:
    // Two calls are needed, because clearing the values leaves the rule list alone.
    void SetUp() override
    {
        Cache::ClearValues();
        Cache::ClearRulesChanged();
    }
    // The same clearing afterwards keeps entries from reaching other tests in the program.
    void TearDown() override { SetUp(); }
};

TEST_F(CRegisterValueCacheTest, UnknownIdentifierHasNoValue)
{
    EXPECT_EQ(Cache::GetValue(QStringLiteral("HR_NEVER")), NoValue);
    EXPECT_EQ(Cache::GetReadValue(QStringLiteral("HR_NEVER")), NoValue);
    // The marker is the largest 64-bit number, so that number cannot be told apart from a missing
    // value.
    EXPECT_EQ(NoValue, int64_t{9223372036854775807});
}

TEST_F(CRegisterValueCacheTest, SetValueLeavesReadValueAndSetReadValueSetsBoth)
{
    Cache::SetReadValue(QStringLiteral("HR_A"), 3);
    // Only the current value moves: the read before it set both to 3, and this leaves 5 as current
    // and 3 as read.
    Cache::SetValue(QStringLiteral("HR_A"), 5);
    EXPECT_EQ(Cache::GetValue(QStringLiteral("HR_A")), 5);
    EXPECT_EQ(Cache::GetReadValue(QStringLiteral("HR_A")), 3);

    Cache::SetValue(QStringLiteral("HR_B"), 5);
    EXPECT_EQ(Cache::GetReadValue(QStringLiteral("HR_B")), NoValue);
    Cache::SetReadValue(QStringLiteral("HR_B"), 7);
    EXPECT_EQ(Cache::GetValue(QStringLiteral("HR_B")), 7);
    EXPECT_EQ(Cache::GetReadValue(QStringLiteral("HR_B")), 7);
}

TEST_F(CRegisterValueCacheTest, StoringNoValueReadsAsNoValue)
{
    Cache::SetValue(QStringLiteral("HR_A"), 12);
    // The 12 is overwritten, and a reader cannot tell the result from an identifier that was never
    // stored.
    Cache::SetValue(QStringLiteral("HR_A"), NoValue);
    EXPECT_EQ(Cache::GetValue(QStringLiteral("HR_A")), NoValue);
}

TEST_F(CRegisterValueCacheTest, IdentifiersAreExactTextsEmptyIncluded)
{
    Cache::SetValue(QStringLiteral("HR_CH0_TYPE"), 1);
    // A default QString is accepted as a key and holds its own value.
    Cache::SetValue(QString(), -4);
    EXPECT_EQ(Cache::GetValue(QStringLiteral("hr_ch0_type")), NoValue);
    EXPECT_EQ(Cache::GetValue(QStringLiteral("HR_CH0_TYPE ")), NoValue);
    EXPECT_EQ(Cache::GetValue(QString()), -4);
    EXPECT_EQ(Cache::GetValue(QStringLiteral("")), -4);
}

TEST_F(CRegisterValueCacheTest, ValuesAreStoredUnchanged)
{
    Cache::SetReadValue(QStringLiteral("HR_MIN"), std::numeric_limits<int64_t>::min());
    // This number needs 33 bits; cut to 32 it would come back as -1 or 4294967295.
    Cache::SetValue(QStringLiteral("HR_WIDE"), int64_t{0x1FFFFFFFF});
    EXPECT_EQ(Cache::GetReadValue(QStringLiteral("HR_MIN")), std::numeric_limits<int64_t>::min());
    EXPECT_EQ(Cache::GetValue(QStringLiteral("HR_WIDE")), int64_t{0x1FFFFFFFF});
}

TEST_F(CRegisterValueCacheTest, ClearValuesEmptiesBothMapsButNotTheRuleList)
{
    Cache::SetReadValue(QStringLiteral("HR_A"), 1);
    // HR_A is in both maps and HR_B has only a current value, so a clear that missed either map
    // would show.
    Cache::SetValue(QStringLiteral("HR_B"), 2);
    ASSERT_TRUE(Cache::AddRuleChanged(QStringLiteral("HR_A = 1")));
    Cache::ClearValues();
    EXPECT_EQ(Cache::GetValue(QStringLiteral("HR_A")), NoValue);
    EXPECT_EQ(Cache::GetReadValue(QStringLiteral("HR_A")), NoValue);
    EXPECT_EQ(Cache::GetValue(QStringLiteral("HR_B")), NoValue);
    EXPECT_TRUE(Cache::IsRuleChanged(QStringLiteral("HR_A = 1")));
}

TEST_F(CRegisterValueCacheTest, RuleListAddsEachExactTextOnce)
{
    EXPECT_TRUE(Cache::AddRuleChanged(QStringLiteral("HR_A = 1")));
    EXPECT_FALSE(Cache::AddRuleChanged(QStringLiteral("HR_A = 1")));
    // Another letter case makes another text, so it becomes a second entry; the list keeps the
    // order of adding.
    EXPECT_TRUE(Cache::AddRuleChanged(QStringLiteral("hr_a = 1")));
    EXPECT_EQ(Cache::GetRulesChanged(),
              (QStringList{QStringLiteral("HR_A = 1"), QStringLiteral("hr_a = 1")}));
    Cache::ClearRulesChanged();
    EXPECT_FALSE(Cache::IsRuleChanged(QStringLiteral("HR_A = 1")));
    EXPECT_TRUE(Cache::GetRulesChanged().isEmpty());
}

// A model conversion that fails puts every value back as it was, among thousands of identifiers.
TEST_F(CRegisterValueCacheTest, RestoredSnapshotIsExactlyTheValuesTaken)
{
    for (int i = 0; i < 2000; ++i) {
        Cache::SetReadValue(QStringLiteral("HR_%1").arg(i), i);
    }
    Cache::SetValue(QStringLiteral("HR_7"), 70);
    // Goes into the current map only, which is why the snapshot holds 2001 current but 2000 read
    // values.
    Cache::SetValue(QString(), -1);
    const Cache::CacheSnapshot snapshot = Cache::TakeSnapshot();
    EXPECT_EQ(snapshot.currentValues.size(), 2001u);
    EXPECT_EQ(snapshot.readValues.size(), 2000u);
    // The entries are ordered by identifier, and the empty one sorts first.
    EXPECT_EQ(snapshot.currentValues.begin()->first, QString());

    Cache::SetReadValue(QStringLiteral("HR_7"), 700);
    Cache::SetValue(QStringLiteral("HR_NEW"), 1);
    Cache::SetReadValue(QStringLiteral("HR_NEW_READ"), 2);
    // Restoring replaces the maps and does not merge into them: HR_7 goes from 700 back to 70
    // current and 7 read, and identifiers added since the snapshot vanish.
    Cache::RestoreSnapshot(snapshot);

    EXPECT_EQ(Cache::GetValue(QStringLiteral("HR_7")), 70);
    EXPECT_EQ(Cache::GetReadValue(QStringLiteral("HR_7")), 7);
    EXPECT_EQ(Cache::GetValue(QStringLiteral("HR_1999")), 1999);
    EXPECT_EQ(Cache::GetValue(QString()), -1);
    EXPECT_EQ(Cache::GetReadValue(QString()), NoValue);
    EXPECT_EQ(Cache::GetValue(QStringLiteral("HR_NEW")), NoValue);
    EXPECT_EQ(Cache::GetValue(QStringLiteral("HR_NEW_READ")), NoValue);
    EXPECT_EQ(Cache::GetReadValue(QStringLiteral("HR_NEW_READ")), NoValue);
    EXPECT_EQ(Cache::TakeSnapshot().currentValues, snapshot.currentValues);
}

// A worker storing read values while the main thread edits and reads must never lose an entry.
TEST_F(CRegisterValueCacheTest, ConcurrentWritersLoseNothing)
{
    constexpr int kThreads = 4;
    constexpr int kPerThread = 500;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // The thread number is captured by value, since the loop goes on changing its variable
        // while the threads run.
        threads.emplace_back([t] {
            for (int i = 0; i < kPerThread; ++i) {
                const QString id = QStringLiteral("HR_%1_%2").arg(t).arg(i);
                // Each thread writes 500 identifiers of its own, 2000 in all, and looks up a
                // shared one in between, so lookups overlap with insertions.
                Cache::SetReadValue(id, i);
                (void)Cache::GetValue(QStringLiteral("HR_0_0"));
            }
        });
    }
    // Joining first means that all writes are finished before the main thread counts on them.
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (int t = 0; t < kThreads; ++t) {
        for (int i = 0; i < kPerThread; ++i) {
            ASSERT_EQ(Cache::GetReadValue(QStringLiteral("HR_%1_%2").arg(t).arg(i)), i);
        }
    }
}
} // namespace
