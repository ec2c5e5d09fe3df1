// The USB HID bootloader models updated through the library's functions with the simulated HID backend:
// the function-100 frame on the serial port, the device re-enumerated as a HID bootloader, erase and
// program reports, and the return to the application on the serial port; a bootloader that goes silent
// or never shows up fails its step.

#include "firmware/TXmitter.h"

#include "FamilyFixture.h"
#include "XmitterBootFamily.h"
#include "firmware/BremitCore.h"
#include "firmware/TBremit.h"
#include "firmware/THidSimulatedBackend.h"

namespace {
namespace FG = FirmwareFileGenerator;

constexpr uint16_t kNewVersion = 142;
constexpr double kHidTimeScale = 0.1;

struct THidModelCase
{
    const char* name;
    int16_t deviceId;
    uint16_t bootloaderId;
    uint8_t address;
    uint8_t blockSize;
    uint8_t addressUnit;
    uint32_t startAddress; // in address units
    bool completeBeforeErase;
};

// Names the row in test output; the default would dump the raw bytes.
void PrintTo(const THidModelCase& row, std::ostream* os) { *os << row.name; }

const THidModelCase kModels[] = {
    {"QP392", 179, 0x0180, 1, 48, 2, 0x1C00, false},
    {"HumvarClimate", 176, 0x0110, 1, 48, 2, 0x1C00, false},
    {"PirrowStick", 129, 0x0021, 7, 32, 1, 0x2000, true},
    {"PirrowUSB", 128, 0x0007, 7, 32, 1, 0x2000, true},
};

class TXmitterTest : public FamilyFixture
{
protected:
    void SetUp() override
    {
        FamilyFixture::SetUp();
        BremitCore::SetHidBackendFactory([this] { return backend; });
        // Slower than the serial families' tests: the shortest waits for a HID device then last a second,
        // room for a loaded machine.
        TTiming timing;
        timing.scale = kHidTimeScale;
        BremitCore::SetTimingOverride(&timing);
        ASSERT_TRUE(BremitCore::Init());
    }

    void TearDown() override
    {
        BremitCore::Terminate();
        BremitCore::SetHidBackendFactory({});
        BremitCore::SetTimingOverride(nullptr);
        FamilyFixture::TearDown();
    }

    void StartDevice(const THidModelCase& row, XmitterPeerSettings settings = {})
    {
        settings.address = row.address;
        settings.deviceId = static_cast<uint16_t>(row.deviceId);
        settings.bootloaderId = row.bootloaderId;
        settings.newVersion = kNewVersion;
        settings.blockSize = row.blockSize;
        settings.addressUnit = row.addressUnit;
        settings.startAddress = row.startAddress;
        family = std::make_unique<XmitterBootFamily>(backend, settings);
        // The HID bootloader shows up well after the library began to wait for it.
        StartPeer(*family, 20000);
    }

    /// A HEX image of `bytes` data bytes from the model's start address, signed for the model.
    QString Firmware(const THidModelCase& row, int bytes = 7 * 16, bool withEnd = true)
    {
        image = FG::Payload(bytes, 13);
        FG::HexImage hex;
        hex.image = image;
        hex.startAddress = row.startAddress * row.addressUnit;
        hex.signature = {'Z',
                         static_cast<uint16_t>(row.deviceId),
                         BREMIT_USB_VENDOR_ID,
                         BREMIT_USB_BOOTLOADER_PRODUCT_ID,
                         row.bootloaderId,
                         kNewVersion};
        QByteArray text = FG::MakeHex(hex);
        if (!withEnd) {
            text = text.left(text.lastIndexOf(":00000001FF"));
        }
        return Write(QStringLiteral("xmitter.hex"), text);
    }

    bool OpenCore(const QString& path, int16_t deviceId)
    {
        sessionDeviceId = deviceId;
        BremitCore::SetCommPort(1);
        return BremitCore::Open(path.toLocal8Bit().constData(), 100, deviceId, nullptr) == 1;
    }

