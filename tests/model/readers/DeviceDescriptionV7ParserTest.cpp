/*
 * Checks what the version 7 device description reader builds from XML, from whole fixture files
 * down to single elements. One fixture reads complete.kdd afresh for each test and compares the
 * resulting Device part by part; a list of faulty files must be refused with an error and leave
 * the Device at its defaults. The remaining tests read a minimal file or compose small documents
 * with the helpers to pin down fallbacks, element order and empty lists. Expressions are compared
 * through their printed text.
 */
#include "model/readers/DeviceDescriptionV7Parser.h"

#include <gtest/gtest.h>

#include "ReaderTestHelpers.h"

using namespace ReaderTest; // NOLINT(google-build-using-namespace): the helpers of these tests

namespace {
// Each test gets its own freshly read Device. The read must succeed without warnings; if it fails,
// the ASSERT in SetUp makes gtest skip the test body, so the accessors are not run on a
// half-filled model.
class CompleteDescriptionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QString error;
        QStringList warnings;
        ASSERT_EQ(ReadKdd("complete.kdd", m_device, &error, &warnings), CDeviceDescriptionController::kReadOk)
            << error.toStdString();
        EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
    }

    Device m_device;
};

TEST_F(CompleteDescriptionTest, IdentificationAboutAndProtection)
{
    const DeviceIdentification id = m_device.GetIdentification();
    // 70000 - 65536 = 4464. The value is neither refused nor clamped to 65535.
    EXPECT_EQ(id.GetDeviceIdentifier(), 4464); // 70000 keeps its low 16 bits
    EXPECT_EQ(id.GetVersion(), 3);
    EXPECT_EQ(id.GetFirmwareVersion(), 31);
    EXPECT_EQ(id.GetHardwareVersion(), 20);
    EXPECT_EQ(id.GetUrlId(), 5);
    EXPECT_EQ(id.GetSpecialFontName(), "Segment7");
    EXPECT_EQ(id.GetModuleType(), 4);
    EXPECT_EQ(id.GetModuleSize(), 2);

    const About about = m_device.GetAbout();
    EXPECT_EQ(about.GetProductName(), "T400");
    EXPECT_EQ(about.GetComercialName(), "Transmitter T400");
    EXPECT_EQ(about.GetDescription(), "Four-channel transmitter");
    EXPECT_EQ(about.GetImgColor(), "t400.png");
    EXPECT_EQ(about.GetSerialNumberRegister(), "HR_SERIAL");
    EXPECT_TRUE(about.GetSpecialVersion());
    EXPECT_EQ(about.GetTagName(), "TAG");
    EXPECT_EQ(m_device.GetDefaultPassword(), "4711");
}

TEST_F(CompleteDescriptionTest, RackModulesChannelsBlocksAndSingleWrites)
{
    EXPECT_TRUE(m_device.HasRack());
    EXPECT_EQ(m_device.GetRackDimensions().GetSlotCount(), 8u);
    EXPECT_EQ(*m_device.GetCompatibleModules(), QStringList({"301", "302"}));

    const ModuleChannels channels = m_device.GetModuleChannels();
    EXPECT_EQ(channels.GetCount(), 2);
    EXPECT_EQ(channels.GetChannelType(0), 2);
    EXPECT_EQ(channels.GetChannelType(1), 3);

    // Only the last local module's channels are kept.
    const auto local = m_device.GetLocalModules().GetModules();
    ASSERT_EQ(local->size(), 2);
    // Each module keeps its own constraints: the range is checked on the first, the access on the
    // second.
    EXPECT_EQ(Printed(local->at(0)->GetConstraints().GetRange().GetLowerLimit()), "-200");
    EXPECT_EQ(Printed(local->at(1)->GetConstraints().GetAccess().GetWritable()), "true");

    const auto fields = m_device.GetRegisterFields().GetFields();
    ASSERT_EQ(fields->size(), 2);
    const CRegisterField& main = *fields->at(0);
    EXPECT_EQ(main.GetUniqueIdentifier(), "BLOCK_MAIN");
    EXPECT_EQ(main.GetEndAddress(), 32);
    EXPECT_TRUE(main.GetCheckZeros());
    EXPECT_EQ(main.GetEncapsulated(), 1);
    EXPECT_EQ(main.GetTunel(), 2);
    EXPECT_TRUE(main.GetUseSlot());
    // Block commands are numbers, whereas the commands in a register's information are kept as
    // strings and compared as "3" and "6".
    EXPECT_EQ(main.GetReadCommand(), 3);
    EXPECT_EQ(main.GetWriteCommand(), 16);
    EXPECT_EQ(main.GetFormat(), "file");
    EXPECT_EQ(main.GetReadBlock(), "HR_ENABLE");
    EXPECT_TRUE(main.GetAlwaysWrite());
    EXPECT_FALSE(fields->at(1)->GetUseSlot());
    EXPECT_EQ(fields->at(1)->GetReadCommand(), 0);

    // An empty item is kept as an empty identifier, so the list has three entries. Code that walks
    // it has to expect one that names no register.
    EXPECT_EQ(*m_device.GetSingleWriteList(), QStringList({"HR_SERIAL", "HR_TYPE", ""}));
}

