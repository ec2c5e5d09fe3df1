// Late, lost and chattering replies on the wire: over the pseudo-terminal, RTU over TCP and Modbus TCP,
// against a simulated device that answers one request after another, as devices on a bus and gateways do.

#include "comm/LateReplyGuard.h"

#include <atomic>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SimulatedDevice.h"
#include "comm/CModBus.h"
#include "comm/CModBusTCP.h"

namespace {
using namespace CommTest;

constexpr int kBaud115200 = 7;
constexpr int kNoParity = 2;

const char* MediumName(SimLink::Medium medium)
{
    switch (medium) {
    case SimLink::Medium::Pty:
        return "Pty";
    case SimLink::Medium::RtuOverTcp:
        return "RtuOverTcp";
    case SimLink::Medium::ModbusTcp:
        return "ModbusTcp";
    }
    return "";
}

/// One transport on one medium, so that each case runs alike over every medium.
class Wire
{
public:
    Wire(SimLink::Medium medium, int timeoutMs)
        : sim(medium)
        , m_medium(medium)
        , m_timeoutMs(timeoutMs)
    {
        if (!sim.link) {
            return;
        }
        m_open =
            medium == SimLink::Medium::Pty
                ? bus.Open(sim.link->PtyPath().toLocal8Bit(), kBaud115200, 8, kNoParity, 0, timeoutMs) == 0
                : tcp.Connect("127.0.0.1", QByteArray::number(sim.link->Port()),
                              QByteArray::number(timeoutMs)) == 0;
    }
    ~Wire()
    {
        bus.Close();
        tcp.Close();
    }
    Wire(const Wire&) = delete;
    Wire& operator=(const Wire&) = delete;

    bool IsOpen() const { return m_open; }

    /// 0 when the request was answered.
    int Request(uint16_t function, uint16_t start, uint16_t count, int16_t* data)
    {
        if (m_medium == SimLink::Medium::Pty) {
            return bus.Request(1, function, start, count, data);
        }
        T_tag tag;
        tag.Function = function;
        tag.StartAddress = start;
        tag.Count = count;
        tag.UnitId = 1;
        tag.Value = data[0];
        const int variant = m_medium == SimLink::Medium::ModbusTcp ? CModBusTCP::kVariantModbusTcp
                                                                   : CModBusTCP::kVariantRtuOverTcp;
        return tcp.Request(variant, data, tag) == 0 ? 0 : 1;
    }

    void SetAbortFlag(bool abort)
    {
        bus.SetAbortFlag(abort);
        tcp.SetAbortFlag(abort);
    }

    /// The device's delay for a reply `factor` reply waits late. On the serial line the wait begins
    /// once the frame has left and the RTS hold is over.
    int LateMs(double factor) const
    {
        if (m_medium != SimLink::Medium::Pty) {
            return static_cast<int>(factor * m_timeoutMs);
        }
        const int waitMs = m_timeoutMs + CModBus::GetFirstByteWait(115200);
        return CModBus::TransmitTailMs(115200) + CModBus::kRtsHoldMs + static_cast<int>(factor * waitMs);
    }

