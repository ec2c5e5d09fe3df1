#include "services/CTerminationSignals.h"

#include <QtTest/QSignalSpy>

#include <gtest/gtest.h>
#include <signal.h>

namespace {
struct TSignalCase
{
    const char* name;
    int signalNumber;
};

// Names the row in test output; the default would dump the raw bytes.
void PrintTo(const TSignalCase& row, std::ostream* os) { *os << row.name; }

const TSignalCase kSignalCases[] = {
    {"LogOut", SIGTERM},
    {"Interrupt", SIGINT},
};

void (*CurrentHandler(int signalNumber))(int)
{
    struct sigaction current = {};
    (void)::sigaction(signalNumber, nullptr, &current);
    return current.sa_handler;
}

class CTerminationSignalsTest : public ::testing::TestWithParam<TSignalCase>
{
protected:
    void TearDown() override
    {
        // A request ends the catching of its signal; the next test starts from the default.
        (void)::signal(GetParam().signalNumber, SIG_DFL);
    }
};

TEST_P(CTerminationSignalsTest, RequestArrivesFromTheEventLoopAndTheNextOneEndsAtOnce)
{
    CTerminationSignals termination;
    ASSERT_TRUE(termination.Install());
    QSignalSpy requested(&termination, &CTerminationSignals::TerminationRequested);
    ASSERT_EQ(::raise(GetParam().signalNumber), 0);
    // Nothing is emitted inside the handler: only the event loop delivers it.
    EXPECT_EQ(requested.count(), 0);
    ASSERT_TRUE(requested.wait(10000));
    ASSERT_EQ(requested.count(), 1);
    EXPECT_EQ(requested.at(0).at(0).toInt(), GetParam().signalNumber);
    EXPECT_EQ(CurrentHandler(GetParam().signalNumber), SIG_DFL);
}

TEST_P(CTerminationSignalsTest, EndingGivesTheSignalBackToItsFormerHandler)
{
    (void)::signal(GetParam().signalNumber, SIG_IGN);
    {
        CTerminationSignals termination;
        ASSERT_TRUE(termination.Install());
        EXPECT_NE(CurrentHandler(GetParam().signalNumber), SIG_IGN);
    }
    EXPECT_EQ(CurrentHandler(GetParam().signalNumber), SIG_IGN);
    // Ignored again: a request now reaches nobody and ends nothing.
    EXPECT_EQ(::raise(GetParam().signalNumber), 0);
}

INSTANTIATE_TEST_SUITE_P(Signals, CTerminationSignalsTest, ::testing::ValuesIn(kSignalCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(CTerminationSignalsOnceTest, OnlyOneInstanceCatchesAtATime)
{
    CTerminationSignals first;
    ASSERT_TRUE(first.Install());
    CTerminationSignals second;
    EXPECT_FALSE(second.Install());
    QSignalSpy requested(&first, &CTerminationSignals::TerminationRequested);
    ASSERT_EQ(::raise(SIGTERM), 0);
    EXPECT_TRUE(requested.wait(10000));
    (void)::signal(SIGTERM, SIG_DFL);
}
} // namespace