TEST_F(CompleteDescriptionTest, PhysicalInformationAndParts)
{
    const auto serial = FindRegister(m_device, "HR_SERIAL");
    // FindRegister hands back a pointer that may be empty. The ASSERT ends the test here, before
    // the dereference below.
    ASSERT_TRUE(serial);
    const auto info = serial->GetInformation();
    EXPECT_TRUE(info->IsPhysical());
    EXPECT_EQ(info->GetAddress(), 16);
    EXPECT_TRUE(info->GetDirectAccess());
    EXPECT_EQ(info->GetMnemonic(), "SN");
    EXPECT_EQ(info->GetExpandedName(), "Serial number");
    EXPECT_EQ(info->GetDescription(), "Factory serial");
    EXPECT_EQ(info->GetReadCommand(), "3");
    EXPECT_EQ(info->GetWriteCommand(), "6");
    EXPECT_EQ(info->GetStringFormat(), "%d");
    EXPECT_EQ(info->GetRegisterAttribute(), "R");
    EXPECT_EQ(info->GetSizeConcatenation(), 5);
    EXPECT_TRUE(info->GetAlwaysWrites());
    // A condition prints with its line breaks and tabs, and the text must match exactly. Nothing
    // follows ELSE when there is no other branch, but the word and its space are still printed.
    EXPECT_EQ(Printed(info->GetSigned()), "\n IF HR_TYPE=1\n\t THEN true\n\t ELSE ");
    // No Constraints, no base: this reader's defaults.
    EXPECT_EQ(Printed(serial->GetConstraints().GetAccess().GetDynamic()), "false");

    const auto type = FindRegister(m_device, "HR_TYPE");
    ASSERT_TRUE(type);
    EXPECT_EQ(type->GetInformation()->GetAddress(), 34); // external index 10 + 24
    EXPECT_EQ(Printed(type->GetInformation()->GetSigned()), "true");
    const Access access = type->GetConstraints().GetAccess();
    // Writable holds an expression that depends on another register, not a fixed flag, which is
    // why access values are compared as text.
    EXPECT_EQ(Printed(access.GetWritable()), "HR_LOCK=0");
    EXPECT_EQ(Printed(access.GetDisplayable()), "true");
    EXPECT_EQ(Printed(type->GetConstraints().GetRange().GetUpperLimit()), "3");

    const VisualFormatting formatting = type->GetVisualFormatting();
    EXPECT_EQ(formatting.GetTypeConversion().GetSourceType(), "int");
    EXPECT_EQ(formatting.GetTypeConversion().GetTargetType(), "float");
    EXPECT_EQ(Printed(formatting.GetValueTransformation().GetReverseTransformation()), "VALUE*10");
    // The representation comes back as a base pointer. The cast proves which kind was built: an
    // Enumeration here, a DecimalFormatting for HR_DEC further down.
    const auto options = std::dynamic_pointer_cast<Enumeration>(formatting.GetComplexRepresentation());
    ASSERT_TRUE(options);
    ASSERT_EQ(options->GetAssociations()->size(), 3);
    // An item without a value of its own takes its position, counted from 0. The explicit 5 on the
    // second item does not restart the count, so the third gets 2, not 6.
    EXPECT_EQ(options->GetAssociations()->at(0)->GetValue(), "0");
    EXPECT_EQ(options->GetAssociations()->at(1)->GetValue(), "5");
    EXPECT_EQ(options->GetAssociations()->at(2)->GetValue(), "2"); // the position count goes on
    EXPECT_TRUE(std::dynamic_pointer_cast<Enumeration>(formatting.GetStringRepresentation()));
    // The leading space belongs to the suffix and must survive reading. Trimming it would join the
    // unit to the number.
    EXPECT_EQ(formatting.GetAffixAppend().GetSuffix(), " C");

    const SpecialDependency dependency = type->GetSpecialDependency();
    EXPECT_TRUE(std::dynamic_pointer_cast<RequestUserConfirmation>(dependency.GetBeforeWriteRule()));
    const auto afterWrite = dependency.GetAfterWriteRule();
    ASSERT_EQ(afterWrite->GetSetValueList()->size(), 2);
    EXPECT_EQ(Printed(afterWrite->GetSetValueList()->at(1)), "HR_B=2");
    ASSERT_EQ(afterWrite->GetClearCachedList()->size(), 1);
    // Entries to clear come in two kinds, a list of register names as here or an address range as
    // for HR_DEC. Code using the list has to test the type of each entry.
    const auto cleared = std::dynamic_pointer_cast<RegistersList>(afterWrite->GetClearCachedList()->at(0));
    ASSERT_TRUE(cleared);
    EXPECT_EQ(*cleared->GetRegisters(), QStringList({"HR_SERIAL", "VR_NAME"}));

    const auto decimals = FindRegister(m_device, "HR_DEC");
    ASSERT_TRUE(decimals);
    const auto exponent = std::dynamic_pointer_cast<DecimalFormatting>(
        decimals->GetVisualFormatting().GetComplexRepresentation());
    ASSERT_TRUE(exponent);
    EXPECT_EQ(exponent->GetExponent(), "HR_DP");
    const auto interval = std::dynamic_pointer_cast<AddressInterval>(
        decimals->GetSpecialDependency().GetAfterWriteRule()->GetClearCachedList()->at(0));
    ASSERT_TRUE(interval);
    EXPECT_EQ(interval->GetFirstAddress(), 100);
    EXPECT_EQ(interval->GetLastAddress(), 120);
}

