/*
 * Runs the version-1 device description reader over two stored files and edited copies of the
 * smaller one, and checks the code, device and warnings that come back. Stored files go through
 * ReadV1 and edited bytes through ReadV1Bytes, and both hand the same ReadDevice function to the
 * shared helpers. The default password is a setting outside the device, so the fixture sets it
 * before each test and resets it afterwards; the parameterized class inherits this. The tests
 * separate three outcomes: the file is rejected, one part falls back to its default while the file
 * still loads, or one list entry is dropped or read as zero.
 */
#include "model/legacy/CDeviceDescriptionV1Parser.h"

#include <gtest/gtest.h>

#include "LegacyTestSupport.h"
#include "model/readers/CDeviceDescriptionController.h"

namespace {
using CDeviceDescriptionController::kReadOk;
using CDeviceDescriptionController::kReadRejected;
using LegacyTest::Ints;

// The reader is passed as a function pointer, so the helper that finds the file and gathers code,
// error, warnings and device is shared with the other versions.
LegacyTest::TReadResult ReadV1(const QString& fixture)
{
    return LegacyTest::ReadFixture(&CDeviceDescriptionV1Parser::ReadDevice, fixture);
}

LegacyTest::TReadResult ReadV1Bytes(const QByteArray& xml)
{
    return LegacyTest::ReadBytes(&CDeviceDescriptionV1Parser::ReadDevice, xml);
}

class CDeviceDescriptionV1ParserTest : public ::testing::Test
{
protected:
    // The program hands the loader its default-password setting, "9053" unless configured.
    void SetUp() override { CDeviceDescriptionController::SetDefaultDevicePassword(QStringLiteral("9053")); }
    // The setting outlives the test object. Without this reset, a value set inside a test, such as
    // 4321 below, would still be in force for whatever runs next in the process.
    void TearDown() override { CDeviceDescriptionController::SetDefaultDevicePassword({}); }
};

TEST_F(CDeviceDescriptionV1ParserTest, MinimalFileGetsTheFixedProtectionAndPassword)
{
    const auto result = ReadV1(QStringLiteral("v1-minimal.kdd"));
    ASSERT_EQ(result.code, kReadOk) << result.error.toStdString();
    const Device& device = result.device;
    EXPECT_EQ(device.GetIdentification().GetDeviceIdentifier(), 10);
    EXPECT_EQ(device.GetIdentification().GetUrlId(), 0);
    // A single space is what an About part that was read gives here. One that fell back to its
    // default has an empty tag name, and the case table below relies on that difference.
    EXPECT_EQ(device.GetAbout().GetTagName(), QStringLiteral(" "));
    EXPECT_FALSE(device.GetAbout().GetSpecialVersion());
    EXPECT_EQ(device.GetDefaultPassword(), QStringLiteral("9053"));
    const ProtectionRegisters protection = device.GetDeviceRegisters().GetProtectionRegisters();
    // The full file is expected to give this same register name, so it is fixed by the reader and
    // not taken from the document.
    EXPECT_EQ(protection.GetAutentication(), QStringLiteral("AZ_VWVL"));
    EXPECT_EQ(protection.GetPersonalization(), QStringLiteral("NW_QUKL"));
    EXPECT_FALSE(protection.GetValidatePassword());
    EXPECT_EQ(protection.GetMinimumCharacters(), 0);
    EXPECT_EQ(protection.GetMaximumCharacters(), 0);
    EXPECT_FALSE(device.HasRack());
    EXPECT_TRUE(device.GetLocalModules().GetModules()->isEmpty());
    EXPECT_TRUE(device.GetCommunication().GetSupportedCommands()->isEmpty());
}

TEST_F(CDeviceDescriptionV1ParserTest, DefaultPasswordIsTheOneHandedToTheLoader)
{
    // Replaces the value from SetUp and has to come before the read. A value other than 9053 shows
    // that the password follows the setting and is no constant of the reader.
    CDeviceDescriptionController::SetDefaultDevicePassword(QStringLiteral("4321"));
    const auto result = ReadV1(QStringLiteral("v1-minimal.kdd"));
    ASSERT_EQ(result.code, kReadOk) << result.error.toStdString();
    EXPECT_EQ(result.device.GetDefaultPassword(), QStringLiteral("4321"));
}

TEST_F(CDeviceDescriptionV1ParserTest, FullFileFillsTheDeviceLevelParts)
{
    const auto result = ReadV1(QStringLiteral("v1-full.kdd"));
    ASSERT_EQ(result.code, kReadOk) << result.error.toStdString();
    const Device& device = result.device;
    const DeviceIdentification identification = device.GetIdentification();
    EXPECT_EQ(identification.GetDeviceIdentifier(), 4464);
    EXPECT_EQ(identification.GetVersion(), 3);
    EXPECT_EQ(identification.GetHardwareVersion(), 20);
    EXPECT_EQ(identification.GetFirmwareVersion(), 31);
    EXPECT_EQ(identification.GetUrlId(), 5);
    EXPECT_EQ(identification.GetSpecialFontName(), QStringLiteral("LiquidCrystalKarvo"));
    EXPECT_TRUE(device.GetAbout().GetSpecialVersion());
    EXPECT_EQ(device.GetAbout().GetProductName(), QStringLiteral("T1"));
    EXPECT_EQ(device.GetAbout().GetTagName(), QStringLiteral("TT-1"));
    EXPECT_EQ(device.GetDefaultPassword(), QStringLiteral("9053")); // the file's Protection is not read
    const DeviceRegisters registers = device.GetDeviceRegisters();
    EXPECT_EQ(registers.GetProtectionRegisters().GetAutentication(), QStringLiteral("AZ_VWVL"));
    EXPECT_EQ(registers.GetIdentificationRegisters().GetDeviceIdentifierRegister(),
              QStringLiteral("HR_MODEL"));
    EXPECT_EQ(registers.GetIdentificationRegisters().GetFirmwareVersionRegister(),
              QStringLiteral("HR_HARDWARE"));
    EXPECT_EQ(registers.GetCommunicationRegisters().GetAddress(), QStringLiteral("HR_ADDRESS"));
    // Document order, versions 1 and 2 mixed; the register with Address abc is left out with a warning.
    EXPECT_EQ(LegacyTest::RegisterIds(device), (QStringList{"HR_SP1", "HR_SP2", "VR_SETPOINTS", "HR_TYPE"}));
    // The filter keeps warnings containing this text, so a size of 1 means the dropped register is
    // reported once. Other warnings would not fail the test.
    EXPECT_EQ(result.warnings.filter(QStringLiteral("Register[5] left out")).size(), 1);

    const auto serial = device.GetCommunication().GetSupportedConfiguration()->first();
    EXPECT_EQ(Ints(serial->GetBaudRates()), (std::vector<int>{9600, 19200}));
    // PAR, Odd, none, mpar, impar, 2
    EXPECT_EQ(Ints(serial->GetParities()), (std::vector<int>{2, 1, 0, 1, 0, 0}));
    // Protocols are listed through a common base type. The cast gives null for another kind of
    // protocol, so it is asserted before the values are read.
    const auto modbus = std::dynamic_pointer_cast<ModbusRTUParameters>(
        device.GetCommunication().GetSupportedProtocols()->first());
    ASSERT_TRUE(modbus);
    EXPECT_EQ(modbus->GetDefaultReadCommand(), 3);
    EXPECT_EQ(modbus->GetDefaultWriteCommand(), 6);
    EXPECT_EQ(modbus->GetDefaultMultipleWriteCommand(), 16);
    EXPECT_TRUE(modbus->GetAllowsMultipleRead());
    EXPECT_TRUE(modbus->GetAllowsMultipleWrite());
    // Collected in list order. An entry that cannot be converted keeps its place as 0, so the
    // three commands still give three codes.
    std::vector<int> commands;
    for (const auto& command : *device.GetCommunication().GetSupportedCommands()) {
        commands.push_back(command->GetFunctionCode());
    }
    EXPECT_EQ(commands, (std::vector<int>{3, 0, 16})); // "read" is no integer: code 0
}

// One edit of the minimal file and its expected outcome: the text in from is replaced by the text
// in to, and the remaining fields say what the device must hold.
struct TDocumentCase
{
    // Becomes the last part of the test name, so it must be unique in the table and hold only
    // letters, digits or underscores.
    const char* name;
    const char* from;
    const char* to;
    int deviceIdentifier; // -1: the file is not read
    int urlId;
    const char* tagName;
    bool specialVersion;
};

// GoogleTest finds this by argument lookup and prints the row's name in failure messages instead
// of its raw bytes.
void PrintTo(const TDocumentCase& row, std::ostream* os) { *os << row.name; }

// Each row changes one piece of the minimal file.
const TDocumentCase kDocumentCases[] = {
    {"UrlIdEmpty", "<FirmwareVersion>", "<UrlId/><FirmwareVersion>", 10, 0, " ", false},
    {"UrlIdWordGivesDefaultIdentification", "<FirmwareVersion>", "<UrlId>abc</UrlId><FirmwareVersion>", 0, 0,
     " ", false},
    {"HardwareMissingGivesDefaultIdentification", "<HardwareVersion>12</HardwareVersion>", "", 0, 0, " ",
     false},
    {"IdentificationVersion7", "<Identification version=\"1\">", "<Identification version=\"7\">", 10, 0, " ",
     false},
    {"IdentificationWithoutVersion", "<Identification version=\"1\">", "<Identification>", -1, 0, "", false},
    {"SpecialVersionCapitals", "<About version=\"1\">",
     "<About version=\"1\"><SpecialVersion>TRUE</SpecialVersion>", 10, 0, " ", true},
    {"SpecialVersionWordGivesDefaultAbout", "<About version=\"1\">",
     "<About version=\"1\"><SpecialVersion>maybe</SpecialVersion><TagName>T</TagName>", 10, 0, "", false},
    {"ProductNameHoldsElementGivesDefaultAbout", "<About version=\"1\">",
     "<About version=\"1\"><TagName>T</TagName><ComercialName><B/></ComercialName>", 10, 0, "", false},
    {"CommunicationWithoutVersion", "<Communication version=\"1\">", "<Communication>", -1, 0, "", false},
};

// Deriving from the fixture keeps the password set and reset around each row. WithParamInterface
// adds the parameter without bringing in a second Test base.
class V1DocumentTest : public CDeviceDescriptionV1ParserTest,
                       public ::testing::WithParamInterface<TDocumentCase>
{
};

// A missing version attribute on Identification or Communication rejects the file, but a bad value
// inside Identification or About only resets that part. With UrlId abc, for example, the file
// loads and the identifier is 0 instead of 10.
TEST_P(V1DocumentTest, ReadsOrFallsBack)
{
    QByteArray xml = TestSupport::ReadFixture(QStringLiteral("legacy/v1-minimal.kdd"));
    // If the fixture no longer held the searched text, the replacement would change nothing and
    // the row would test the plain minimal file.
    ASSERT_TRUE(xml.contains(GetParam().from));
    xml.replace(GetParam().from, GetParam().to);
    const auto result = ReadV1Bytes(xml);
    // For a rejected file only the code is compared; the row's other expectations are not used.
    if (GetParam().deviceIdentifier < 0) {
        EXPECT_EQ(result.code, kReadRejected);
        return;
    }
    ASSERT_EQ(result.code, kReadOk) << result.error.toStdString();
    EXPECT_EQ(result.device.GetIdentification().GetDeviceIdentifier(), GetParam().deviceIdentifier);
    EXPECT_EQ(result.device.GetIdentification().GetUrlId(), GetParam().urlId);
    // The rows that reset About supply the tag name T, so an empty result shows that the whole
    // part was dropped, not just the bad element.
    EXPECT_EQ(result.device.GetAbout().GetTagName(), QString::fromLatin1(GetParam().tagName));
    EXPECT_EQ(result.device.GetAbout().GetSpecialVersion(), GetParam().specialVersion);
}

INSTANTIATE_TEST_SUITE_P(Cases, V1DocumentTest, ::testing::ValuesIn(kDocumentCases),
                         [](const auto& row) { return std::string(row.param.name); });

// Only the read command is spoiled, yet all five Modbus values are expected at zero or false: one
// failed conversion resets the protocol as a whole, while the file itself still loads.
TEST_F(CDeviceDescriptionV1ParserTest, ProtocolConversionFailureGivesZeroCommands)
{
    QByteArray xml = TestSupport::ReadFixture(QStringLiteral("legacy/v1-minimal.kdd"));
    xml.replace("<DefaultReadCommand>3</DefaultReadCommand>",
                "<DefaultReadCommand>three</DefaultReadCommand>");
    const auto result = ReadV1Bytes(xml);
    ASSERT_EQ(result.code, kReadOk) << result.error.toStdString();
    const auto modbus = std::dynamic_pointer_cast<ModbusRTUParameters>(
        result.device.GetCommunication().GetSupportedProtocols()->first());
    ASSERT_TRUE(modbus);
    EXPECT_EQ(modbus->GetDefaultReadCommand(), 0);
    EXPECT_EQ(modbus->GetDefaultWriteCommand(), 0);
    EXPECT_EQ(modbus->GetDefaultMultipleWriteCommand(), 0);
    EXPECT_FALSE(modbus->GetAllowsMultipleRead());
    EXPECT_FALSE(modbus->GetAllowsMultipleWrite());
}

TEST_F(CDeviceDescriptionV1ParserTest, RegistersWithoutListsStillRead)
{
    QByteArray xml = TestSupport::ReadFixture(QStringLiteral("legacy/v1-minimal.kdd"));
    const qsizetype from = xml.indexOf("<RegistersDescriptions>");
    // The end must lie just past the closing tag. sizeof counts the terminating null of the
    // literal, so 25 - 1 gives the 24 characters of the tag.
    const qsizetype to =
        xml.indexOf("</RegistersDescriptions>") + qsizetype(sizeof("</RegistersDescriptions>") - 1);
    xml.remove(from, to - from);
    const auto result = ReadV1Bytes(xml);
    ASSERT_EQ(result.code, kReadOk) << result.error.toStdString();
    // The list object must exist and be empty, not be null. The register names compared with
    // QString() below may be null or empty, since Qt treats the two as equal.
    EXPECT_TRUE(result.device.GetDeviceRegisters().GetRegisters()->isEmpty());
    EXPECT_EQ(result.device.GetDeviceRegisters().GetIdentificationRegisters().GetDeviceIdentifierRegister(),
              QString());
    EXPECT_EQ(result.device.GetDeviceRegisters().GetCommunicationRegisters().GetAddress(), QString());
}
} // namespace
