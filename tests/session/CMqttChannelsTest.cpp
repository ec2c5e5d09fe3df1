// MQTT channels: the register codecs, addresses and tag keys as tables, and the channel table's
// operations on the value cache of the shipped MQTT gateway.
#include "session/CMqttChannels.h"

#include <gtest/gtest.h>

#include "DescriptionDevice.h"
#include "model/CRegisterValueCache.h"
#include "model/Register.h"
#include "model/RegisterInformation.h"
#include "model/readers/CDescriptionsController.h"
#include "model/readers/CDeviceDescriptionController.h"
#include "services/CConfigurationController.h"
#include "services/MemoryPasswordStore.h"

namespace RL = CRegistersLogicController;

namespace {
/// Every register of the current device holds its default value, as after reading a fresh device.
inline void FillDefaults()
{
    // The named copy keeps the register list alive during the loop; a temporary inside the range
    // expression could be destroyed before the first pass.
    const Device device = CConfigurationController::GetCurrentDevice();
    for (const auto& reg : std::as_const(*device.GetDeviceRegisters().GetRegisters())) {
        // Tells a default of 0 from a text that is no integer. Registers of the second kind are
        // skipped and keep whatever the cache had for them.
        bool ok = false;
        const qint64 value = reg->GetInformation()->GetDefaultValue().toLongLong(&ok);
        if (ok) {
            CRegistersLogicController::SetValue(reg->GetInformation()->GetUniqueIdentifier(), value);
        }
    }
}
} // namespace

namespace {
// The register holds the sending type plus one in the high byte and the source in the low byte.
// The slow type 1 with source 2 gives 2 * 256 + 2 = 514.
struct TControlCase
{
    const char* name;
    int sendingType;
    int source;
    int64_t value;
};

// Names the row in test output; the default would dump the raw bytes.
void PrintTo(const TControlCase& row, std::ostream* os) { *os << row.name; }
// Source 255 is the largest that fits the low byte: 2 * 256 + 255 = 767, with nothing carried into
// the type.
const TControlCase kControlCases[] = {
    {"FastFirstSource", 0, 0, 256},
    {"SlowThirdSource", 1, 2, 514},
    {"FastSecondSource", 0, 1, 257},
    {"SlowHighSource", 1, 255, 767},
};
class CMqttControlTest : public ::testing::TestWithParam<TControlCase> {};

// Here the high byte holds the decimals, with no offset, and the low byte the format. Format 4
// with one decimal gives 1 * 256 + 4 = 260.
struct TFormatCase
{
    const char* name;
    int outputFormat;
    int decimals;
    int64_t value;
};

// Names the row in test output; the default would dump the raw bytes.
void PrintTo(const TFormatCase& row, std::ostream* os) { *os << row.name; }
const TFormatCase kFormatCases[] = {
    {"FloatTwoDecimals", 2, 2, 514},
    {"Int16", 0, 0, 0},
    {"HexOneDecimal", 4, 1, 260},
    {"FloatThreeDecimals", 2, 3, 770},
};
class CMqttFormatTest : public ::testing::TestWithParam<TFormatCase> {};

struct TAddressCase
{
    const char* name;
    const char* text;
    int address; // -1: refused
};

// Names the row in test output; the default would dump the raw bytes.
void PrintTo(const TAddressCase& row, std::ostream* os) { *os << row.name; }
// The limit is on the value as well as on the form: 99999 has five digits like 65535 but is still
// too large. Leading zeros do not switch to octal, so "00042" is 42.
const TAddressCase kAddressCases[] = {
    {"Zero", "0", 0},           {"Highest", "65535", 65535}, {"AboveSixteenBits", "65536", -1},
    {"FiveNines", "99999", -1}, {"Empty", "", -1},           {"Letter", "12a", -1},
    {"Minus", "-1", -1},        {"SixDigits", "100000", -1}, {"LeadingZeros", "00042", 42},
};
class CMqttAddressTest : public ::testing::TestWithParam<TAddressCase> {};
} // namespace

TEST_P(CMqttControlTest, EncodesAndDecodesTheControlRegister)
{
    const TControlCase& row = GetParam();
    EXPECT_EQ(CMqttChannels::EncodeControl(row.sendingType, row.source), row.value);
    // Starting at -1, which no row expects, shows up a decoder that leaves an output unwritten.
    int sendingType = -1;
    int source = -1;
    CMqttChannels::DecodeControl(row.value, sendingType, source);
    EXPECT_EQ(sendingType, row.sendingType);
    EXPECT_EQ(source, row.source);
}
INSTANTIATE_TEST_SUITE_P(Codec, CMqttControlTest, ::testing::ValuesIn(kControlCases),
                         [](const auto& row) { return std::string(row.param.name); });