TEST_F(CompleteDescriptionTest, VirtualRegistersGroupsAndOrder)
{
    // Pins the order of the combined list: physical registers, then those of the block array, then
    // virtual ones. The array has one template register and a quantity of 2, giving HR_SP_CH1 and
    // HR_SP_CH2.
    EXPECT_EQ(RegisterIds(m_device),
              QStringList({"HR_SERIAL", "HR_TYPE", "HR_DEC", "HR_SP_CH1", "HR_SP_CH2", "VR_NAME"}));
    // Both the register and its information need a cast, since FindRegister and GetInformation
    // return base types without the virtual members.
    const auto name = std::dynamic_pointer_cast<VirtualRegister>(FindRegister(m_device, "VR_NAME"));
    ASSERT_TRUE(name);
    const auto info = std::dynamic_pointer_cast<VirtualInformation>(name->GetInformation());
    ASSERT_TRUE(info);
    EXPECT_FALSE(info->IsPhysical());
    EXPECT_EQ(info->GetFormat(), "UTF8");
    EXPECT_EQ(info->GetStringFormat(), "");
    EXPECT_EQ(info->GetStringConcatenation(), "1");
    EXPECT_EQ(info->GetCertMaxSize(), "2048");
    EXPECT_EQ(info->GetFile(), "name.bin");
    // Members that have no meaning for a virtual register still answer through the shared base,
    // with an empty attribute and address 0. An address of 0 is thus no sign of a physical
    // register; IsPhysical tells them apart.
    EXPECT_EQ(info->GetRegisterAttribute(), "");
    EXPECT_EQ(info->GetAddress(), 0);
    const auto parts = name->GetComposition().GetConcatenations();
    ASSERT_EQ(parts->size(), 2);
    EXPECT_EQ(parts->at(1)->GetRegister(), "HR_TYPE");

    // These groups hold register identifiers, not registers. A name such as HR_ID may stand here
    // without being in the register list checked above.
    const DeviceRegisters registers = m_device.GetDeviceRegisters();
    EXPECT_EQ(registers.GetIdentificationRegisters().GetDeviceIdentifierRegister(), "HR_ID");
    EXPECT_EQ(registers.GetIdentificationRegisters().GetFirmwareVersionRegister(), "HR_FW");
    EXPECT_EQ(registers.GetCommunicationRegisters().GetAddress(), "HR_ADDR");
    const ProtectionRegisters protection = registers.GetProtectionRegisters();
    EXPECT_EQ(protection.GetAutentication(), "HR_AUTH");
    EXPECT_EQ(protection.GetPersonalization(), "HR_PERS");
    EXPECT_TRUE(protection.GetValidatePassword());
    EXPECT_EQ(protection.GetMinimumCharacters(), 8);
    EXPECT_EQ(protection.GetMaximumCharacters(), 12);
    EXPECT_EQ(registers.GetOpenSessionRegisters().GetUniqueIdentifier(), "HR_OPEN");
    EXPECT_EQ(registers.GetCloseConfig(), "HR_CLOSE");

    const auto arrays = m_device.GetRegisterBlockArrays().GetBlockArrays();
    ASSERT_EQ(arrays->size(), 1);
    EXPECT_EQ(arrays->at(0)->GetGenericName(), "Channels");
    EXPECT_EQ(arrays->at(0)->GetQuantity(), 2);
    // The array keeps its single template; the copies made from it are in the device's register
    // list.
    EXPECT_EQ(arrays->at(0)->GetRegisters().GetRegisters()->size(), 1);
}

