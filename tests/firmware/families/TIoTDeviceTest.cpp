// The IoT family updated through the library's exports against a device's serial bootloader, and the
// gateway's second image flashed by a fake esptool that records its arguments and exit code.

#include "firmware/TIoTDevice.h"

#include <QtCore/QFileInfo>

#include "FamilyFixture.h"
#include "LoggerBootFamily.h"
#include "firmware/TBremit.h"

namespace {
namespace FG = FirmwareFileGenerator;

constexpr uint16_t kNewVersion = 131;
constexpr int16_t kGateway = 640;
constexpr uint16_t kGatewayBootloaderId = 0x0065;

LoggerPeerSettings IoTSettings(uint16_t deviceId, uint16_t bootloaderId)
{
    LoggerPeerSettings settings;
    settings.deviceId = deviceId;
    settings.bootloaderId = bootloaderId;
    settings.appCommandRegister = TIoTDevice::kRestartRegister;
    settings.bootCommandRegister = TIoTDevice::kCommandRegister;
    settings.protectedWrites = true;
    // The bootloader is told no version: it runs the one it was given.
    settings.versionWithoutAnnouncement = kNewVersion;
    return settings;
}

class TIoTDeviceTest : public FamilyFixture
{
protected:
    void StartDevice(const LoggerPeerSettings& settings)
    {
        family = std::make_unique<LoggerBootFamily>(settings);
        StartPeer(*family);
    }

    /// A gateway file: the .cbin image and the second processor's image after it.
    QString GatewayFile(const QByteArray& second, const QString& name = QStringLiteral("gateway.cbin"),
                        FG::CbinForm form = FG::CbinForm::Good)
    {
        payload = FG::Payload(700, 4);
        return Write(name, FG::MakeCbin({payload, kGatewayBootloaderId, kNewVersion, form}) + second);
    }