    Call RunCoreUpdate(std::vector<int>* steps = nullptr)
    {
        const auto step = [&] {
            if (steps != nullptr) {
                steps->push_back(BremitCore::GetUpdateStepIndex());
            }
        };
        if (!BremitCore::EnterBootloaderMode(0, 0)) {
            return Call::EnterBootloader;
        }
        step();
        if (!BremitCore::SelectDevice(BREMIT_USB_VENDOR_ID, BREMIT_USB_BOOTLOADER_PRODUCT_ID,
                                      static_cast<uint16_t>(BremitCore::GetBootloaderID(sessionDeviceId)))) {
            return Call::SelectDevice;
        }
        if (!BremitCore::InitBootloaderMode(0)) {
            return Call::InitBootloader;
        }
        step();
        if (!BremitCore::EraseMemory()) {
            return Call::Erase;
        }
        step();
        if (!BremitCore::WriteMemory()) {
            return Call::Write;
        }
        step();
        if (!BremitCore::WriteProgramSize(0)) {
            return Call::ProgramSize;
        }
        step();
        if (!BremitCore::EnterAppMode(0, 0)) {
            return Call::EnterApplication;
        }
        step();
        return BremitCore::VerifyFirmwareUpdate() ? Call::None : Call::Verify;
    }

    std::shared_ptr<THidSimulatedBackend> backend = std::make_shared<THidSimulatedBackend>();
    std::unique_ptr<XmitterBootFamily> family;
    QByteArray image;
};

class TXmitterModelTest : public TXmitterTest, public ::testing::WithParamInterface<THidModelCase>
{
};

TEST_P(TXmitterModelTest, UpdatesTheModelThroughItsHidBootloader)
{
    const THidModelCase& row = GetParam();
    StartDevice(row);
    ASSERT_TRUE(OpenCore(Firmware(row), row.deviceId)) << int(BremitCore::GetError());
    EXPECT_EQ(BremitCore::GetBootloaderIDFromFirmwareFile(), static_cast<int16_t>(row.bootloaderId));
    EXPECT_FALSE(BremitCore::WaitDeviceListChange()); // not yet talking to the HID bootloader
    std::vector<int> steps;
    EXPECT_STREQ(Name(RunCoreUpdate(&steps)), Name(Call::None)) << "error " << int(BremitCore::GetError());
    // These models never show steps 1, 3 and 5: writing is step 4.
    EXPECT_EQ(steps, (std::vector<int>{0, 0, BREMIT_STEP_ERASE, BREMIT_STEP_UPDATE_MEMORY,
                                       BREMIT_STEP_UPDATE_MEMORY, BREMIT_STEP_ENTER_APPLICATION}));
    EXPECT_EQ(BremitCore::GetWriteProgress(), 100);

    // The reports carry the image from the model's start address, the last one filled up with 0xFF.
    const QList<XmitterProgramReport> programmed = family->Programmed();
    ASSERT_FALSE(programmed.isEmpty());
    EXPECT_EQ(programmed.first().address, row.startAddress);
    QByteArray joined;
    for (const XmitterProgramReport& report : programmed) {
        EXPECT_EQ(report.data.size(), row.blockSize);
        joined += report.data;
    }
    const qsizetype padded = (image.size() + row.blockSize - 1) / row.blockSize * row.blockSize;
    EXPECT_EQ(joined, image + QByteArray(padded - image.size(), '\xFF'));
    const QList<int> commands = family->HidCommands();
    ASSERT_GE(commands.size(), 2);
    EXPECT_EQ(commands.first(), row.completeBeforeErase ? 0x06 : 0x04);
    EXPECT_EQ(commands.last(), 0x08);
    EXPECT_FALSE(family->InHidBootloader());
    EXPECT_EQ(family->AppVersion(), kNewVersion);
    EXPECT_EQ(peer->Restarts(), 1);
}

INSTANTIATE_TEST_SUITE_P(Models, TXmitterModelTest, ::testing::ValuesIn(kModels),
                         [](const auto& row) { return std::string(row.param.name); });

struct TXmitterFaultCase
{
    const char* name;
    XmitterPeerSettings settings;
    BootReturn comesBack;
    Call failsAt;
};

void PrintTo(const TXmitterFaultCase& row, std::ostream* os) { *os << row.name; }

XmitterPeerSettings Fault(bool neverAppears, bool silentAfterErase, int silentAfterProgram)
{
    XmitterPeerSettings settings;
    settings.neverAppears = neverAppears;
    settings.silentAfterErase = silentAfterErase;
    settings.silentAfterProgram = silentAfterProgram;
    return settings;
}

const TXmitterFaultCase kFaults[] = {
    {"BootloaderNeverShowsUp", Fault(true, false, 0), BootReturn::SameLink, Call::InitBootloader},
    {"EraseFails", Fault(false, true, 0), BootReturn::SameLink, Call::Erase},
    {"ProgramFails", Fault(false, false, 1), BootReturn::SameLink, Call::Write},
    {"NeverBackOnTheSerialPort", Fault(false, false, 0), BootReturn::Never, Call::EnterApplication},
};

class TXmitterFaultTest : public TXmitterTest, public ::testing::WithParamInterface<TXmitterFaultCase>
{
};

TEST_P(TXmitterFaultTest, FailsAtTheFaultyStepAndNeverSucceeds)
{
    const TXmitterFaultCase& row = GetParam();
    StartDevice(kModels[0], row.settings);
    ASSERT_TRUE(OpenCore(Firmware(kModels[0]), kModels[0].deviceId));
    if (row.comesBack == BootReturn::Never) {
        // The HID bootloader shows up, but after its reset the serial port never comes back.
        ASSERT_TRUE(BremitCore::EnterBootloaderMode(0, 0));
        ASSERT_TRUE(BremitCore::SelectDevice(BREMIT_USB_VENDOR_ID, BREMIT_USB_BOOTLOADER_PRODUCT_ID, 0x0180));
        ASSERT_TRUE(BremitCore::InitBootloaderMode(0));
        peer->SetReturn(BootReturn::Never);
        ASSERT_TRUE(BremitCore::EraseMemory());
        ASSERT_TRUE(BremitCore::WriteMemory());
        ASSERT_TRUE(BremitCore::WriteProgramSize(0));
        peer.reset(); // the port goes for good
        EXPECT_FALSE(BremitCore::EnterAppMode(0, 0));
    } else {
        EXPECT_STREQ(Name(RunCoreUpdate()), Name(row.failsAt)) << "error " << int(BremitCore::GetError());
    }
    EXPECT_FALSE(BremitCore::VerifyFirmwareUpdate());
    if (row.comesBack != BootReturn::Never) {
        EXPECT_NE(family->AppVersion(), kNewVersion);
    }
}

INSTANTIATE_TEST_SUITE_P(Faults, TXmitterFaultTest, ::testing::ValuesIn(kFaults),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(TXmitterTest, ImageWithoutEndRecordIsNotWritten)
{
    StartDevice(kModels[0]);
    ASSERT_TRUE(OpenCore(Firmware(kModels[0], 64, false), kModels[0].deviceId));
    EXPECT_STREQ(Name(RunCoreUpdate()), Name(Call::Write));
    EXPECT_TRUE(family->Programmed().isEmpty());
}

TEST_F(TXmitterTest, WithoutPortTheDeviceIsTakenToBeInItsBootloaderAlready)
{
    StartDevice(kModels[0]);
    ASSERT_TRUE(OpenCore(Firmware(kModels[0]), kModels[0].deviceId));
    BremitCore::SetCommPort(0);
    ASSERT_TRUE(BremitCore::EnterBootloaderMode(0, 0));
    EXPECT_EQ(peer->Restarts(), 0);
    // No HID device arrives, yet the preparation does not wait for one: its wait is off.
    EXPECT_TRUE(BremitCore::InitBootloaderMode(0));
}

TEST(TXmitterModelsTest, PirrowModelsStartAtTheDeviceTablesAddress)
{
    for (const int16_t id : {128, 129}) {
        const auto device = TBremit::CreateDevice(static_cast<uint16_t>(id), {});
        ASSERT_NE(device, nullptr);
        EXPECT_EQ(dynamic_cast<TUsbHidModel&>(*device).GetStartAddress(), 0x2000);
    }
}
} // namespace