TEST_F(CompleteDescriptionTest, CommunicationAndAfterReadRules)
{
    const Communication communication = m_device.GetCommunication();
    ASSERT_EQ(communication.GetSupportedConfiguration()->size(), 1);
    const auto serial = communication.GetSupportedConfiguration()->at(0);
    ASSERT_EQ(serial->GetBaudRates()->size(), 2);
    // The lists hold pointers to the numbers, hence the second dereference.
    EXPECT_EQ(*serial->GetBaudRates()->at(1), 19200);
    // Copies the values out of their pointers, because comparing the lists directly would compare
    // addresses. Order and repeats are kept: 1 appears twice.
    QList<int32_t> parities;
    for (const auto& parity : *serial->GetParities()) {
        parities.append(*parity);
    }
    EXPECT_EQ(parities, QList<int32_t>({2, 1, 0, 1}));
    EXPECT_EQ(serial->GetStopBits()->size(), 2);

    ASSERT_EQ(communication.GetSupportedProtocols()->size(), 1);
    const auto modbus =
        std::dynamic_pointer_cast<ModbusRTUParameters>(communication.GetSupportedProtocols()->at(0));
    ASSERT_TRUE(modbus);
    EXPECT_EQ(modbus->GetDefaultReadCommand(), 3);
    EXPECT_EQ(modbus->GetDefaultWriteCommand(), 6);
    EXPECT_EQ(modbus->GetDefaultMultipleWriteCommand(), 16);
    EXPECT_TRUE(modbus->GetAllowsMultipleRead());
    EXPECT_FALSE(modbus->GetAllowsMultipleWrite());
    ASSERT_EQ(communication.GetSupportedCommands()->size(), 4);
    // The function code is kept as the file gives it, though it is not one of the read and write
    // commands checked above.
    EXPECT_EQ(communication.GetSupportedCommands()->at(3)->GetFunctionCode(), 70);

    const auto afterRead = m_device.GetAfterReadRule().GetSetValueList();
    ASSERT_EQ(afterRead->size(), 2);
    EXPECT_EQ(Printed(afterRead->at(0)), "VR_NAME=HR_SERIAL");
    // The list mixes plain assignments with conditionals, in file order, so an entry's type must
    // be tested before use.
    EXPECT_TRUE(std::dynamic_pointer_cast<SwitchConditional>(afterRead->at(1)));
}