    SimulatedDevice sim;
    CModBus bus;
    CModBusTCP tcp;

private:
    SimLink::Medium m_medium;
    int m_timeoutMs;
    bool m_open = false;
};

// --- Late replies are never taken for another request's ---------------------------------------------

constexpr int kLateTimeoutMs = 100;

struct TLateCase
{
    SimLink::Medium medium;
    double factor; // reply waits late
    int replies;   // how many replies come late; -1 every one
    std::string name;
};

void PrintTo(const TLateCase& row, std::ostream* os) { *os << row.name; }

std::vector<TLateCase> LateCases()
{
    std::vector<TLateCase> cases;
    for (const SimLink::Medium medium : {SimLink::Medium::Pty, SimLink::Medium::RtuOverTcp}) {
        for (const int tenths : {11, 15, 19, 25, 35}) {
            for (const int replies : {1, 2, -1}) {
                std::string name = std::string(MediumName(medium)) + "_" + std::to_string(tenths / 10) + "_" +
                                   std::to_string(tenths % 10) + "T_";
                name += replies == 1 ? "OneReply" : replies == 2 ? "TwoReplies" : "EveryReply";
                cases.push_back({medium, tenths / 10.0, replies, name});
            }
        }
    }
    return cases;
}

class LateReplyTest : public ::testing::TestWithParam<TLateCase>
{
protected:
    /// Reads five blocks of two registers each, whose replies look alike but for their values; counts
    /// the blocks read and checks each value read against the register's own.
    static int ReadBlocks(Wire& wire)
    {
        int read = 0;
        for (const uint16_t start : {100, 102, 104, 106, 108}) {
            int16_t values[2] = {-1, -1};
            if (wire.Request(3, start, 2, values) != 0) {
                continue;
            }
            ++read;
            EXPECT_EQ(values[0], 1000 + start - 100) << "register " << start;
            EXPECT_EQ(values[1], 1001 + start - 100) << "register " << start + 1;
        }
        return read;
    }
};

TEST_P(LateReplyTest, NoValueReadIsAnotherRequestsAndTheHealthyDeviceReadsWhole)
{
    const TLateCase& row = GetParam();
    Wire wire(row.medium, kLateTimeoutMs);
    ASSERT_TRUE(wire.IsOpen());
    wire.sim.device.SetFault({SimFault::LateReply, row.replies, wire.LateMs(row.factor)});
    ReadBlocks(wire);
    wire.sim.device.SetFault({});
    EXPECT_EQ(ReadBlocks(wire), 5) << "the healthy device";
}

INSTANTIATE_TEST_SUITE_P(Lateness, LateReplyTest, ::testing::ValuesIn(LateCases()),
                         [](const auto& row) { return row.param.name; });

// Each operation opens the serial line anew: the late replies owed from the last one still come on it.
TEST(LateReplyReopenTest, ReopenedLineStillOwesTheLateReplies)
{
    Wire wire(SimLink::Medium::Pty, kLateTimeoutMs);
    ASSERT_TRUE(wire.IsOpen());
    const QByteArray path = wire.sim.link->PtyPath().toLocal8Bit();
    wire.sim.device.SetFault({SimFault::LateReply, 2, wire.LateMs(1.9)});
    int16_t values[2] = {-1, -1};
    ASSERT_EQ(wire.bus.Request(1, 3, 100, 2, values), 0) << "the first attempt's reply, late";
    EXPECT_EQ(values[0], 1000);
    wire.bus.Close();
    ASSERT_EQ(wire.bus.Open(path, kBaud115200, 8, kNoParity, 0, kLateTimeoutMs), 0);
    for (const uint16_t start : {104, 108}) {
        ASSERT_EQ(wire.bus.Request(1, 3, start, 2, values), 0) << start;
        EXPECT_EQ(values[0], 1000 + start - 100) << "register " << start;
    }
}

// --- A chattering line holds no request, and the stop ends the drain ------------------------------

class ChatteringLineTest : public ::testing::TestWithParam<SimLink::Medium>
{
};

// After an unanswered request the next one waits for the late reply; a line that keeps talking
// without forming one must not hold it for as long as the talk lasts.
TEST_P(ChatteringLineTest, ChatterDoesNotHoldTheNextRequest)
{
    // Before the wire: the line's thread may still report chatter while the wire is taken down.
    std::atomic<int> chattered{0};
    Wire wire(GetParam(), 200);
    ASSERT_TRUE(wire.IsOpen());
    wire.sim.device.SetFault({SimFault::NoReply, 3});
    int16_t value[1] = {0};
    ASSERT_NE(wire.Request(3, 100, 1, value), 0);
    wire.sim.link->Chatter(15000, [&](int sent) { chattered = sent; });
    const int requestsBefore = wire.sim.device.RequestCount();
    EXPECT_NE(wire.Request(3, 100, 1, value), 0);
    EXPECT_LT(chattered.load(), 300) << "of 1500 bytes: the request waited for the chatter to end";
    EXPECT_EQ(wire.sim.device.RequestCount(), requestsBefore) << "a reply could not be told from an owed one";
}

TEST_P(ChatteringLineTest, StopEndsTheDrain)
{
    // Before the wire: the line's thread may still report chatter while the wire is taken down.
    std::atomic<int> chattered{0};
    Wire wire(GetParam(), 1000);
    ASSERT_TRUE(wire.IsOpen());
    wire.sim.device.SetFault({SimFault::NoReply, 1});
    wire.SetAbortFlag(true); // one attempt only
    int16_t value[1] = {0};
    ASSERT_NE(wire.Request(3, 100, 1, value), 0);
    wire.SetAbortFlag(false);
    wire.sim.link->Chatter(15000, [&](int sent) {
        chattered = sent;
        if (sent == 5) {
            wire.SetAbortFlag(true);
        }
    });
    EXPECT_NE(wire.Request(3, 100, 1, value), 0);
    // Without the stop the drain would have listened to a whole reply wait of junk, 100 bytes.
    EXPECT_LT(chattered.load(), 50);
}

INSTANTIATE_TEST_SUITE_P(Media, ChatteringLineTest,
                         ::testing::Values(SimLink::Medium::Pty, SimLink::Medium::RtuOverTcp),
                         [](const auto& row) { return std::string(MediumName(row.param)); });

// --- A slow device executes each write once -------------------------------------------------------

struct TSlowWriteCase
{
    const char* name;
    SimLink::Medium medium;
    double factor;
};

void PrintTo(const TSlowWriteCase& row, std::ostream* os) { *os << row.name; }

const TSlowWriteCase kSlowWriteCases[] = {
    {"Pty_1_1T", SimLink::Medium::Pty, 1.1},
    {"Pty_1_5T", SimLink::Medium::Pty, 1.5},
    {"RtuOverTcp_1_1T", SimLink::Medium::RtuOverTcp, 1.1},
    {"RtuOverTcp_1_5T", SimLink::Medium::RtuOverTcp, 1.5},
    {"ModbusTcp_1_1T", SimLink::Medium::ModbusTcp, 1.1},
    {"ModbusTcp_1_5T", SimLink::Medium::ModbusTcp, 1.5},
};

class SlowWriteTest : public ::testing::TestWithParam<TSlowWriteCase>
{
};

TEST_P(SlowWriteTest, EachWriteIsExecutedOnceAndThePasswordChanges)
{
    Wire wire(GetParam().medium, 200);
    ASSERT_TRUE(wire.IsOpen());
    wire.sim.device.SetFault({SimFault::LateReply, -1, wire.LateMs(GetParam().factor)});
    int16_t password[1] = {static_cast<int16_t>(kPassword)};
    ASSERT_EQ(wire.Request(71, kAuthenticationAddress, 1, password), 0) << "authentication";
    int16_t newPassword[1] = {2468};
    ASSERT_EQ(wire.Request(71, kAuthenticationAddress, 1, newPassword), 0) << "new password";
    int16_t value[1] = {7};
    ASSERT_EQ(wire.Request(6, 101, 1, value), 0);
    int16_t values[2] = {8, 9};
    ASSERT_EQ(wire.Request(16, 102, 2, values), 0);

    EXPECT_EQ(wire.sim.device.Password(), 2468);
    const QList<SimWrite> writes = wire.sim.device.Writes();
    ASSERT_EQ(writes.size(), 4) << "a write was executed twice";
    EXPECT_EQ(writes.at(2).address, 101);
    EXPECT_EQ(writes.at(3).values, QList<uint16_t>({8, 9}));
}

INSTANTIATE_TEST_SUITE_P(Media, SlowWriteTest, ::testing::ValuesIn(kSlowWriteCases),
                         [](const auto& row) { return std::string(row.param.name); });

// --- The password function is taken on its length and framing ------------------------------------

class EchoWithoutAddressTest : public ::testing::TestWithParam<SimLink::Medium>
{
};

// A controller whose echo of a write names no address: the password function, and the maker's multiple
// write told by its count, still succeed; a standard single write, whose echo must name its address,
// does not.
TEST_P(EchoWithoutAddressTest, PasswordAndMakerWritesSucceedWithoutTheirAddress)
{
    Wire wire(GetParam(), 200);
    ASSERT_TRUE(wire.IsOpen());
    wire.sim.device.SetFault({SimFault::EchoNoAddress});
    int16_t password[1] = {static_cast<int16_t>(kPassword)};
    EXPECT_EQ(wire.Request(71, kAuthenticationAddress, 1, password), 0);
    int16_t values[2] = {3, 4};
    EXPECT_EQ(wire.Request(72, 102, 2, values), 0);
    int16_t value[1] = {5};
    EXPECT_NE(wire.Request(6, 101, 1, value), 0);
}

INSTANTIATE_TEST_SUITE_P(Media, EchoWithoutAddressTest,
                         ::testing::Values(SimLink::Medium::Pty, SimLink::Medium::RtuOverTcp),
                         [](const auto& row) { return std::string(MediumName(row.param)); });

// --- A reply that comes twice is taken once ------------------------------------------------------

struct TRepeatCase
{
    const char* name;
    SimLink::Medium medium;
    int againMs; // the copy comes this long after the reply
};

void PrintTo(const TRepeatCase& row, std::ostream* os) { *os << row.name; }

const TRepeatCase kRepeatCases[] = {
    {"Pty_AtOnce", SimLink::Medium::Pty, 0},
    {"Pty_5ms", SimLink::Medium::Pty, 5},
    {"Pty_20ms", SimLink::Medium::Pty, 20},
    {"Pty_60ms", SimLink::Medium::Pty, 60},
    {"RtuOverTcp_AtOnce", SimLink::Medium::RtuOverTcp, 0},
    {"RtuOverTcp_5ms", SimLink::Medium::RtuOverTcp, 5},
    {"RtuOverTcp_20ms", SimLink::Medium::RtuOverTcp, 20},
    {"RtuOverTcp_60ms", SimLink::Medium::RtuOverTcp, 60},
    {"ModbusTcp_20ms", SimLink::Medium::ModbusTcp, 20},
};

class RepeatedReplyTest : public ::testing::TestWithParam<TRepeatCase>
{
};

// A gateway or device that sends each reply once more, a while after the first: the copy comes while
// the next request waits and looks like its reply (same function, same length). Every block read holds
// its own registers' values, and every write reaches the device once.
TEST_P(RepeatedReplyTest, TheCopyIsNeverTakenForTheNextRequestsReply)
{
    Wire wire(GetParam().medium, 200);
    ASSERT_TRUE(wire.IsOpen());
    wire.sim.device.SetFault({SimFault::ExtraFrame, -1, GetParam().againMs});
    for (const uint16_t start : {100, 102, 104, 106, 108, 100, 104}) {
        int16_t values[2] = {-1, -1};
        ASSERT_EQ(wire.Request(3, start, 2, values), 0) << "register " << start;
        EXPECT_EQ(values[0], 1000 + start - 100) << "register " << start;
        EXPECT_EQ(values[1], 1001 + start - 100) << "register " << start + 1;
    }
    for (const uint16_t address : {101, 103, 105}) {
        int16_t value[1] = {static_cast<int16_t>(address + 7)};
        EXPECT_EQ(wire.Request(6, address, 1, value), 0) << "register " << address;
    }
    const QList<SimWrite> writes = wire.sim.device.Writes();
    ASSERT_EQ(writes.size(), 3) << "a write was executed twice";
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(writes.at(i).address, 101 + 2 * i);
        EXPECT_EQ(writes.at(i).values, QList<uint16_t>({static_cast<uint16_t>(108 + 2 * i)}));
    }
}

INSTANTIATE_TEST_SUITE_P(Media, RepeatedReplyTest, ::testing::ValuesIn(kRepeatCases),
                         [](const auto& row) { return std::string(row.param.name); });
} // namespace