// EncodeControl adds one to the type, so the rows never give a high byte of 0. A register that
// holds 0, with no type stored, must still decode to a valid type, and that is 1, slow.
TEST(CMqttChannelsTest, AControlValueWithoutTypeReadsAsSlow)
{
    int sendingType = -1;
    int source = -1;
    CMqttChannels::DecodeControl(0, sendingType, source);
    EXPECT_EQ(sendingType, 1);
    EXPECT_EQ(source, 0);
}

TEST_P(CMqttFormatTest, EncodesAndDecodesTheOutputFormatRegister)
{
    const TFormatCase& row = GetParam();
    EXPECT_EQ(CMqttChannels::EncodeOutputFormat(row.outputFormat, row.decimals), row.value);
    int outputFormat = -1;
    int decimals = -1;
    CMqttChannels::DecodeOutputFormat(row.value, outputFormat, decimals);
    EXPECT_EQ(outputFormat, row.outputFormat);
    EXPECT_EQ(decimals, row.decimals);
}
INSTANTIATE_TEST_SUITE_P(Codec, CMqttFormatTest, ::testing::ValuesIn(kFormatCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_P(CMqttAddressTest, TakesSixteenBitAddressesOnly)
{
    const TAddressCase& row = GetParam();
    const std::optional<int> address = CMqttChannels::ParseAddress(QString::fromLatin1(row.text));
    EXPECT_EQ(address.value_or(-1), row.address);
}
INSTANTIATE_TEST_SUITE_P(Addresses, CMqttAddressTest, ::testing::ValuesIn(kAddressCases),
                         [](const auto& row) { return std::string(row.param.name); });

// An accepted key comes back unchanged and a refused one as character 7. The accepted set is
// lower-case letters, digits, underscore and hyphen, plus the control characters 3, 22 and 8.
TEST(CMqttChannelsTest, FiltersTagKeys)
{
    for (const char16_t key : {u'a', u'z', u'0', u'9', u'_', u'-', char16_t(3), char16_t(22), char16_t(8)}) {
        EXPECT_EQ(CMqttChannels::FilterTagKey(QChar(key)), QChar(key)) << int(key);
    }
    // Among the refused keys, '/' separates levels in an MQTT topic and '+' and '#' are its
    // wildcards. The key is printed as a number on failure because some of these characters are
    // hard to read in the output.
    for (const char16_t key : {u'A', u'Z', u' ', u'.', u'/', u'#', u'+', u'\u00e9'}) {
        EXPECT_EQ(CMqttChannels::FilterTagKey(QChar(key)), QChar(7)) << int(key);
    }
}

TEST(CMqttChannelsTest, NamesRegistersByChannelAndModule)
{
    EXPECT_EQ(CMqttChannels::ChannelRegister(QStringLiteral("HR_MQTT_CTRL"), 12, 3),
              QStringLiteral("HR_MQTT_CTRL_12_EXT_MOD_3"));
    EXPECT_EQ(CMqttChannels::OutputFormatName(3), QStringLiteral("String"));
    // 9 is no known format, and its name falls back to that of format 0.
    EXPECT_EQ(CMqttChannels::OutputFormatName(9), QStringLiteral("Int16"));
}

namespace {
/// The shipped MQTT gateway as the current device with an empty cache; its channel screen's properties.
class CMqttChannelTableTest : public ::testing::Test
{
protected:
    // The order counts: the readers are installed before the description is loaded, the device
    // becomes current before the cache is cleared, and the defaults are filled in last, since
    // FillDefaults asks for the current device and clearing afterwards would remove them.
    void SetUp() override
    {
        CConfigurationController::ResetState();
        CConfigurationController::SetPasswordStore(std::make_shared<MemoryPasswordStore>());
        DescriptionDevice::InstallProgramReaders();
        Device device;
        QString error;
        ASSERT_TRUE(DescriptionDevice::LoadDescription(QStringLiteral(ORVALIS_SHIPPED_DESCRIPTORS "/KG100.kdd"),
                                                       device, &error))
            << error.toStdString();
        // The folder is a static setting, so it is changed only around building the catalogue and
        // reset straight after.
        CDeviceDescriptionController::SetDescriptorsFolder(QStringLiteral(ORVALIS_SHIPPED_DESCRIPTORS));
        CDescriptionsController::BuildCatalogue();
        CDeviceDescriptionController::SetDescriptorsFolder(QString());
        ASSERT_EQ(CConfigurationController::SetCurrentDevice(device), CConfigurationController::kConfigOk);
        RL::ClearValues();
        FillDefaults();
        const auto categories = CDescriptionsController::GetInterfaceStructure(device).GetCategories();
        ASSERT_TRUE(categories);
        for (const auto& category : std::as_const(*categories)) {
            for (const auto& screen : std::as_const(*category->GetScreens())) {
                if (screen->GetCustomProperties().GetCustomScreenType() == QLatin1String("MQTTCHANNELS")) {
                    properties = screen->GetCustomProperties();
                }
            }
        }
        // Also proves that the loop found the MQTTCHANNELS screen; without it the tests would run
        // on default-constructed properties.
        ASSERT_EQ(properties.GetMaxNumChannels(), 16);
    }

    static MQTT_Channel Channel(const char* tag, int source, int address, int sendingType, int format,
                                int decimals)
    {
        MQTT_Channel channel;
        channel.Tag = QString::fromLatin1(tag);
        channel.Source = source;
        channel.Register = address;
        channel.SendingType = sendingType;
        channel.OutputFormat = format;
        channel.Decimals = decimals;
        return channel;
    }

    // The channel here counts from 1, as in the register names, while ReadChannel and WriteChannel
    // take an index from 0. Index 1 is therefore channel 2. The module is fixed at 0.
    int64_t Value(const char* base, int channel) const
    {
        return RL::GetValue(CMqttChannels::ChannelRegister(QString::fromLatin1(base), channel, 0));
    }

    CustomProperties properties;
};
} // namespace

TEST_F(CMqttChannelTableTest, DeletingTheSecondOfThreeMovesTheThirdAndStoresTheCount)
{
    CMqttChannels::WriteChannel(properties, 0, 0, Channel("alpha", 0, 100, 0, 0, 1));
    CMqttChannels::WriteChannel(properties, 0, 1, Channel("beta", 1, 200, 1, 2, 2));
    CMqttChannels::WriteChannel(properties, 0, 2, Channel("gamma", 1, 300, 0, 2, 3));
    // The count has its own register and is stored explicitly, separately from the channels
    // written above.
    CMqttChannels::StoreCount(properties, 0, 3);
    ASSERT_EQ(CMqttChannels::CountChannels(properties, 0), 3);

    // Removes index 1 of 3: the channel at index 2 moves up into its place and the last place is
    // emptied.
    CMqttChannels::DeleteChannel(properties, 0, 1, 3);

    EXPECT_EQ(RL::GetValue(CMqttChannels::CountRegister(properties, 0)), 2);
    EXPECT_EQ(CMqttChannels::CountChannels(properties, 0), 2);
    const MQTT_Channel first = CMqttChannels::ReadChannel(properties, 0, 0);
    const MQTT_Channel second = CMqttChannels::ReadChannel(properties, 0, 1);
    EXPECT_EQ(first.Tag, QStringLiteral("alpha"));
    EXPECT_EQ(second.Tag, QStringLiteral("gamma"));
    EXPECT_EQ(second.Register, 300);
    // Gamma's values must have moved along with its tag: type 0 and source 1 give 1 * 256 + 1 =
    // 257, and three decimals with format 2 give 3 * 256 + 2 = 770. Beta's would have been 513 and
    // 514.
    EXPECT_EQ(Value("HR_MQTT_CTRL", 2), 257);
    EXPECT_EQ(Value("HR_MQTT_FMT_OUT", 2), 770);
    EXPECT_EQ(second.Decimals, 3);
    // The vacated last place must lose its tag, or CountChannels would still find three, and its
    // number registers go to 0.
    EXPECT_TRUE(CMqttChannels::ReadChannel(properties, 0, 2).Tag.isEmpty());
    for (const char* base : {"HR_MQTT_CTRL", "HR_MQTT_SRC", "HR_MQTT_FMT_IN", "HR_MQTT_FMT_OUT"}) {
        EXPECT_EQ(Value(base, 3), 0) << base;
    }
}

// Counting goes by the tags and stops at the first empty one: index 2 has none, so "d" at index 3
// is not reached and the result is 2.
TEST_F(CMqttChannelTableTest, CountsTheUnbrokenRunOfTags)
{
    CMqttChannels::WriteChannel(properties, 0, 0, Channel("a", 0, 1, 0, 0, 1));
    CMqttChannels::WriteChannel(properties, 0, 1, Channel("b", 0, 2, 0, 0, 1));
    CMqttChannels::WriteChannel(properties, 0, 3, Channel("d", 0, 4, 0, 0, 1));
    EXPECT_EQ(CMqttChannels::CountChannels(properties, 0), 2);
    // Deletes the last channel of the run, so nothing moves up. StoreCount is not called in this
    // test, so the 1 read from the count register was written by DeleteChannel itself.
    CMqttChannels::DeleteChannel(properties, 0, 1, 2);
    EXPECT_EQ(CMqttChannels::CountChannels(properties, 0), 1);
    EXPECT_EQ(RL::GetValue(CMqttChannels::CountRegister(properties, 0)), 1);
}