// Every fault the format names leaves the file out; the error says where.
class RejectedDescriptionTest : public ::testing::TestWithParam<const char*>
{
};

// Any code other than kReadOk passes, as the faults do not all have to end in the same one. The
// error text must be filled in each case.
TEST_P(RejectedDescriptionTest, IsLeftOutWithAReason)
{
    Device device;
    QString error;
    EXPECT_NE(ReadKdd(QString::fromLatin1(GetParam()) + ".kdd", device, &error),
              CDeviceDescriptionController::kReadOk);
    EXPECT_FALSE(error.isEmpty());
    // Nothing partial: the device keeps its defaults.
    EXPECT_TRUE(device.GetAbout().GetProductName().isEmpty());
    EXPECT_TRUE(device.GetDeviceRegisters().GetRegisters()->isEmpty());
}

// Each entry is a fixture name without its extension, which the test adds. The names also become
// test names, so they must still differ once the dashes are gone.
const char* const kRejected[] = {
    "reject-no-version",
    "reject-version-not-integer",
    "reject-no-device-identifier",
    "reject-version-not-integer-in-identification",
    "reject-no-firmware-version",
    "reject-empty-hardware-version",
    "reject-special-version-word",
    "reject-no-protection",
    "reject-empty-default-password",
    "reject-rows-not-integer",
    "reject-read-block-without-start",
    "reject-read-block-bad-tunel",
    "reject-text-holds-elements",
    "reject-min-characters-letter",
    "reject-empty-concatenation-item",
    "reject-empty-expression",
    "reject-empty-signed-expression",
    "reject-conditional-without-child",
    "reject-if-without-condition",
    "reject-switch-without-selector",
    "reject-case-empty-value",
    "reject-external-dependency-without-child",
    "reject-empty-type-dependency",
    "reject-enumeration-if-without-condition",
    "reject-block-quantity-empty",
    "reject-block-size-not-integer",
    "reject-no-communication",
    "reject-no-allows-multiple-write",
    "reject-multiple-write-command-word",
    "reject-empty-baud-rate",
    "reject-empty-parity",
    "reject-supported-command-word",
    "reject-input-function-empty-register",
    "reject-input-function-bad-range",
    "reject-root-interface",
    "reject-not-well-formed",
};

INSTANTIATE_TEST_SUITE_P(Fixtures, RejectedDescriptionTest, ::testing::ValuesIn(kRejected),
                         [](const auto& row) {
                             // gtest allows just letters, digits and underscores in a test name,
                             // so the dashes are taken out: reject-no-version becomes
                             // rejectnoversion.
                             std::string name = row.param;
                             std::erase(name, '-');
                             return name;
                         });

