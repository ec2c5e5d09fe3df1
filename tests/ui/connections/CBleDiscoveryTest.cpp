// The Bluetooth LE discovery sequence over a scripted Bluetooth LE stack: failures at each stage, a
// walk over matched devices, no device, and a device no description matches (which no longer holds
// the sequence for ever).

#include "ui/connections/CBleDiscovery.h"

#include <QtCore/QList>
#include <QtCore/QStringList>

#include <gtest/gtest.h>

namespace {
// The tests fill this by position, TStack{true, false} for a switch that fails, so the order of
// the members is part of its use.
struct TStack
{
    bool component = true;
    bool switchOn = true;
    bool discovery = true;
    QStringList devices;     // discovered names, in order
    QStringList describable; // names a description matches
};

// What the sequence did to its surroundings in one run, counted by the callbacks of the harness.
struct TRun
{
    int ended = 0;
    int nothingFound = 0;
    int resets = 0;
    QList<int> labels;
    QStringList matched;
    QStringList statuses;
    int steps = 0;
};

class TBleHarness
{
public:
    explicit TBleHarness(TStack stack)
        : m_stack(std::move(stack))
    {
        // The callbacks capture this, so a copied harness would still drive the original one.
        ops.enableComponent = [this] { return m_stack.component; };
        ops.enableBluetooth = [this] { return m_stack.switchOn; };
        ops.startDiscovery = [this] { return m_stack.discovery; };
        ops.deviceCount = [this] { return static_cast<int>(m_stack.devices.size()); };
        ops.deviceName = [this] {
            // Past the last device the name is "0", which the scripted stack uses for "no device".
            return m_index < m_stack.devices.size() ? m_stack.devices.at(m_index) : QStringLiteral("0");
        };
        ops.nextDevice = [this] { ++m_index; };
        ops.match = [this](const QString& name) {
            if (!m_stack.describable.contains(name)) {
                return false;
            }
            run.matched << name;
            return true;
        };
        ops.resetTransport = [this] { ++run.resets; };
        // No real waiting, so a run takes only as long as its steps.
        ops.wait = [](int) {};
        ops.showStatus = [this](const QString& text) { run.statuses << text; };
        ops.showLabel = [this](int text, bool visible) {
            // Calls that hide a label are left out, and `labels` lists just those shown.
            if (visible) {
                run.labels << text;
            }
        };
        ops.showNothingFound = [this] { ++run.nothingFound; };
        ops.endWorker = [this] { ++run.ended; };
    }

    /// Runs the worker until the sequence ends it (bounded), then its end handler.
    TRun Run()
    {
        // Clears the record, the device index and the matched flag but keeps the sequence itself,
        // so a second Run() shows what it remembers from the first.
        run = TRun();
        m_index = 0;
        sequence.SetMatched(false);
        // The bound turns a sequence that never ends its worker into a failed expectation on
        // `ended` instead of a hanging test.
        while (run.ended == 0 && run.steps < 1000) {
            sequence.Step(ops);
            ++run.steps;
        }
        sequence.Finished(ops);
        return run;
    }

    CBleDiscovery sequence;
    CBleDiscovery::TOps ops;
    TRun run;

private:
    TStack m_stack;
    qsizetype m_index = 0;
};
} // namespace

TEST(CBleDiscoveryTest, NoAdapterEndsWithTheNothingFoundMessageOncePerProgramRun)
{
    TBleHarness harness(TStack{false});
    const TRun first = harness.Run();
    EXPECT_EQ(first.ended, 1);
    EXPECT_EQ(first.labels, QList<int>{CBleDiscovery::kTextNoBluetooth});
    EXPECT_EQ(first.nothingFound, 1);
    EXPECT_EQ(first.resets, 0) << "an error skips the transport reset";
    // The same sequence again: the message was already shown in the first run and is not repeated,
    // and the state is back at the start for another try.
    const TRun second = harness.Run();
    EXPECT_EQ(second.nothingFound, 0);
    EXPECT_EQ(harness.sequence.GetState(), CBleDiscovery::EnableComponent);
}

TEST(CBleDiscoveryTest, BluetoothThatCannotBeSwitchedOnIsReported)
{
    TBleHarness harness(TStack{true, false});
    const TRun run = harness.Run();
    EXPECT_EQ(run.labels, QList<int>{CBleDiscovery::kTextCannotSwitchOn});
    EXPECT_EQ(run.nothingFound, 1);
}

TEST(CBleDiscoveryTest, AFailedDiscoveryEndsWithoutAMessage)
{
    TBleHarness harness(TStack{true, true, false});
    const TRun run = harness.Run();
    // Shares the label with the switch-on failure; what sets this case apart is that the
    // nothing-found message stays away.
    EXPECT_EQ(run.labels, QList<int>{CBleDiscovery::kTextCannotSwitchOn});
    EXPECT_EQ(run.nothingFound, 0);
    EXPECT_EQ(run.statuses.last(), QString());
    EXPECT_EQ(run.resets, 0);
}

TEST(CBleDiscoveryTest, ThreeDevicesAreMatchedInOrder)
{
    TBleHarness harness(TStack{true, true, true, {"KA", "KB", "KC"}, {"KA", "KB", "KC"}});
    const TRun run = harness.Run();
    EXPECT_EQ(run.matched, (QStringList{"KA", "KB", "KC"}));
    EXPECT_EQ(run.nothingFound, 0);
    // The transport is reset once for the run, not once for each device.
    EXPECT_EQ(run.resets, 1);
    EXPECT_TRUE(harness.sequence.Matched());
}

TEST(CBleDiscoveryTest, NoDeviceEndsAfterFifteenEmptyPasses)
{
    TBleHarness harness(TStack{true, true, true, {}, {}});
    const TRun run = harness.Run();
    EXPECT_EQ(run.ended, 1);
    EXPECT_EQ(run.nothingFound, 1);
    // Far below the limit of 1000 in Run(), so the sequence has ended by itself.
    EXPECT_LT(run.steps, 100);
}

TEST(CBleDiscoveryTest, ADeviceNoDescriptionMatchesIsPassedOver)
{
    // The unmatched device comes first, so "KB" is reached only if the sequence moves on after a
    // failed match.
    TBleHarness harness(TStack{true, true, true, {"Stranger", "KB"}, {"KB"}});
    const TRun run = harness.Run();
    EXPECT_EQ(run.ended, 1) << "the sequence ends instead of asking the same device for ever";
    EXPECT_EQ(run.matched, QStringList{"KB"});
    EXPECT_EQ(run.nothingFound, 0);
}
