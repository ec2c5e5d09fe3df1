/*
 * Pins down how the version-5 reader differs from the version-6 one, which is included for direct
 * comparison. Stored files cover loading, the full content and inheritance between registers. The
 * remaining tests build small documents with Wrap56 and Physical56, so that a single element
 * decides the result. The differences concern parity words, password rules, the Signed element,
 * before-write rules and how a bad address is treated. The last test alternates the two readers to
 * show that no register is carried from one reading into another.
 */
#include "model/legacy/CDeviceDescriptionV5Parser.h"

#include <gtest/gtest.h>

#include "LegacyTestSupport.h"
#include "model/legacy/CDeviceDescriptionV6Parser.h"

namespace {
using CDeviceDescriptionController::kReadOk;
using CDeviceDescriptionController::kReadRejected;
using LegacyTest::FindRegister;
using LegacyTest::Ints;
using LegacyTest::IsExactly;
using LegacyTest::Printed;

// Used for the stored files only; tests with generated documents call ReadBytes with the reader
// directly.
LegacyTest::TReadResult ReadV5(const QString& fixture)
{
    return LegacyTest::ReadFixture(&CDeviceDescriptionV5Parser::ReadDevice, fixture);
}

TEST(CDeviceDescriptionV5ParserTest, MinimalFileLoads)
{
    const auto result = ReadV5(QStringLiteral("v5-minimal.kdd"));
    ASSERT_EQ(result.code, kReadOk) << result.error.toStdString();
    EXPECT_EQ(result.device.GetIdentification().GetDeviceIdentifier(), 10);
    EXPECT_EQ(result.device.GetIdentification().GetHardwareVersion(), 12);
    EXPECT_EQ(result.device.GetDefaultPassword(), QStringLiteral("1234"));
    EXPECT_EQ(LegacyTest::RegisterIds(result.device), QStringList{QStringLiteral("HR_A")});
    // A register from the physical list has to be marked as physical; the full file test checks
    // the same flag for virtual registers too.
    EXPECT_TRUE(result.device.GetDeviceRegisters().GetRegisters()->first()->GetInformation()->IsPhysical());
}

// The same full file read as version 5 and as version 6 shows every difference of version 5.
TEST(CDeviceDescriptionV5ParserTest, FullFileReadsTheVersion5Subset)
{
    const auto result = ReadV5(QStringLiteral("v5-full.kdd"));
    ASSERT_EQ(result.code, kReadOk) << result.error.toStdString();
    const Device& device = result.device;
    // The version-6 test expects DigitalSeven from its full file, so the font named there does not
    // reach a version-5 device.
    EXPECT_EQ(device.GetIdentification().GetSpecialFontName(), QStringLiteral("LiquidCrystalKarvo"));
    // The identifier keeps only 16 bits: 70000 - 65536 = 4464.
    EXPECT_EQ(device.GetIdentification().GetDeviceIdentifier(), 4464);
    EXPECT_EQ(device.GetIdentification().GetUrlId(), 12);
    EXPECT_TRUE(device.GetAbout().GetSpecialVersion());

    const ProtectionRegisters protection = device.GetDeviceRegisters().GetProtectionRegisters();
    EXPECT_EQ(protection.GetAutentication(), QStringLiteral("HR_PASS"));
    EXPECT_EQ(protection.GetPersonalization(), QStringLiteral("HR_PERS"));
    // Version 6 gives true, 4 and 8 for these rules. The zeros also differ from the lengths of 1
    // that version 6 uses when the elements are absent, so version 5 leaves the rules unset.
    EXPECT_FALSE(protection.GetValidatePassword());
    EXPECT_EQ(protection.GetMinimumCharacters(), 0);
    EXPECT_EQ(protection.GetMaximumCharacters(), 0);
    EXPECT_EQ(device.GetDeviceRegisters().GetIdentificationRegisters().GetFirmwareVersionRegister(),
              QStringLiteral("HR_HARDWARE"));

    // none, odd, even, Even, 2, impar
    const auto serial = device.GetCommunication().GetSupportedConfiguration()->first();
    // The last three entries are where the versions part. Version 6 gives 0, 2 and 1 for Even, 2
    // and impar; version 5 ignores letter case and knows neither digits nor impar.
    EXPECT_EQ(Ints(serial->GetParities()), (std::vector<int>{0, 1, 2, 2, 0, 0}));
    const auto modbus = std::dynamic_pointer_cast<ModbusRTUParameters>(
        device.GetCommunication().GetSupportedProtocols()->first());
    ASSERT_TRUE(modbus);
    EXPECT_EQ(modbus->GetDefaultMultipleWriteCommand(), 16);

    // The assertion that follows guards the many dereferences below, as a lookup without a match
    // would otherwise end the whole test program.
    const auto setPoint = FindRegister(device, QStringLiteral("HR_SP1"));
    ASSERT_TRUE(setPoint);
    EXPECT_TRUE(IsExactly<Statement>(setPoint->GetInformation()->GetSigned()));
    EXPECT_EQ(setPoint->GetInformation()->GetStringFormat(), QString());
    EXPECT_EQ(setPoint->GetInformation()->GetAddress(), 16);
    // The two write rules are treated differently: the before-write rule stays a plain
    // BeforeWriteRule, while the after-write rule is read into a RegistersList.
    EXPECT_TRUE(IsExactly<BeforeWriteRule>(setPoint->GetSpecialDependency().GetBeforeWriteRule()));
    EXPECT_TRUE(
        std::dynamic_pointer_cast<RegistersList>(setPoint->GetSpecialDependency().GetAfterWriteRule()));
    EXPECT_EQ(LegacyTest::RegisterIds(device),
              (QStringList{"HR_SP1", "HR_SP2", "HR_TYPE", "VR_SETPOINTS", "VR_COPY"}));
    // Ties the flag to the class for each register: one that casts to VirtualRegister must not be
    // physical, and one that does not cast must be.
    for (const auto& reg : *device.GetDeviceRegisters().GetRegisters()) {
        EXPECT_EQ(reg->GetInformation()->IsPhysical(),
                  std::dynamic_pointer_cast<VirtualRegister>(reg) == nullptr);
    }
}

// HR_LEAF takes over parts of HR_BASE but never its before-write rule, and virtual registers take
// over the concatenations of their own base.
TEST(CDeviceDescriptionV5ParserTest, BeforeWriteRuleIsNeverInherited)
{
    const auto result = ReadV5(QStringLiteral("v5-inheritance.kdd"));
    ASSERT_EQ(result.code, kReadOk) << result.error.toStdString();
    const auto base = FindRegister(result.device, QStringLiteral("HR_BASE"));
    const auto leaf = FindRegister(result.device, QStringLiteral("HR_LEAF"));
    EXPECT_TRUE(IsExactly<BeforeWriteRule>(base->GetSpecialDependency().GetBeforeWriteRule()));
    EXPECT_TRUE(IsExactly<BeforeWriteRule>(leaf->GetSpecialDependency().GetBeforeWriteRule()));
    // The pointers are compared, not the contents. The leaf must own a separate rule object, even
    // though both rules are of the same plain type.
    EXPECT_NE(leaf->GetSpecialDependency().GetBeforeWriteRule(),
              base->GetSpecialDependency().GetBeforeWriteRule());
    // The after-write rule and the other parts still come from the base register.
    EXPECT_EQ(leaf->GetSpecialDependency().GetAfterWriteRule(),
              base->GetSpecialDependency().GetAfterWriteRule());
    EXPECT_EQ(leaf->GetConstraints().GetRange().GetLowerLimit(),
              base->GetConstraints().GetRange().GetLowerLimit());
    const auto child =
        std::dynamic_pointer_cast<VirtualRegister>(FindRegister(result.device, QStringLiteral("VR_CHILD")));
    const auto virtualBase =
        std::dynamic_pointer_cast<VirtualRegister>(FindRegister(result.device, QStringLiteral("VR_BASE")));
    // Either cast is null if the register was not found or is not virtual, so both are checked
    // before use.
    ASSERT_TRUE(child && virtualBase);
    EXPECT_EQ(child->GetComposition().GetConcatenations(), virtualBase->GetComposition().GetConcatenations());
}

// One parity word and the code version 5 must give for it. The word also serves as the test name,
// so it has to be unique and hold only letters and digits.
struct TParityCase
{
    const char* word;
    int code;
};

void PrintTo(const TParityCase& row, std::ostream* os) { *os << row.word; }

class V5ParityTest : public ::testing::TestWithParam<TParityCase>
{
};

// Version 5 knows only the words, in any letter case; "mpar" is how those files spell odd parity.
TEST_P(V5ParityTest, MapsTheWordsOfVersion5)
{
    // Only the parity word at %1 changes between rows; the rest of the communication part is the
    // same for all of them.
    const QString serial =
        QStringLiteral(
            "<SupportedConfiguration><Serial><DataBits><D>8</D></DataBits><Parity><P>%1</P></Parity></Serial>"
            "</SupportedConfiguration><SupportedProtocols><ModbusRTU><AllowsMultipleWrite>1</"
            "AllowsMultipleWrite>"
            "<AllowsMultipleRead>1</AllowsMultipleRead><DefaultWriteCommand>6</DefaultWriteCommand>"
            "<DefaultReadCommand>3</DefaultReadCommand></ModbusRTU></SupportedProtocols>")
            .arg(QLatin1String(GetParam().word));
    // Wrap56 takes the version, the physical registers, the virtual registers, the register groups
    // and the communication content, in that order. The two empty arguments pass no virtual
    // registers and no groups.
    const auto result = LegacyTest::ReadBytes(
        &CDeviceDescriptionV5Parser::ReadDevice,
        LegacyTest::Wrap56(5, LegacyTest::Physical56(QStringLiteral("HR_A")), {}, {}, serial));
    ASSERT_EQ(result.code, kReadOk) << result.error.toStdString();
    // One word in gives exactly one code out. An unknown word is not dropped but becomes 0, the
    // same code as none.
    EXPECT_EQ(Ints(result.device.GetCommunication().GetSupportedConfiguration()->first()->GetParities()),
              std::vector<int>{GetParam().code});
}

// The digits 1 and 2 give 0 here although they are the codes for odd and even, and impar gives 0
// although version 6 reads it as 1.
const TParityCase kParityCases[] = {
    {"PAR", 2},   {"Even", 2}, {"par", 2}, {"mpar", 1}, {"ODD", 1},
    {"impar", 0}, {"2", 0},    {"1", 0},   {"none", 0},
};

INSTANTIATE_TEST_SUITE_P(Words, V5ParityTest, ::testing::ValuesIn(kParityCases),
                         [](const auto& row) { return std::string(row.param.word); });

// Without a Parity element the list exists but has no entries, and no default parity is added. The
// data bits show that the rest of the serial part is still read, in document order.
TEST(CDeviceDescriptionV5ParserTest, SerialWithoutParityHasAnEmptyParityList)
{
    const QString serial = QStringLiteral(
        "<SupportedConfiguration><Serial><DataBits><D>7</D><D>8</D></DataBits></Serial></"
        "SupportedConfiguration>"
        "<SupportedProtocols><ModbusRTU><AllowsMultipleWrite>1</AllowsMultipleWrite><AllowsMultipleRead>1"
        "</AllowsMultipleRead><DefaultWriteCommand>6</DefaultWriteCommand><DefaultReadCommand>3"
        "</DefaultReadCommand></ModbusRTU></SupportedProtocols>");
    const auto result = LegacyTest::ReadBytes(
        &CDeviceDescriptionV5Parser::ReadDevice,
        LegacyTest::Wrap56(5, LegacyTest::Physical56(QStringLiteral("HR_A")), {}, {}, serial));
    ASSERT_EQ(result.code, kReadOk) << result.error.toStdString();
    const auto configuration = result.device.GetCommunication().GetSupportedConfiguration()->first();
    EXPECT_TRUE(configuration->GetParities()->isEmpty());
    EXPECT_EQ(Ints(configuration->GetDataBits()), (std::vector<int>{7, 8}));
}

// The x would be no valid number and the true would switch validation on. That the file loads with
// 0 and false shows the elements are skipped, not read and then reset.
TEST(CDeviceDescriptionV5ParserTest, PasswordRulesAreNotReadSoCannotFail)
{
    const QString groups = QStringLiteral("<ProtectionRegisters><Autentication>HR_PASS</Autentication>"
                                          "<Personalization>HR_PERS</Personalization><MinimumCharacters>x"
                                          "</MinimumCharacters><ValidatePassword>true</ValidatePassword>"
                                          "</ProtectionRegisters>");
    const auto result = LegacyTest::ReadBytes(
        &CDeviceDescriptionV5Parser::ReadDevice,
        LegacyTest::Wrap56(5, LegacyTest::Physical56(QStringLiteral("HR_A")), {}, groups));
    ASSERT_EQ(result.code, kReadOk) << result.error.toStdString();
    EXPECT_FALSE(result.device.GetDeviceRegisters().GetProtectionRegisters().GetValidatePassword());
    EXPECT_EQ(result.device.GetDeviceRegisters().GetProtectionRegisters().GetMinimumCharacters(), 0);
}

// Where version 6 keeps going without the register, version 5 refuses the file.
TEST(CDeviceDescriptionV5ParserTest, BadAddressRejectsTheFile)
{
    const QByteArray v5 = LegacyTest::Wrap56(
        5, LegacyTest::Physical56(QStringLiteral("HR_A"), QStringLiteral("<Address>abc</Address>")));
    // The version-6 bytes are a copy with only the version attribute changed, so the different
    // outcome can come from nothing but the reader.
    QByteArray v6 = v5;
    v6.replace("<Device version=\"5\">", "<Device version=\"6\">");
    EXPECT_EQ(LegacyTest::ReadBytes(&CDeviceDescriptionV5Parser::ReadDevice, v5).code, kReadRejected);
    EXPECT_EQ(LegacyTest::ReadBytes(&CDeviceDescriptionV6Parser::ReadDevice, v6).code, kReadOk);
}

// An empty Signed element leaves the register with the same plain Statement that the full file
// test expects, and it does not make the file fail.
TEST(CDeviceDescriptionV5ParserTest, SignedChildIsIgnored)
{
    const auto result = LegacyTest::ReadBytes(
        &CDeviceDescriptionV5Parser::ReadDevice,
        LegacyTest::Wrap56(5, LegacyTest::Physical56(QStringLiteral("HR_A"),
                                                     QStringLiteral("<Address>1</Address><Signed/>"))));
    ASSERT_EQ(result.code, kReadOk) << result.error.toStdString();
    EXPECT_TRUE(IsExactly<Statement>(
        FindRegister(result.device, QStringLiteral("HR_A"))->GetInformation()->GetSigned()));
}

// The child names a base register that its own document lacks. If a reader found HR_BASE left over
// from an earlier reading, the child would inherit the writable expression W instead of keeping a
// plain Statement.
TEST(CDeviceDescriptionV5ParserTest, ReadingsOfTheTwoVersionsNeverSeeEachOthersRegisters)
{
    const QString base = LegacyTest::Physical56(
        QStringLiteral("HR_BASE"), QStringLiteral("<Address>1</Address>"),
        QStringLiteral(
            "<Constraints><Access><Writable><Expression>W</Expression></Writable></Access></Constraints>"));
    const QString child = LegacyTest::Physical56(
        QStringLiteral("HR_CHILD"), QStringLiteral("<Address>2</Address>"),
        QStringLiteral(
            "<SpecialDependency><BaseRegister><UniqueIdentifier>HR_BASE</UniqueIdentifier></BaseRegister>"
            "</SpecialDependency>"));
    // Puts HR_BASE through version 6 first. The code is asserted because a rejected file would
    // leave nothing to leak, and the check after it would then prove nothing.
    ASSERT_EQ(
        LegacyTest::ReadBytes(&CDeviceDescriptionV6Parser::ReadDevice, LegacyTest::Wrap56(6, base)).code,
        kReadOk);
    const auto v5 =
        LegacyTest::ReadBytes(&CDeviceDescriptionV5Parser::ReadDevice, LegacyTest::Wrap56(5, child));
    ASSERT_EQ(v5.code, kReadOk);
    EXPECT_TRUE(IsExactly<Statement>(
        FindRegister(v5.device, QStringLiteral("HR_CHILD"))->GetConstraints().GetAccess().GetWritable()));
    // Now the other direction. By this point both readers have read HR_BASE, so the last check
    // also covers what version 6 might have kept from its own earlier reading.
    ASSERT_EQ(
        LegacyTest::ReadBytes(&CDeviceDescriptionV5Parser::ReadDevice, LegacyTest::Wrap56(5, base)).code,
        kReadOk);
    const auto v6 =
        LegacyTest::ReadBytes(&CDeviceDescriptionV6Parser::ReadDevice, LegacyTest::Wrap56(6, child));
    ASSERT_EQ(v6.code, kReadOk);
    EXPECT_TRUE(IsExactly<Statement>(
        FindRegister(v6.device, QStringLiteral("HR_CHILD"))->GetConstraints().GetAccess().GetWritable()));
}
} // namespace