// Shows what a reader fills in for absent parts. Lists come back empty instead of null, and the
// tag name is a single space, not an empty string.
TEST(DeviceDescriptionV7ParserTest, MinimalDescriptionLoads)
{
    Device device;
    QString error;
    ASSERT_EQ(ReadKdd("minimal.kdd", device, &error), CDeviceDescriptionController::kReadOk)
        << error.toStdString();
    const DeviceIdentification id = device.GetIdentification();
    EXPECT_EQ(id.GetHardwareVersion(), 12); // absent: the firmware version
    EXPECT_EQ(id.GetSpecialFontName(), "LiquidCrystalKarvo");
    EXPECT_EQ(id.GetModuleType(), 2);
    EXPECT_EQ(id.GetUrlId(), 0);
    EXPECT_EQ(device.GetAbout().GetTagName(), " ");
    EXPECT_FALSE(device.GetAbout().GetSpecialVersion());
    EXPECT_FALSE(device.HasRack());
    EXPECT_EQ(device.GetModuleChannels().GetCount(), 0);
    EXPECT_TRUE(device.GetLocalModules().GetModules()->isEmpty());
    EXPECT_TRUE(device.GetAfterReadRule().GetSetValueList()->isEmpty());
    // Physical registers exist, ConfigurationRegisters is absent.
    const ProtectionRegisters protection = device.GetDeviceRegisters().GetProtectionRegisters();
    // With physical registers present, the protection limits default to 1 and 1. Without them the
    // group is not filled at all and the minimum stays 0, as the last test shows.
    EXPECT_FALSE(protection.GetValidatePassword());
    EXPECT_EQ(protection.GetMinimumCharacters(), 1);
    EXPECT_EQ(protection.GetMaximumCharacters(), 1);
}

// One small change to an otherwise valid description. The identification text goes inside the
// identification block, extra goes elsewhere in the document, and the last two members are what
// the device must hold afterwards, even when the read is refused.
struct TDeviceLevelCase
{
    const char* name;
    const char* identification;
    const char* extra;
    int expected;
    uint16_t hardware;
    const char* font;
};

void PrintTo(const TDeviceLevelCase& row, std::ostream* os) { *os << row.name; }

// Leaves HardwareVersion out, so rows that do not set it fall back to firmware version 12. A row
// can add the element without giving it twice.
const char* const kIdentity =
    "<DeviceIdentifier>1</DeviceIdentifier><Version>1</Version><FirmwareVersion>12</FirmwareVersion>";

// A dollar sign marks hexadecimal: $1F is 1 * 16 + 15 = 31. An empty font element gives an empty
// name, while an absent one gives the default. The rack of 5 * 2 = 10 slots is dropped without
// refusing the file. The refused row expects hardware 0, the value of an untouched Device,
// although firmware 12 was given.
const TDeviceLevelCase kDeviceLevelCases[] = {
    {"EmptyFont", "<SpecialFontName/>", "", DeviceDescriptionV7Parser::kReadOk, 12, ""},
    {"HexIdentifier", "<HardwareVersion>$1F</HardwareVersion>", "", DeviceDescriptionV7Parser::kReadOk, 31,
     "LiquidCrystalKarvo"},
    {"UnknownElementIgnored", "", "<Unused><Deep>x</Deep></Unused>", DeviceDescriptionV7Parser::kReadOk, 12,
     "LiquidCrystalKarvo"},
    {"RackTooLarge", "", "<RackDimensions><Rows>5</Rows><Columns>2</Columns></RackDimensions>",
     DeviceDescriptionV7Parser::kReadOk, 12, "LiquidCrystalKarvo"},
    {"NonIntegerUrlId", "<UrlId>five</UrlId>", "", DeviceDescriptionV7Parser::kReadRejected, 0,
     "LiquidCrystalKarvo"},
};

class DeviceLevelTest : public ::testing::TestWithParam<TDeviceLevelCase>
{
};

TEST_P(DeviceLevelTest, ReadsIdentification)
{
    Device device;
    QString error;
    const QString identification =
        QString::fromLatin1(kIdentity) + QString::fromLatin1(GetParam().identification);
    // The ASSERT compares with the row's own code, so a refused row goes on to the checks below
    // and proves that nothing was taken over.
    ASSERT_EQ(ReadXml(Wrap(Physical("HR_A"), QString::fromLatin1(GetParam().extra), identification), device,
                      &error),
              GetParam().expected)
        << error.toStdString();
    EXPECT_EQ(device.GetIdentification().GetHardwareVersion(), GetParam().hardware);
    EXPECT_EQ(device.GetIdentification().GetSpecialFontName(), QString::fromLatin1(GetParam().font));
    // Holds for each row: either no rack is given or its dimensions are not accepted.
    EXPECT_FALSE(device.HasRack());
}