    std::unique_ptr<LoggerBootFamily> family;
    QByteArray payload;
};

struct TIoTCase
{
    const char* name;
    int16_t deviceId;
    uint16_t bootloaderId;
};

// Names the row in test output; the default would dump the raw bytes.
void PrintTo(const TIoTCase& row, std::ostream* os) { *os << row.name; }

const TIoTCase kDevices[] = {
    {"WalvinIoT", 256, 0x0310},
    {"HumvarAirPlus", 624, 0x0060},
    {"ZelbrookAirPlus", kGateway, kGatewayBootloaderId},
};

class TIoTDeviceModelTest : public TIoTDeviceTest, public ::testing::WithParamInterface<TIoTCase>
{
};

TEST_P(TIoTDeviceModelTest, UpdatesTheDeviceWithoutPreparingItsBootloader)
{
    const TIoTCase& row = GetParam();
    StartDevice(IoTSettings(static_cast<uint16_t>(row.deviceId), row.bootloaderId));
    payload = FG::Payload(1000, 8);
    ASSERT_TRUE(
        Open(Write(QStringLiteral("iot.cbin"), FG::MakeCbin({payload, row.bootloaderId, kNewVersion})),
             row.deviceId));
    std::vector<int> steps;
    EXPECT_STREQ(Name(RunUpdate(&steps)), Name(Call::None)) << "error " << int(lib().GetError());
    // Erasing keeps the step of the entry into the bootloader.
    EXPECT_EQ(steps, (std::vector<int>{BREMIT_STEP_ENTER_BOOTLOADER, BREMIT_STEP_ENTER_BOOTLOADER,
                                       BREMIT_STEP_ENTER_BOOTLOADER, BREMIT_STEP_WRITE,
                                       BREMIT_STEP_TEST_FIRMWARE, BREMIT_STEP_ENTER_APPLICATION}));
    EXPECT_EQ(family->ReceivedPayload(), payload);
    // Only erase, blocks and the end of the transfer reached the bootloader: no id, version or size.
    EXPECT_EQ(family->AnnouncedBootloaderId(), -1);
    EXPECT_EQ(family->AnnouncedVersion(), -1);
    EXPECT_EQ(family->AnnouncedImageSize(), -1);
    EXPECT_EQ(family->AppVersion(), kNewVersion);
    EXPECT_EQ(peer->Restarts(), 2);
}

INSTANTIATE_TEST_SUITE_P(Models, TIoTDeviceModelTest, ::testing::ValuesIn(kDevices),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(TIoTDeviceTest, FlashesTheGatewaysSecondImageWithEsptool)
{
    StartDevice(IoTSettings(kGateway, kGatewayBootloaderId));
    const QByteArray second = FG::Payload(3000, 21);
    ASSERT_TRUE(Open(GatewayFile(second), kGateway));
    const QString aux = TZelbrookAirPlus::AuxiliaryPath();
    // The folder of the auxiliary file did not exist before: the open made it.
    ASSERT_TRUE(QFile::exists(aux));
    QFile auxFile(aux);
    ASSERT_TRUE(auxFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(auxFile.readAll(), second);
    auxFile.close();

    EXPECT_STREQ(Name(RunUpdate()), Name(Call::None)) << "error " << int(lib().GetError());
    EXPECT_EQ(family->ReceivedPayload(), payload); // the second image is not sent to the bootloader
    EXPECT_TRUE(lib().WriteSecondMemory());
    EXPECT_EQ(FlasherArguments(),
              QStringList({"--chip", "esp32", "-b", "2345", "--before", "default_reset", "--after",
                           "hard_reset", "--port", PortLink(1), "write_flash", "--flash_mode", "dio",
                           "--flash_size", "detect", "--flash_freq", "40m", "0x00000", aux}));
    EXPECT_FALSE(QFile::exists(aux));        // deleted after flashing
    EXPECT_FALSE(lib().WriteSecondMemory()); // nothing left to flash
}

TEST_F(TIoTDeviceTest, EsptoolThatFailsFailsTheSecondImage)
{
    ASSERT_TRUE(Open(GatewayFile(FG::Payload(100, 2)), kGateway));
    qputenv(kFakeFlasherExit, "3");
    EXPECT_FALSE(lib().WriteSecondMemory());
    EXPECT_FALSE(FlasherArguments().isEmpty());
    EXPECT_FALSE(QFile::exists(TZelbrookAirPlus::AuxiliaryPath()));
}

TEST_F(TIoTDeviceTest, WithoutEsptoolTheSecondImageIsNotWritten)
{
    ASSERT_TRUE(Open(GatewayFile(FG::Payload(100, 2)), kGateway));
    UseFakeFlasher(false);
    ASSERT_TRUE(TZelbrookAirPlus::FindFlasher().isEmpty()) << "an esptool is installed on this machine";
    EXPECT_FALSE(lib().WriteSecondMemory());
    EXPECT_TRUE(FlasherArguments().isEmpty());
}

TEST_F(TIoTDeviceTest, EmptySecondImageIsNotFlashed)
{
    ASSERT_TRUE(Open(GatewayFile({}), kGateway));
    EXPECT_FALSE(lib().WriteSecondMemory());
    EXPECT_TRUE(FlasherArguments().isEmpty());
}

TEST_F(TIoTDeviceTest, OtherModelsHaveNoSecondImage)
{
    ASSERT_TRUE(Open(
        Write(QStringLiteral("walvin.cbin"), FG::MakeCbin({FG::Payload(100), 0x0310, kNewVersion})), 256));
    EXPECT_TRUE(lib().WriteSecondMemory());
    EXPECT_TRUE(FlasherArguments().isEmpty());
}

struct TGatewayFileCase
{
    const char* name;
    int16_t deviceId;
    const char* fileName;
    FG::CbinForm form;
    int error;
};

void PrintTo(const TGatewayFileCase& row, std::ostream* os) { *os << row.name; }

const TGatewayFileCase kGatewayFiles[] = {
    {"GatewayCbin", kGateway, "g.cbin", FG::CbinForm::Good, BREMIT_ERROR_NONE},
    {"GatewayMbin", kGateway, "g.mbin", FG::CbinForm::Good, BREMIT_ERROR_NONE},
    {"OtherModelMbin", 256, "g.mbin", FG::CbinForm::Good, BREMIT_ERROR_FILE},
    {"GatewayOtherExtension", kGateway, "g.bin", FG::CbinForm::Good, BREMIT_ERROR_FILE},
    {"GatewayBadCrc", kGateway, "g.cbin", FG::CbinForm::BadCrc, BREMIT_ERROR_FILE},
    {"GatewayZeroLength", kGateway, "g.cbin", FG::CbinForm::ZeroLength, BREMIT_ERROR_FILE},
    {"GatewayMarked", kGateway, "g.cbin", FG::CbinForm::Marked, BREMIT_ERROR_FILE},
    {"GatewayWrongBootloaderId", kGateway, "g.cbin", FG::CbinForm::WrongBootloaderId,
     BREMIT_ERROR_BOOTLOADER_ID},
};

class TGatewayFileTest : public TIoTDeviceTest, public ::testing::WithParamInterface<TGatewayFileCase>
{
};

TEST_P(TGatewayFileTest, OpenChecksTheFile)
{
    const TGatewayFileCase& row = GetParam();
    // Without a second image, so that a payload length past the file cannot be mistaken for one.
    const QString path =
        Write(QLatin1String(row.fileName),
              FG::MakeCbin({FG::Payload(300, 6),
                            static_cast<uint16_t>(row.deviceId == kGateway ? kGatewayBootloaderId : 0x0310),
                            kNewVersion, row.form}));
    EXPECT_EQ(Open(path, row.deviceId), row.error == BREMIT_ERROR_NONE);
    EXPECT_EQ(lib().GetError(), row.error);
}

INSTANTIATE_TEST_SUITE_P(Files, TGatewayFileTest, ::testing::ValuesIn(kGatewayFiles),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(TIoTDeviceTest, PayloadRunningPastTheFileIsRefused)
{
    // The header claims more than the file holds: the "second image" would have a negative length.
    ASSERT_FALSE(
        Open(GatewayFile({}, QStringLiteral("short.cbin"), FG::CbinForm::LengthBeyondFile), kGateway));
    EXPECT_EQ(lib().GetError(), BREMIT_ERROR_FILE);
}

TEST_F(TIoTDeviceTest, FileLongerThanWhatIsReadIsRefused)
{
    // Its second image would be cut at the read limit and flashed incomplete.
    const QByteArray second(TZelbrookAirPlus::kReadLimit, '\x5A');
    ASSERT_FALSE(Open(GatewayFile(second), kGateway));
    EXPECT_EQ(lib().GetError(), BREMIT_ERROR_FILE);
}

TEST(TIoTDeviceRateTest, SessionRateReachesTheTransportAndTheGatewaySetsItsOwn)
{
    const auto walvin = TBremit::CreateDevice(256, {});
    ASSERT_NE(walvin, nullptr);
    walvin->SetBaudRate(TBremit::kSessionBaudRate);
    EXPECT_EQ(dynamic_cast<TIoTDevice&>(*walvin).GetBaudRate(), 6789u);
    EXPECT_EQ(dynamic_cast<TIoTDevice&>(*walvin).GetRestartRegister(), 2011);

    const auto gateway = TBremit::CreateDevice(640, {});
    ASSERT_NE(gateway, nullptr);
    gateway->SetCommPort(3);
    EXPECT_EQ(dynamic_cast<TIoTDevice&>(*gateway).GetBaudRate(), 6789u);
}
} // namespace
