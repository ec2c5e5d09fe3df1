/*
 * Checks the version-6 device description reader, from whole files down to single elements. ReadV6
 * loads stored files, and ReadV6Bytes takes documents built by Wrap56, into which the
 * parameterized tests insert one fragment per row. The stored files show the defaults of a minimal
 * device and the device-level content of a full one. The tables then separate three cases that are
 * easy to confuse: an element that is absent, one that is present but empty, and one whose text
 * cannot be converted. Some of these give a default and others reject the file. Each reading must
 * also produce lists of its own.
 */
#include "model/legacy/CDeviceDescriptionV6Parser.h"

#include <gtest/gtest.h>

#include "LegacyTestSupport.h"

namespace {
using CDeviceDescriptionController::kReadOk;
using CDeviceDescriptionController::kReadRejected;
using LegacyTest::Ints;
using LegacyTest::ReadBytes;
using LegacyTest::ReadFixture;

LegacyTest::TReadResult ReadV6(const QString& fixture)
{
    return ReadFixture(&CDeviceDescriptionV6Parser::ReadDevice, fixture);
}

// Takes a document from memory, so that a test can change one element without needing a stored
// file for it.
LegacyTest::TReadResult ReadV6Bytes(const QByteArray& xml)
{
    return ReadBytes(&CDeviceDescriptionV6Parser::ReadDevice, xml);
}

TEST(CDeviceDescriptionV6ParserTest, MinimalFileGivesDefaultsAndNoModules)
{
    const auto result = ReadV6(QStringLiteral("v6-minimal.kdd"));
    ASSERT_EQ(result.code, kReadOk) << result.error.toStdString();
    const Device& device = result.device;
    const DeviceIdentification identification = device.GetIdentification();
    EXPECT_EQ(identification.GetDeviceIdentifier(), 10);
    EXPECT_EQ(identification.GetFirmwareVersion(), 12);
    EXPECT_EQ(identification.GetHardwareVersion(), 12);
    EXPECT_EQ(identification.GetUrlId(), 0);
    EXPECT_EQ(identification.GetSpecialFontName(), QStringLiteral("LiquidCrystalKarvo"));
    // The tag name defaults to a single space, not to an empty string, so code that tests for
    // emptiness sees it as filled.
    EXPECT_EQ(device.GetAbout().GetTagName(), QStringLiteral(" "));
    EXPECT_FALSE(device.GetAbout().GetSpecialVersion());
    EXPECT_EQ(device.GetAbout().GetProductName(), QStringLiteral("M10"));
    EXPECT_EQ(device.GetDefaultPassword(), QStringLiteral("1234"));
    EXPECT_EQ(LegacyTest::RegisterIds(device), QStringList{QStringLiteral("HR_A")});
    const ProtectionRegisters protection = device.GetDeviceRegisters().GetProtectionRegisters();
    EXPECT_FALSE(protection.GetValidatePassword());
    // Both lengths default to 1 in version 6, while version 5 leaves them at 0. The protection
    // table below checks this default again with a generated document.
    EXPECT_EQ(protection.GetMinimumCharacters(), 1);
    EXPECT_EQ(protection.GetMaximumCharacters(), 1);
    const auto serial = device.GetCommunication().GetSupportedConfiguration();
    // Asserted because first() must not be called on an empty list. The single serial entry exists
    // here even though it has no baud rates.
    ASSERT_EQ(serial->size(), 1);
    EXPECT_TRUE(serial->first()->GetBaudRates()->isEmpty());
    EXPECT_TRUE(device.GetCommunication().GetSupportedCommands()->isEmpty());
    EXPECT_FALSE(device.HasRack());
    // Falling back to defaults is normal for a minimal file, so it must not produce a warning.
    EXPECT_TRUE(result.warnings.isEmpty());
}

TEST(CDeviceDescriptionV6ParserTest, FullFileFillsEveryDeviceLevelPart)
{
    const auto result = ReadV6(QStringLiteral("v6-full.kdd"));
    ASSERT_EQ(result.code, kReadOk) << result.error.toStdString();
    const Device& device = result.device;
    const DeviceIdentification identification = device.GetIdentification();
    EXPECT_EQ(identification.GetDeviceIdentifier(), 4464); // 70000, low 16 bits
    EXPECT_EQ(identification.GetVersion(), 3);
    EXPECT_EQ(identification.GetHardwareVersion(), 20);
    EXPECT_EQ(identification.GetFirmwareVersion(), 31);
    EXPECT_EQ(identification.GetUrlId(), 12);
    EXPECT_EQ(identification.GetSpecialFontName(), QStringLiteral("DigitalSeven"));
    EXPECT_EQ(identification.GetModuleType(), 0);

    const About about = device.GetAbout();
    EXPECT_TRUE(about.GetSpecialVersion());
    EXPECT_EQ(about.GetTagName(), QStringLiteral("TT-1"));
    EXPECT_EQ(about.GetProductName(), QStringLiteral("T6"));
    EXPECT_EQ(about.GetComercialName(), QStringLiteral("Karvo T6"));
    EXPECT_EQ(about.GetSerialNumberRegister(), QStringLiteral("HR_SERIAL"));
    EXPECT_EQ(device.GetDefaultPassword(), QStringLiteral("2468"));

    // Physical registers first, whatever the order of the two lists in the file.
    EXPECT_EQ(LegacyTest::RegisterIds(device),
              (QStringList{"HR_SP1", "HR_SP2", "HR_TYPE", "VR_SETPOINTS", "VR_COPY"}));
    const DeviceRegisters registers = device.GetDeviceRegisters();
    // Existing files rely on this order: the HardwareVersion register is the one read as the firmware
    // version.
    EXPECT_EQ(registers.GetIdentificationRegisters().GetDeviceIdentifierRegister(),
              QStringLiteral("HR_MODEL"));
    EXPECT_EQ(registers.GetIdentificationRegisters().GetFirmwareVersionRegister(),
              QStringLiteral("HR_HARDWARE"));
    EXPECT_EQ(registers.GetCommunicationRegisters().GetAddress(), QStringLiteral("HR_ADDRESS"));
    const ProtectionRegisters protection = registers.GetProtectionRegisters();
    EXPECT_EQ(protection.GetAutentication(), QStringLiteral("HR_PASS"));
    EXPECT_EQ(protection.GetPersonalization(), QStringLiteral("HR_PERS"));
    EXPECT_TRUE(protection.GetValidatePassword());
    EXPECT_EQ(protection.GetMinimumCharacters(), 4);
    EXPECT_EQ(protection.GetMaximumCharacters(), 8);
    // These names stay empty for a version-6 device. Comparing with QString() accepts a null as
    // well as an empty string.
    EXPECT_EQ(registers.GetOpenSessionRegisters().GetUniqueIdentifier(), QString());
    EXPECT_EQ(registers.GetCloseConfig(), QString());

    const Communication communication = device.GetCommunication();
    ASSERT_EQ(communication.GetSupportedConfiguration()->size(), 1);
    const auto serial = communication.GetSupportedConfiguration()->first();
    EXPECT_EQ(Ints(serial->GetBaudRates()), (std::vector<int>{9600, 19200}));
    EXPECT_EQ(Ints(serial->GetDataBits()), (std::vector<int>{8}));
    // The file holds none, odd, even, Even, 2, impar. Matching is exact, so Even falls to 0, while
    // the digit 2 and the word impar count as even and odd.
    EXPECT_EQ(Ints(serial->GetParities()), (std::vector<int>{0, 1, 2, 0, 2, 1}));
    EXPECT_EQ(Ints(serial->GetStopBits()), (std::vector<int>{1, 2}));
    ASSERT_EQ(communication.GetSupportedProtocols()->size(), 1);
    const auto modbus =
        std::dynamic_pointer_cast<ModbusRTUParameters>(communication.GetSupportedProtocols()->first());
    ASSERT_TRUE(modbus);
    EXPECT_EQ(modbus->GetDefaultReadCommand(), 4);
    EXPECT_EQ(modbus->GetDefaultWriteCommand(), 6);
    EXPECT_EQ(modbus->GetDefaultMultipleWriteCommand(), 16); // a version-6 file cannot set it
    // The two flags differ in this file, so a reader that swapped them would fail here.
    EXPECT_TRUE(modbus->GetAllowsMultipleRead());
    EXPECT_FALSE(modbus->GetAllowsMultipleWrite());
    std::vector<int> commands;
    for (const auto& command : *communication.GetSupportedCommands()) {
        commands.push_back(command->GetFunctionCode());
    }
    EXPECT_EQ(commands, (std::vector<int>{3, 4, 6, 16}));

    // Whatever else the file holds, a version-6 device has no rack, modules, blocks or read blocks.
    EXPECT_FALSE(device.HasRack());
    // The lists are dereferenced, so each must be a real empty list and not null, which lets
    // callers loop over them without a check.
    EXPECT_TRUE(device.GetRegisterFields().GetFields()->isEmpty());
    EXPECT_TRUE(device.GetRegisterBlockArrays().GetBlockArrays()->isEmpty());
    EXPECT_TRUE(device.GetCompatibleModules()->isEmpty());
    EXPECT_TRUE(device.GetLocalModules().GetModules()->isEmpty());
    EXPECT_TRUE(device.GetSingleWriteList()->isEmpty());
    EXPECT_TRUE(device.GetAfterReadRule().GetSetValueList()->isEmpty());
}

// The same file is read twice and the list pointers are compared. If both devices pointed to one
// common default list, adding an entry to one device would also change the other.
TEST(CDeviceDescriptionV6ParserTest, ReadingsShareNoList)
{
    const auto first = ReadV6(QStringLiteral("v6-minimal.kdd"));
    const auto second = ReadV6(QStringLiteral("v6-minimal.kdd"));
    EXPECT_NE(first.device.GetSingleWriteList(), second.device.GetSingleWriteList());
    EXPECT_NE(first.device.GetDeviceRegisters().GetRegisters(),
              second.device.GetDeviceRegisters().GetRegisters());
    EXPECT_NE(first.device.GetCommunication().GetSupportedCommands(),
              second.device.GetCommunication().GetSupportedCommands());
}

// A fragment to add to Identification and the values expected from it. When readable is false the
// file must be rejected, and the last three fields are only placeholders.
struct TIdentificationCase
{
    const char* name;
    const char* xml;
    bool readable;
    uint16_t hardwareVersion;
    uint16_t urlId;
    const char* font;
};

void PrintTo(const TIdentificationCase& row, std::ostream* os) { *os << row.name; }

// Empty elements are not treated alike: an empty font gives an empty name, an empty UrlId gives 0,
// but an empty HardwareVersion rejects the file. Numbers may be hexadecimal, so 0x10 gives 16,
// while a word such as twelve makes the file unreadable.
const TIdentificationCase kIdentificationCases[] = {
    {"NoFontNoHardware", "", true, 12, 0, "LiquidCrystalKarvo"},
    {"EmptyFont", "<SpecialFontName/>", true, 12, 0, ""},
    {"Hardware", "<HardwareVersion>7</HardwareVersion>", true, 7, 0, "LiquidCrystalKarvo"},
    {"EmptyHardware", "<HardwareVersion/>", false, 0, 0, ""},
    {"EmptyUrlId", "<UrlId/>", true, 12, 0, "LiquidCrystalKarvo"},
    {"UrlId", "<UrlId>12</UrlId>", true, 12, 12, "LiquidCrystalKarvo"},
    {"HexUrlId", "<UrlId>0x10</UrlId>", true, 12, 16, "LiquidCrystalKarvo"},
    {"WordUrlId", "<UrlId>twelve</UrlId>", false, 0, 0, ""},
};

class V6IdentificationTest : public ::testing::TestWithParam<TIdentificationCase>
{
};

TEST_P(V6IdentificationTest, ReadsOptionalParts)
{
    QByteArray xml = LegacyTest::Wrap56(6, LegacyTest::Physical56(QStringLiteral("HR_A")));
    // The fragment goes in just before the closing tag, behind the elements Wrap56 has written. An
    // empty fragment leaves the document as it was.
    xml.replace("</Identification>", QByteArray(GetParam().xml) + "</Identification>");
    const auto result = ReadV6Bytes(xml);
    // The assertion stops the test on an unexpected code, so the device is looked at only when it
    // was really read.
    ASSERT_EQ(result.code, GetParam().readable ? kReadOk : kReadRejected) << result.error.toStdString();
    if (GetParam().readable) {
        EXPECT_EQ(result.device.GetIdentification().GetHardwareVersion(), GetParam().hardwareVersion);
        EXPECT_EQ(result.device.GetIdentification().GetUrlId(), GetParam().urlId);
        EXPECT_EQ(result.device.GetIdentification().GetSpecialFontName(),
                  QString::fromLatin1(GetParam().font));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, V6IdentificationTest, ::testing::ValuesIn(kIdentificationCases),
                         [](const auto& row) { return std::string(row.param.name); });

// Three outcomes are needed, so expected is an int: a plain bool could not say that the file must
// be rejected.
struct TSpecialVersionCase
{
    const char* name;
    const char* about;
    int expected; // 1 true, 0 false, -1 unreadable
};

void PrintTo(const TSpecialVersionCase& row, std::ostream* os) { *os << row.name; }

// Absent and empty both give false, and true is accepted in capitals. Any other word, such as yes,
// rejects the file, whereas version 1 keeps the file and resets the About part.
const TSpecialVersionCase kSpecialVersionCases[] = {
    {"Absent", "", 0},
    {"One", "<SpecialVersion>1</SpecialVersion>", 1},
    {"Capitals", "<SpecialVersion>TRUE</SpecialVersion>", 1},
    {"Zero", "<SpecialVersion>0</SpecialVersion>", 0},
    {"False", "<SpecialVersion>false</SpecialVersion>", 0},
    {"Empty", "<SpecialVersion/>", 0},
    {"Word", "<SpecialVersion>yes</SpecialVersion>", -1},
};

class V6SpecialVersionTest : public ::testing::TestWithParam<TSpecialVersionCase>
{
};

TEST_P(V6SpecialVersionTest, ConvertsTheTextAsABoolean)
{
    QByteArray xml = LegacyTest::Wrap56(6, LegacyTest::Physical56(QStringLiteral("HR_A")));
    // The About element is inserted in every row, even when its content is empty. The Absent row
    // therefore tests an About without SpecialVersion, not a file without About.
    xml.replace("<Protection>", "<About>" + QByteArray(GetParam().about) + "</About><Protection>");
    const auto result = ReadV6Bytes(xml);
    if (GetParam().expected < 0) {
        EXPECT_EQ(result.code, kReadRejected);
        return;
    }
    ASSERT_EQ(result.code, kReadOk) << result.error.toStdString();
    // Only 1 and 0 get here, as the rejected rows have returned above, so the comparison turns the
    // number into the expected flag.
    EXPECT_EQ(result.device.GetAbout().GetSpecialVersion(), GetParam().expected == 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, V6SpecialVersionTest, ::testing::ValuesIn(kSpecialVersionCases),
                         [](const auto& row) { return std::string(row.param.name); });

// Extra elements for ProtectionRegisters and the three password rules they must give. All rows
// load; none of them expects a rejection.
struct TProtectionCase
{
    const char* name;
    const char* extra;
    bool validate;
    int minimum;
    int maximum;
};

void PrintTo(const TProtectionCase& row, std::ostream* os) { *os << row.name; }

// ValidatePassword goes by the word true in any of the tested spellings, so 1 counts as false here
// although SpecialVersion accepts it. The Zeros row shows that a written 0 is kept and not
// replaced by the default of 1.
const TProtectionCase kProtectionCases[] = {
    {"Absent", "", false, 1, 1},
    {"TrueWord", "<ValidatePassword>True</ValidatePassword>", true, 1, 1},
    {"OneIsNotTrue", "<ValidatePassword>1</ValidatePassword>", false, 1, 1},
    {"Zeros", "<MinimumCharacters>0</MinimumCharacters><MaximumCharacters>0</MaximumCharacters>", false, 0,
     0},
    {"Lengths", "<MinimumCharacters>4</MinimumCharacters><MaximumCharacters>6</MaximumCharacters>", false, 4,
     6},
};

class V6ProtectionTest : public ::testing::TestWithParam<TProtectionCase>
{
};

TEST_P(V6ProtectionTest, ReadsPasswordRules)
{
    // The two register names are the same in all rows, and the row's elements follow them at %1.
    const QString groups =
        QStringLiteral("<ProtectionRegisters><Autentication>HR_PASS</Autentication>"
                       "<Personalization>HR_PERS</Personalization>%1</ProtectionRegisters>")
            .arg(QLatin1String(GetParam().extra));
    // The groups are the fourth argument of Wrap56; the empty third one stands for the virtual
    // registers.
    const auto result =
        ReadV6Bytes(LegacyTest::Wrap56(6, LegacyTest::Physical56(QStringLiteral("HR_A")), {}, groups));
    ASSERT_EQ(result.code, kReadOk) << result.error.toStdString();
    const ProtectionRegisters protection = result.device.GetDeviceRegisters().GetProtectionRegisters();
    EXPECT_EQ(protection.GetValidatePassword(), GetParam().validate);
    EXPECT_EQ(protection.GetMinimumCharacters(), GetParam().minimum);
    EXPECT_EQ(protection.GetMaximumCharacters(), GetParam().maximum);
}

INSTANTIATE_TEST_SUITE_P(Cases, V6ProtectionTest, ::testing::ValuesIn(kProtectionCases),
                         [](const auto& row) { return std::string(row.param.name); });

// Ten words go in, arranged by expected code. The first three (2, par, even) give 2, the next
// three (1, impar, odd) give 1, and the last four give 0. Even fails because of its capital
// letter, and mpar, which version 5 reads as odd, is unknown here.
TEST(CDeviceDescriptionV6ParserTest, ParityWordsOfVersion6MatchExactly)
{
    const QString serial = QStringLiteral(
        "<SupportedConfiguration><Serial><Parity><P>2</P><P>par</P><P>even</P><P>1</P><P>impar</P><P>odd</P>"
        "<P>Even</P><P>none</P><P>0</P><P>mpar</P></Parity></Serial></SupportedConfiguration>"
        "<SupportedProtocols><ModbusRTU><AllowsMultipleWrite>1</AllowsMultipleWrite><AllowsMultipleRead>1"
        "</AllowsMultipleRead><DefaultWriteCommand>6</DefaultWriteCommand><DefaultReadCommand>3</"
        "DefaultReadCommand>"
        "</ModbusRTU></SupportedProtocols>");
    const auto result =
        ReadV6Bytes(LegacyTest::Wrap56(6, LegacyTest::Physical56(QStringLiteral("HR_A")), {}, {}, serial));
    ASSERT_EQ(result.code, kReadOk) << result.error.toStdString();
    // Each word keeps its position and unknown ones become 0 instead of being left out, so the
    // list has as many entries as the file has words.
    EXPECT_EQ(Ints(result.device.GetCommunication().GetSupportedConfiguration()->first()->GetParities()),
              (std::vector<int>{2, 2, 2, 1, 1, 1, 0, 0, 0, 0}));
}

// Reads a document that has virtual registers but no list of physical ones at all, which must not
// stop the reading.
TEST(CDeviceDescriptionV6ParserTest, RegisterListsMayBeMissing)
{
    // A virtual register is made from the text of a physical one by renaming its tags. Replace
    // changes the temporary string in place, and that string lives until Wrap56 has returned.
    QByteArray xml = LegacyTest::Wrap56(6, {},
                                        LegacyTest::Physical56(QStringLiteral("VR_ONLY"))
                                            .replace(QStringLiteral("Physical"), QStringLiteral("Virtual")));
    // Wrap56 writes an empty physical list as this exact pair of tags. Removing it turns an empty
    // list into a missing one, which is the case under test.
    xml.replace("<PhysicalRegisters></PhysicalRegisters>", "");
    const auto result = ReadV6Bytes(xml);
    ASSERT_EQ(result.code, kReadOk) << result.error.toStdString();
    EXPECT_EQ(LegacyTest::RegisterIds(result.device), QStringList{QStringLiteral("VR_ONLY")});
    // No register groups were passed either, so the identification register has no name, and this
    // too is accepted without an error.
    EXPECT_EQ(result.device.GetDeviceRegisters().GetIdentificationRegisters().GetFirmwareVersionRegister(),
              QString());
}
} // namespace