INSTANTIATE_TEST_SUITE_P(Cases, DeviceLevelTest, ::testing::ValuesIn(kDeviceLevelCases),
                         [](const auto& row) { return std::string(row.param.name); });

// A list with a single channel counts as no channels: the count is 0 and there are no types,
// whereas two channels in the complete file give 2. The last local module is empty, so the channel
// of the module before it is lost too. Empty list elements are accepted and give empty lists.
TEST(DeviceDescriptionV7ParserTest, SingleChannelAndLastLocalModuleWithoutChannels)
{
    Device device;
    const QString extra =
        "<Channels><C><ChannelType>1</ChannelType></C></Channels>"
        "<LocalModules><M><Channels><C><ExpandedName>A</ExpandedName></C></Channels></M><M/>"
        "</LocalModules><CompatibleModules/><RegisterFields/>";
    ASSERT_EQ(ReadXml(Wrap(Physical("HR_A"), extra), device), DeviceDescriptionV7Parser::kReadOk);
    EXPECT_EQ(device.GetModuleChannels().GetCount(), 0);
    EXPECT_TRUE(device.GetModuleChannels().GetChannelTypes()->isEmpty());
    EXPECT_TRUE(device.GetLocalModules().GetModules()->isEmpty());
    EXPECT_TRUE(device.GetCompatibleModules()->isEmpty());
    EXPECT_TRUE(device.GetRegisterFields().GetFields()->isEmpty());
}

// Reads the same content twice, once with Protection moved behind everything else. A reader that
// relied on sequence would lose the password or the registers.
TEST(DeviceDescriptionV7ParserTest, ElementOrderDoesNotMatter)
{
    Device inOrder;
    Device reordered;
    const QByteArray xml = Wrap(Physical("HR_A"));
    QByteArray swapped = xml;
    // Move Protection to the end of the root.
    const QByteArray protection = "<Protection><DefaultPassword>1234</DefaultPassword></Protection>";
    // The text must match what Wrap writes byte for byte. If it did not, nothing would be removed
    // here and the next step would add a second Protection.
    swapped.replace(protection, "");
    // replace() acts on each match, but the closing bracket limits it to the root's end tag;
    // </DeviceIdentifier> does not match.
    swapped.replace("</Device>", protection + "</Device>");
    ASSERT_EQ(ReadXml(xml, inOrder), DeviceDescriptionV7Parser::kReadOk);
    ASSERT_EQ(ReadXml(swapped, reordered), DeviceDescriptionV7Parser::kReadOk);
    EXPECT_EQ(reordered.GetDefaultPassword(), inOrder.GetDefaultPassword());
    EXPECT_EQ(RegisterIds(reordered), RegisterIds(inOrder));
}

// The document does hold a virtual register and a configuration block, yet without a
// PhysicalRegisters element both are passed over and the file still loads. CloseConfig is empty
// despite HR_C, and ValidatePassword is false despite true in the file.
TEST(DeviceDescriptionV7ParserTest, NoPhysicalRegistersMeansNoRegistersAtAll)
{
    Device device;
    const QString registers =
        "<VirtualRegisters><R><VirtualInformation><UniqueIdentifier>VR_A</UniqueIdentifier>"
        "</VirtualInformation></R></VirtualRegisters><ConfigurationRegisters><CloseConfig>HR_C"
        "</CloseConfig><ProtectionRegisters><ValidatePassword>true</ValidatePassword>"
        "</ProtectionRegisters></ConfigurationRegisters>";
    ASSERT_EQ(ReadXml(Wrap(registers), device), DeviceDescriptionV7Parser::kReadOk);
    const DeviceRegisters read = device.GetDeviceRegisters();
    EXPECT_TRUE(read.GetRegisters()->isEmpty());
    EXPECT_EQ(read.GetCloseConfig(), "");
    EXPECT_FALSE(read.GetProtectionRegisters().GetValidatePassword());
    // 0 is the value of a group that was never read; a group read without limits would give 1.
    EXPECT_EQ(read.GetProtectionRegisters().GetMinimumCharacters(), 0);
}
} // namespace
