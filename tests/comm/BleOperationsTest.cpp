// The scan screen's Bluetooth LE operations over the transport of the run, with simulated devices
// advertising on the simulated link.

#include "comm/BleOperations.h"

#include <memory>

#include <QtCore/QStringList>

#include <gtest/gtest.h>

#include "DeviceSimulator.h"
#include "comm/BleSimulatedLink.h"
#include "comm/CModBusBLE.h"

namespace CC = CCommunicationController;

namespace {
// Stands for the identification record: the operation fills its Name only.
struct TNameRecord
{
    // No case expects this text, so an operation that leaves Name alone shows up in the
    // comparison.
    QString Name = QStringLiteral("unchanged");
    // NameAtIndex compares this after the call; anything but 42 means the operation wrote to more
    // than Name.
    int DeviceType = 42;
};

BleSimulatedDevice Device(const QString& id, const QString& name, TBleFrameResponder responder = {})
{
    return BleSimulatedLink::ModbusDevice(id, name, std::move(responder));
}

class BleOperationsTest : public ::testing::Test
{
protected:
    // The index, the selection and the transport's state live outside the fixture and outlast a
    // case. Each is put back here, or a case would start from wherever the one before it stopped.
    void SetUp() override
    {
        CC::ResetBluetoothDeviceIndex();
        CC::SetSelectedBluetoothDevice(0);
        CC::ResetBluetoothState();
        // The handler captures this fixture, so it must be taken out again before the fixture is
        // destroyed. It takes the lock so that a line may arrive on another thread while Lines()
        // copies the list.
        CC::SetBluetoothLogWindow([this](const QString& line) {
            std::lock_guard lock(m_linesMutex);
            m_lines.append(line);
        });
    }

    // An empty handler replaces the one that points at this fixture; a later log line would
    // otherwise be appended to a destroyed list.
    void TearDown() override { CC::SetBluetoothLogWindow({}); }

    /// Enables the link and runs one discovery to its end.
    void Scan()
    {
        // ASSERT macros return from the function they stand in, so this helper has to return void,
        // and a failure here leaves Scan without ending the case that called it.
        ASSERT_TRUE(CC::EnableBluetooth(m_link, true));
        ASSERT_TRUE(CC::StartBluetoothScan());
        // A started scan is not yet a finished one: without the wait a case could look at a list
        // that is still being filled.
        m_link->WaitUntilIdle();
    }

    // Each call passes a new record, so the name returned comes from this call and not from an
    // earlier one. An index with no entry behind it gives "0", not an empty name.
    QString NameAtIndex() const
    {
        TNameRecord record;
        CC::GetBluetoothDeviceName(&record);
        EXPECT_EQ(record.DeviceType, 42);
        return record.Name;
    }

    QStringList Lines()
    {
        std::lock_guard lock(m_linesMutex);
        return m_lines;
    }

