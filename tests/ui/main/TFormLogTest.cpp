/*
 * Feeds lines one by one to a TFormLog and compares what it then shows, one generated test per
 * table row.
 */
#include "ui/main/TFormLog.h"

#include <gtest/gtest.h>

namespace {
struct TLogCase
{
    const char* name;
    QStringList handedIn;
    QStringList shown;
};

void PrintTo(const TLogCase& row, std::ostream* os) { *os << row.name; }

// The number after a line counts its repeats, not its occurrences: a, a, a shows as "a 2". Another
// line in between ends the run, so a later a, a starts again at "a 1".
const TLogCase kLogCases[] = {
    {"Distinct", {"a", "b"}, {"a", "b"}},
    {"RepeatOnce", {"a", "a"}, {"a 1"}},
    {"RepeatTwice", {"a", "a", "a"}, {"a 2"}},
    {"SeparatorsFold", {"-----", "-----"}, {"----- 1"}},
    {"CountRestartsAfterOther", {"a", "a", "b", "a", "a"}, {"a 1", "b", "a 1"}},
    {"RepeatAfterRepeatOfOther", {"a", "b", "b", "b"}, {"a", "b 2"}},
};

class TFormLogTest : public ::testing::TestWithParam<TLogCase>
{
};

TEST_P(TFormLogTest, FoldsRepeatedLines)
{
    TFormLog log;
    for (const QString& text : GetParam().handedIn) {
        log.AddLine(text);
    }
    EXPECT_EQ(log.Lines(), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(Lines, TFormLogTest, ::testing::ValuesIn(kLogCases),
                         [](const auto& row) { return std::string(row.param.name); });
} // namespace