    std::shared_ptr<BleSimulatedLink> m_link = std::make_shared<BleSimulatedLink>();
    std::mutex m_linesMutex;
    QStringList m_lines;
};

// The two positions are state of the run, which the cases move: taken as the program is loaded,
// before any case, in whatever order the cases run.
const int kIndexAtStart = CC::GetBluetoothDeviceIndex();
const int kSelectedAtStart = CC::GetSelectedBluetoothDevice();

// Uses no fixture: it compares only the two constants, which the resets in SetUp cannot influence.
TEST(BleOperationsStartTest, PositionsStartAtZero)
{
    EXPECT_EQ(kIndexAtStart, 0);
    EXPECT_EQ(kSelectedAtStart, 0);
}

// Device() gives a paired device that advertises the expected name, as the first one shows by
// being listed. Each of the other four departs from that in one property, so each tests one reason
// for being left out.
TEST_F(BleOperationsTest, ListsOnlyPairedDevicesAdvertisingTheChannelName)
{
    m_link->AddDevice(Device("01", "Good;1"));
    BleSimulatedDevice unpaired = Device("02", "Unpaired");
    unpaired.paired = false;
    m_link->AddDevice(unpaired);
    BleSimulatedDevice oneBlank = Device("03", "OneBlank");
    // The advertised name has to match exactly; one blank after the semicolon already makes it a
    // different name.
    oneBlank.completeLocalName = QByteArray("; 96");
    m_link->AddDevice(oneBlank);
    BleSimulatedDevice trailingBlank = Device("04", "Trailing");
    trailingBlank.completeLocalName = QByteArray(";  96 ");
    m_link->AddDevice(trailingBlank);
    BleSimulatedDevice shortenedOnly = Device("05", "Shortened");
    // The device still has its own name, but without a complete local name there is nothing to
    // match, so it is not listed.
    shortenedOnly.completeLocalName.reset();
    m_link->AddDevice(shortenedOnly);
    Scan();
    EXPECT_EQ(CC::GetBluetoothDeviceCount(), 1);
    // The list shows the part before the semicolon: "Good;1" becomes "Good".
    EXPECT_EQ(NameAtIndex(), QStringLiteral("Good"));
}

TEST_F(BleOperationsTest, ListsADeviceAndANameOnce)
{
    m_link->AddDevice(Device("01", "Probe"));
    m_link->AddDevice(Device("02", "Probe"));
    m_link->AddDevice(Device("03", "Other"));
    Scan();
    // Device 01 advertises again after the scan, with an id and a name that are both listed
    // already. The wait that follows lets the link deliver it before the list is read.
    m_link->Advertise(BleAdvertisement{"01", "Probe", QByteArray(kBleAdvertisedName), true});
    m_link->WaitUntilIdle();
    // The second "Probe" uses up no number, so "Other" gets 2 and not 3.
    EXPECT_EQ(CC::GetModBusBLE().GetFoundEntries(), (QStringList{"Probe=1", "Other=2"}));
}

TEST_F(BleOperationsTest, NumbersEntriesOnUntilTheStateIsReset)
{
    m_link->AddDevice(Device("01", "A"));
    m_link->AddDevice(Device("02", "B"));
    Scan();
    EXPECT_EQ(CC::GetModBusBLE().GetFoundEntries(), (QStringList{"A=1", "B=2"}));
    // The second scan replaces the entries but carries the count on, so the same two devices
    // become 3 and 4. Only the state reset starts again at 1.
    Scan();
    EXPECT_EQ(CC::GetModBusBLE().GetFoundEntries(), (QStringList{"A=3", "B=4"}));
    CC::ResetBluetoothState();
    Scan();
    EXPECT_EQ(CC::GetModBusBLE().GetFoundEntries(), (QStringList{"A=1", "B=2"}));
}

TEST_F(BleOperationsTest, LogsEveryFoundDeviceButTheFirst)
{
    m_link->AddDevice(Device("01", "A"));
    m_link->AddDevice(Device("02", "B"));
    m_link->AddDevice(Device("03", "C;9"));
    Scan();
    // The log carries the full name with its part after the semicolon, unlike the list.
    EXPECT_EQ(Lines(), (QStringList{"Dispositivo: B", "Dispositivo: C;9"}));
}

TEST_F(BleOperationsTest, NamesTheDeviceAtTheListIndex)
{
    Scan();
    EXPECT_EQ(NameAtIndex(), QStringLiteral("0")) << "nothing found";

    m_link->AddDevice(Device("01", "Sensor;0123"));
    m_link->AddDevice(Device("02", "Plain"));
    Scan();
    EXPECT_EQ(NameAtIndex(), QStringLiteral("Sensor"));
    CC::NextBluetoothDeviceIndex();
    EXPECT_EQ(NameAtIndex(), QStringLiteral("Plain"));
    // The index now is 2 with two entries, at 0 and 1. Stepping does not stop or wrap at the end
    // of the list; the "0" is what tells a caller that the end is reached.
    CC::NextBluetoothDeviceIndex();
    EXPECT_EQ(NameAtIndex(), QStringLiteral("0"));
    CC::ResetBluetoothDeviceIndex();
    EXPECT_EQ(NameAtIndex(), QStringLiteral("Sensor"));
}

TEST_F(BleOperationsTest, NewScanEmptiesTheListButKeepsTheIndex)
{
    m_link->AddDevice(Device("01", "A"));
    m_link->AddDevice(Device("02", "B"));
    Scan();
    CC::NextBluetoothDeviceIndex();
    CC::NextBluetoothDeviceIndex();
    ASSERT_TRUE(CC::StartBluetoothScan());
    EXPECT_EQ(CC::GetBluetoothDeviceIndex(), 2);
    m_link->WaitUntilIdle();
    // A and B are found again at 0 and 1, but the index still stands at 2. A caller that wants the
    // first entry after a new scan has to reset the index itself.
    EXPECT_EQ(NameAtIndex(), QStringLiteral("0"));
}

TEST_F(BleOperationsTest, ConnectsTheSelectedDeviceAndIdentifiesIt)
{
    // Declared before the device is added, because the responder below holds a reference to it.
    DeviceSimulator simulator;
    RegisterMap registers;
    registers.SetIdentification(0, "ACME");
    registers.SetIdentification(1, "77");
    registers.SetIdentification(2, "215");
    simulator.SetRegisters(registers);
    m_link->AddDevice(Device("01", "First"));
    m_link->AddDevice(
        Device("02", "Second;55", BleSimulatedLink::RtuSlave([&simulator](const QByteArray& frame) {
                   return simulator.HandleRtuFrame(frame).bytes;
               })));
    Scan();
    // The selection is a position counted from 0, so 1 means "Second", and it is separate from the
    // list index that the naming operation uses.
    CC::SetSelectedBluetoothDevice(1);
    // Connected means ready: the first request needs no wait of its own.
    ASSERT_TRUE(CC::ConnectBluetoothDevice());
    // Function 43 fills the transport's identification objects and not register words, so there is
    // no buffer to pass.
    ASSERT_EQ(CC::GetModBusBLE().Request(1, 43, 1, 0, nullptr), kBleOk);
    EXPECT_EQ(CC::GetModBusBLE().GetIdentificationObject(0), "ACME");
    EXPECT_EQ(CC::GetModBusBLE().GetIdentificationObject(2), "215");
    EXPECT_EQ(CC::GetModBusBLE().GetDeviceName(), QStringLiteral("Second"));
    m_link.reset(); // the device goes before the simulator it answers with
}

TEST_F(BleOperationsTest, DoesNotConnectAnUnpairedDevice)
{
    m_link->AddDevice(Device("01", "A"));
    Scan();
    // Unpaired only after the scan, so the device is still on the list and the refusal must come
    // from a check made when connecting. The count of 0 shows that it comes before the services
    // are looked up.
    m_link->SetPaired("01", false);
    EXPECT_FALSE(CC::ConnectBluetoothDevice());
    EXPECT_EQ(m_link->ServiceDiscoveryCount(), 0);
}

TEST_F(BleOperationsTest, DoesNotConnectPastTheList)
{
    m_link->AddDevice(Device("01", "A"));
    Scan();
    // With one entry, 0 is the last valid selection. Setting 1 is accepted; it is the connecting
    // that fails.
    CC::SetSelectedBluetoothDevice(1);
    EXPECT_FALSE(CC::ConnectBluetoothDevice());
    EXPECT_EQ(m_link->ServiceDiscoveryCount(), 0);
}

TEST_F(BleOperationsTest, WithoutAdapterEnablingAndScanningFail)
{
    m_link->SetAdapterPresent(false);
    EXPECT_FALSE(CC::EnableBluetooth(m_link, true));
    EXPECT_FALSE(CC::StartBluetoothScan());
    // The scan is refused before the link is asked to discover anything.
    EXPECT_EQ(m_link->DiscoveryCount(), 0);
}
} // namespace
