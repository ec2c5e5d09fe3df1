/*
 * Feeds interface XML to the reader, from fixture files or built in place, and checks the
 * structure it fills along with the notes it leaves. Two grades of trouble run through the tests:
 * a named element that is absent or empty still gives kReadOk, with its name in the messages when
 * version 2 asks for it, while an empty item in a list of names gives kReadRejected and an error
 * text. Tests assert the result code before they look into the structure, since the later lookups
 * index lists without a check. Inputs that differ only in their text are tables of rows, run
 * through parameterized tests.
 */
#include "model/readers/XmlInterfaceParser.h"

#include <gtest/gtest.h>

#include "XmlInterfaceTestHelpers.h"

using InterfaceTest::Ids;
using InterfaceTest::Missing;
using InterfaceTest::Read;
using InterfaceTest::ReadBytes;
using InterfaceTest::ReadFixture;
using XmlInterfaceParser::kReadOk;
using XmlInterfaceParser::kReadRejected;

namespace {
// Builds a body with one category holding one screen. The first argument lands inside
// ScreenInformation, ahead of its texts, and the second after it, as a sibling where Registers or
// CustomProperties belong. The descriptions, names and identifiers are filled in so that version 2
// has no missing texts of its own to report, and a test can compare the whole message list. Both
// markers are replaced in one pass, so a percent sign in the first argument is not expanded again.
QString Screen(const QString& information, const QString& rest = {})
{
    return QStringLiteral(
               "<Categories><C><CategoryInformation><Description>d</Description>"
               "<ExpandedName>e</ExpandedName><UniqueIdentifier>u</UniqueIdentifier>"
               "</CategoryInformation><Screens><S><ScreenInformation>%1<Description>sd</Description>"
               "<ExpandedName>se</ExpandedName><UniqueIdentifier>su</UniqueIdentifier>"
               "</ScreenInformation>%2</S></Screens></C></Categories>")
        .arg(information, rest);
}

// Needs at least one category with at least one screen, because at() does no recovery on an empty
// list. Call it only after the result code was asserted.
std::shared_ptr<InterfaceScreen> FirstScreen(const InterfaceStructure& structure)
{
    return structure.GetCategories()->at(0)->GetScreens()->at(0);
}
} // namespace

TEST(XmlInterfaceParserTest, ReadsVersionOneFixtureAndIgnoresVersionTwoElements)
{
    const auto read = ReadFixture(QStringLiteral("complete-v1.kid"), 1);
    // ASSERT rather than EXPECT, so a failed read stops here with the reader's error text instead
    // of going on to index empty lists.
    ASSERT_EQ(read.code, kReadOk) << read.notes.error.toStdString();
    EXPECT_TRUE(read.notes.messages.isEmpty());

    const InterfaceIdentification identification = read.structure.GetIdentification();
    // This is the version number written in the identification, 4 here, and has nothing to do with
    // the format version 1 passed to the read.
    EXPECT_EQ(identification.GetVersion(), 4);
    const DeviceIdentification device = identification.GetDeviceIdentification();
    EXPECT_EQ(device.GetDeviceIdentifier(), 310);
    EXPECT_EQ(device.GetVersion(), 1);
    EXPECT_EQ(device.GetHardwareVersion(), 3);
    EXPECT_EQ(device.GetFirmwareVersion(), 105);
    EXPECT_EQ(device.GetUrlId(), 0);
    EXPECT_EQ(device.GetSpecialFontName(), QStringLiteral("LiquidCrystalKarvo"));

    const auto categories = read.structure.GetCategories();
    ASSERT_EQ(categories->size(), 2);
    const CategoryInformation inputs = categories->at(0)->GetCategoryInformation();
    EXPECT_EQ(inputs.GetUniqueIdentifier(), QStringLiteral("CAT_INPUTS"));
    EXPECT_EQ(inputs.GetExpandedName(), QStringLiteral("Inputs"));
    EXPECT_EQ(inputs.GetDescription(), QStringLiteral("Input configuration"));
    const auto screen = categories->at(0)->GetScreens()->at(0);
    const ScreenInformation information = screen->GetScreenInformation();
    EXPECT_EQ(information.GetUniqueIdentifier(), QStringLiteral("SCR_INPUT1"));
    EXPECT_EQ(information.GetExpandedName(), QStringLiteral("Input 1"));
    EXPECT_EQ(information.GetDescription(), QStringLiteral("Analog input 1"));
    // Version 1 has no flags and no custom pages, whatever the file holds.
    EXPECT_FALSE(information.GetHideMnemonic());
    EXPECT_FALSE(information.GetAfterModules());
    EXPECT_TRUE(screen->GetCustomProperties().GetCustomScreenType().isEmpty());
    // Register names come back in file order, so the comparison is of the sequence and not just of
    // the set.
    EXPECT_EQ(Ids(screen->GetRegisters()), QStringList({"HR_CH0_TYPE", "HR_CH0_DPPO", "HR_CH0_LOW"}));
    EXPECT_EQ(categories->at(1)->GetScreens()->size(), 2);
    // A screen without registers still hands out a list object, which is empty, so callers can ask
    // it without a null check.
    EXPECT_TRUE(categories->at(1)->GetScreens()->at(1)->GetRegisters()->isEmpty());

    // The order is a list of its own and does not rearrange the categories: CAT_ALARMS comes first
    // here, while the first category above is CAT_INPUTS.
    ASSERT_EQ(read.structure.GetOrder()->size(), 2);
    EXPECT_EQ(read.structure.GetOrder()->at(0)->GetUniqueIdentifier(), QStringLiteral("CAT_ALARMS"));
    // The parts a version 1 read leaves alone must hold usable defaults: the refresh interval its
    // constant, and the lists empty but present.
    EXPECT_EQ(read.structure.GetMonitoring().GetRefreshInterval(),
              MonitoringScreen::kDefaultRefreshIntervalMs);
    EXPECT_TRUE(read.structure.GetMonitoring().GetChartUnits()->isEmpty());
    EXPECT_TRUE(read.structure.GetPAS()->isEmpty());
    EXPECT_TRUE(read.structure.GetRAS().GetPrograms()->isEmpty());
    EXPECT_EQ(read.structure.GetViewMode().GetViewModeDefault(), 2);
}

TEST(XmlInterfaceParserTest, ReadsVersionTwoPagesWithCustomProperties)
{
    const auto read = ReadFixture(QStringLiteral("complete-v2.kid"), 2);
    ASSERT_EQ(read.code, kReadOk) << read.notes.error.toStdString();
    // Messages and warnings are separate lists, and a complete file must leave both empty. They
    // are printed joined, so a failure names the entries that were not expected.
    EXPECT_TRUE(read.notes.messages.isEmpty()) << read.notes.messages.join(", ").toStdString();
    EXPECT_TRUE(read.notes.warnings.isEmpty()) << read.notes.warnings.join(", ").toStdString();
    EXPECT_EQ(read.structure.GetIdentification().GetVersion(), 7);
    EXPECT_EQ(read.structure.GetIdentification().GetDeviceIdentification().GetDeviceIdentifier(), 1500);

    const auto input = FirstScreen(read.structure);
    const ScreenInformation information = input->GetScreenInformation();
    EXPECT_TRUE(information.GetAfterModules());
    EXPECT_TRUE(information.GetHideMnemonic());
    EXPECT_EQ(information.GetRegDisplayable(), QStringLiteral("HR_IN_ENABLE"));
    // CustomInfo is a list of register names inside the screen information, kept apart from the
    // registers of the screen itself, which are checked below.
    EXPECT_EQ(Ids(information.GetCustomInfo()), QStringList({"HR_IN_STATUS", "HR_IN_VALUE"}));
    EXPECT_EQ(information.GetProtected(), QStringLiteral("HR_LOCK = 1"));
    EXPECT_FALSE(information.GetModuleScreen());
    EXPECT_EQ(information.GetModuleNumber(), 0);
    EXPECT_EQ(Ids(input->GetRegisters()),
              QStringList({"HR_IN_TYPE", "HR_IN_DPPO", "HR_IN_LOW", "HR_IN_HIGH"}));

    // The custom page sits in the second category, so this also shows that properties are read for
    // screens beyond the first one.
    const CustomProperties mqtt =
        read.structure.GetCategories()->at(1)->GetScreens()->at(0)->GetCustomProperties();
    EXPECT_EQ(mqtt.GetCustomScreenType(), QStringLiteral("MQTTCHANNELS"));
    EXPECT_EQ(mqtt.GetMaxNumChannels(), 16);
    EXPECT_TRUE(mqtt.GetBottomActionButton());
    EXPECT_TRUE(mqtt.GetDeleteButton());
    EXPECT_FALSE(mqtt.GetWritingInfo());
    EXPECT_EQ(mqtt.GetNumChannels(), QStringLiteral("HR_MQTT_NUM_CH"));
    EXPECT_EQ(mqtt.GetMQTTVarTags(), QStringLiteral("HR_MQTT_TAG"));
    EXPECT_EQ(mqtt.GetMQTTVarCtrl(), QStringLiteral("HR_MQTT_CTRL"));
    EXPECT_EQ(mqtt.GetMQTTVarScr(), QStringLiteral("HR_MQTT_SRC"));
    EXPECT_EQ(mqtt.GetMQTTVarFormatIn(), QStringLiteral("HR_MQTT_FIN"));
    EXPECT_EQ(mqtt.GetMQTTVarFormatOut(), QStringLiteral("HR_MQTT_FOUT"));
    EXPECT_TRUE(mqtt.GetMQTTVarDppoOut());
    ASSERT_EQ(mqtt.GetSources()->size(), 2);
    // The second source is checked, not the first, to show that each tag stays with its own
    // registers.
    EXPECT_EQ(mqtt.GetSources()->at(1)->GetTag(), QStringLiteral("Set point"));
    EXPECT_EQ(Ids(mqtt.GetSources()->at(1)->GetRegisters()), QStringList({"HR_SP", "HR_SP_REMOTE"}));

    ASSERT_EQ(read.structure.GetOrder()->size(), 2);
    EXPECT_EQ(read.structure.GetOrder()->at(0)->GetUniqueIdentifier(), QStringLiteral("CAT_MQTT"));
}

// The same body goes through both versions. The description is empty either way and the
// neighbouring name is still read; only the message differs, so a gap in a version 1 file passes
// silently.
TEST(XmlInterfaceParserTest, MissingTextIsReportedInVersionTwoOnly)
{
    const QString body = QStringLiteral("<Categories><C><CategoryInformation><ExpandedName>e</ExpandedName>"
                                        "<UniqueIdentifier>u</UniqueIdentifier></CategoryInformation></C>"
                                        "</Categories>");
    for (const int version : {1, 2}) {
        const auto read = Read(body, version);
        ASSERT_EQ(read.code, kReadOk);
        const CategoryInformation category = read.structure.GetCategories()->at(0)->GetCategoryInformation();
        EXPECT_TRUE(category.GetDescription().isEmpty());
        EXPECT_EQ(category.GetExpandedName(), QStringLiteral("e"));
        // The version is streamed because both passes of the loop share this line, and a failure
        // would not otherwise tell which one it was.
        EXPECT_EQ(read.notes.messages, version == 2 ? Missing({"Description"}) : QStringList()) << version;
    }
}

// A bare root element is accepted: numbers fall back to 0 and lists are empty. The messages are
// compared as a sequence, so the version of the identification must be looked up before the device
// identifier, and the remaining device fields must add no message.
TEST(XmlInterfaceParserTest, VersionTwoWithoutIdentificationReportsVersionThenIdentifier)
{
    const auto read = ReadBytes("<Interface version=\"2\"/>", 2);
    ASSERT_EQ(read.code, kReadOk);
    EXPECT_EQ(read.notes.messages, Missing({"Version", "DeviceIdentifier"}));
    EXPECT_EQ(read.structure.GetIdentification().GetVersion(), 0);
    EXPECT_EQ(read.structure.GetIdentification().GetDeviceIdentification().GetDeviceIdentifier(), 0);
    EXPECT_TRUE(read.structure.GetCategories()->isEmpty());
}

namespace {
// One row for the flag test: the XML put into ScreenInformation and the two flag values expected
// from it. The name becomes part of the test name.
struct TFlagCase
{
    const char* name;
    const char* information;
    bool afterModules;
    bool hideMnemonic;
};

// GoogleTest finds this overload through the type's namespace and prints the row's name in
// failures; without it the raw bytes of the struct would be shown.
void PrintTo(const TFlagCase& row, std::ostream* os) { *os << row.name; }

// The two flags accept different words. HideMnemonic is set only by "true" in lower case and not
// by "1", AfterModules by "1" and not by "true". Each is tried with the other's word, so sharing
// one conversion between them would fail here.
const TFlagCase kFlagCases[] = {
    {"HideMnemonicLowerTrue", "<HideMnemonic>true</HideMnemonic>", false, true},
    {"HideMnemonicCapitalTrue", "<HideMnemonic>True</HideMnemonic>", false, false},
    {"HideMnemonicOne", "<HideMnemonic>1</HideMnemonic>", false, false},
    {"AfterModulesOne", "<AfterModules>1</AfterModules>", true, false},
    {"AfterModulesTrue", "<AfterModules>true</AfterModules>", false, false},
    {"Neither", "", false, false},
};

class XmlInterfaceScreenFlagTest : public ::testing::TestWithParam<TFlagCase>
{
};

// Both flags are checked for every row, so a text meant for one of them must also leave the other
// unset.
TEST_P(XmlInterfaceScreenFlagTest, TakesOnlyTheExactWord)
{
    const auto read = Read(Screen(QString::fromUtf8(GetParam().information)));
    ASSERT_EQ(read.code, kReadOk);
    const ScreenInformation information = FirstScreen(read.structure)->GetScreenInformation();
    EXPECT_EQ(information.GetAfterModules(), GetParam().afterModules);
    EXPECT_EQ(information.GetHideMnemonic(), GetParam().hideMnemonic);
}

// The generator turns the row name into the test suffix, so names must be unique and made of
// letters and digits only, as GoogleTest requires.
INSTANTIATE_TEST_SUITE_P(Texts, XmlInterfaceScreenFlagTest, ::testing::ValuesIn(kFlagCases),
                         [](const auto& row) { return std::string(row.param.name); });
} // namespace

// MaxNumChannels acts as a gate: without it only the screen type is read. The tag and the source
// given here are skipped although they are well formed, and skipping them adds no message.
TEST(XmlInterfaceParserTest, CustomPropertiesWithoutMaxNumChannelsKeepOnlyTheType)
{
    const auto read =
        Read(Screen({}, QStringLiteral("<CustomProperties><CustomScreenType>MQTTCHANNELS"
                                       "</CustomScreenType><MQTTVarTags>HR_TAG</MQTTVarTags>"
                                       "<Sources><S><Tag>t</Tag></S></Sources></CustomProperties>")));
    ASSERT_EQ(read.code, kReadOk);
    const CustomProperties custom = FirstScreen(read.structure)->GetCustomProperties();
    EXPECT_EQ(custom.GetCustomScreenType(), QStringLiteral("MQTTCHANNELS"));
    EXPECT_TRUE(custom.GetMQTTVarTags().isEmpty());
    EXPECT_TRUE(custom.GetSources()->isEmpty());
    EXPECT_TRUE(read.notes.messages.isEmpty());
}

// With MaxNumChannels present the remaining properties are read, even for a type as arbitrary as
// "X". The input mixes an unknown word, an empty element and absent ones to show which of them are
// reported.
TEST(XmlInterfaceParserTest, OpenGateReadsFlagsWithMessagesAndKeepsLowByte)
{
    const auto read =
        Read(Screen({}, QStringLiteral("<CustomProperties><CustomScreenType>X</CustomScreenType>"
                                       "<MaxNumChannels>300</MaxNumChannels>"
                                       "<BottomActionButton>maybe</BottomActionButton>"
                                       "<DeleteButton>0</DeleteButton><WritingInfo>TRUE</WritingInfo>"
                                       "<NumChannels/></CustomProperties>")));
    ASSERT_EQ(read.code, kReadOk);
    const CustomProperties custom = FirstScreen(read.structure)->GetCustomProperties();
    // Only the low byte is kept: 300 - 256 = 44.
    EXPECT_EQ(custom.GetMaxNumChannels(), 44);
    // A word that is no flag value reads as false and adds no message, since the list compared
    // below does not name BottomActionButton.
    EXPECT_FALSE(custom.GetBottomActionButton());
    // Upper case counts here, unlike HideMnemonic, which takes the lower-case word alone.
    EXPECT_TRUE(custom.GetWritingInfo());
    EXPECT_FALSE(custom.GetMQTTVarDppoOut());
    // The optional NumChannels is reported because it is present and empty; absent ones are not.
    EXPECT_EQ(read.notes.messages, Missing({"NumChannels", "MQTTVarDppoOut"}));
}

// Text that is no number gives 0 and does not reject the file. The empty screen type does not stop
// the read either.
TEST(XmlInterfaceParserTest, MaxNumChannelsWithoutNumberGivesZero)
{
    const auto read =
        Read(Screen({}, QStringLiteral("<CustomProperties><CustomScreenType/>"
                                       "<MaxNumChannels>many</MaxNumChannels></CustomProperties>")));
    ASSERT_EQ(read.code, kReadOk);
    EXPECT_EQ(FirstScreen(read.structure)->GetCustomProperties().GetMaxNumChannels(), 0);
}

// Items are taken by position and their element names are ignored. HR_B appears twice and stays
// twice, and hr_b remains a separate entry because case is kept. The comment between the items
// leaves no gap.
TEST(XmlInterfaceParserTest, RegisterListKeepsOrderAndDuplicatesWhateverTheItemNames)
{
    const auto read = Read(Screen({}, QStringLiteral("<Registers><A>HR_B</A><B>HR_A</B><!-- spare -->"
                                                     "<C>HR_B</C><D>hr_b</D></Registers>")));
    ASSERT_EQ(read.code, kReadOk);
    EXPECT_EQ(Ids(FirstScreen(read.structure)->GetRegisters()),
              QStringList({"HR_B", "HR_A", "HR_B", "hr_b"}));
}

// A comment stands first in both lists, so counting it would give two entries instead of one. In
// the order list it would moreover be an item without text, which is a reason to reject the file.
TEST(XmlInterfaceParserTest, CommentsAreNoItemsOfAnyList)
{
    const auto read =
        Read(QStringLiteral("<Categories><!-- tabs --><C><CategoryInformation><Description>d"
                            "</Description><ExpandedName>e</ExpandedName><UniqueIdentifier>u"
                            "</UniqueIdentifier></CategoryInformation><Screens/></C></Categories>"
                            "<Order><!-- first --><I>u</I></Order>"));
    ASSERT_EQ(read.code, kReadOk) << read.notes.error.toStdString();
    EXPECT_EQ(read.structure.GetCategories()->size(), 1);
    EXPECT_EQ(read.structure.GetOrder()->size(), 1);
}

TEST(XmlInterfaceParserTest, CommentNodesKeptByTheParserAreStillNoItems)
{
    // Parsed with comments kept, so the reader itself must pass over them.
    const QByteArray xml =
        QStringLiteral("<Interface version=\"2\">%1<Categories><!-- tabs --><C><Screens>"
                       "<S><Registers><!-- HR_OLD --><R>HR_A</R></Registers></S></Screens></C>"
                       "</Categories></Interface>")
            .arg(InterfaceTest::Identification())
            .toUtf8();
    pugi::xml_document document;
    // Comments are not part of pugixml's default options, so the flag has to be added for comment
    // nodes to reach the reader at all.
    ASSERT_TRUE(document.load_buffer(xml.constData(), static_cast<size_t>(xml.size()),
                                     pugi::parse_default | pugi::parse_comments));
    InterfaceStructure structure;
    XmlInterfaceParser::ReadNotes notes;
    // Calls the version 2 reader directly on the root element, because the parse options must be
    // chosen here. The document has to stay alive during the call, as the node is only a handle
    // into it.
    ASSERT_EQ(XmlInterfaceParser::ReadInterfaceDescriptionV2(document.document_element(), structure, &notes),
              kReadOk)
        << notes.error.toStdString();
    ASSERT_EQ(structure.GetCategories()->size(), 1);
    // The comment holds HR_OLD, so the check fails both when it is taken as a register and when it
    // is treated as an empty item.
    EXPECT_EQ(Ids(FirstScreen(structure)->GetRegisters()), QStringList({"HR_A"}));
}

namespace {
// One row for the rejection test: the format version to read as and the body placed in the
// interface element.
struct TXmlRejectCase
{
    const char* name;
    int version;
    const char* body;
};

void PrintTo(const TXmlRejectCase& row, std::ostream* os) { *os << row.name; }

// Every list of names is covered: registers, custom info, order and the registers of a source. A
// good item beside the empty one does not save the file, and text inside a nested element does not
// count as the item's own. The source row carries MaxNumChannels because its sources would
// otherwise be skipped and the empty item never seen.
const TXmlRejectCase kRejectCases[] = {
    {"EmptyRegisterItem", 2,
     "<Categories><C><Screens><S><Registers><R>HR_A</R><R/></Registers></S></Screens></C>"
     "</Categories>"},
    {"EmptyRegisterItemVersionOne", 1,
     "<Categories><C><Screens><S><Registers><R/></Registers></S></Screens></C>"
     "</Categories>"},
    {"RegisterItemHoldsElement", 2,
     "<Categories><C><Screens><S><Registers><R><X>HR_A</X></R></Registers></S>"
     "</Screens></C></Categories>"},
    {"EmptyCustomInfoItem", 2,
     "<Categories><C><Screens><S><ScreenInformation><CustomInfo><R/></CustomInfo>"
     "</ScreenInformation></S></Screens></C></Categories>"},
    {"EmptyOrderItem", 2, "<Order><I>CAT</I><I></I></Order>"},
    {"EmptySourceRegister", 2,
     "<Categories><C><Screens><S><CustomProperties><MaxNumChannels>1</MaxNumChannels>"
     "<Sources><S><Tag>t</Tag><Registers><R/></Registers></S></Sources>"
     "</CustomProperties></S></Screens></C></Categories>"},
};

class XmlInterfaceRejectTest : public ::testing::TestWithParam<TXmlRejectCase>
{
};

// Checks for the rejection code and for some error text, without tying the test to its wording.
TEST_P(XmlInterfaceRejectTest, RejectsWholeFile)
{
    const auto read = Read(QString::fromUtf8(GetParam().body), GetParam().version);
    EXPECT_EQ(read.code, kReadRejected);
    EXPECT_FALSE(read.notes.error.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Lists, XmlInterfaceRejectTest, ::testing::ValuesIn(kRejectCases),
                         [](const auto& row) { return std::string(row.param.name); });
} // namespace

// The counterpart to the rejected list items: a named text that holds an element counts as empty
// and is reported as missing, but the file is still read. The nested word "bold" must not be
// picked up.
TEST(XmlInterfaceParserTest, NamedTextHoldingAnElementReadsAsEmpty)
{
    const auto read = Read(QStringLiteral("<Categories><C><CategoryInformation><Description><B>bold</B>"
                                          "</Description><ExpandedName>e</ExpandedName><UniqueIdentifier>u"
                                          "</UniqueIdentifier></CategoryInformation></C></Categories>"));
    ASSERT_EQ(read.code, kReadOk);
    EXPECT_TRUE(read.structure.GetCategories()->at(0)->GetCategoryInformation().GetDescription().isEmpty());
    EXPECT_EQ(read.notes.messages, Missing({"Description"}));
}

namespace {
// One row for the identification test: the two texts as written in the file, then the numbers
// expected from them.
struct TIdentificationCase
{
    const char* name;
    const char* identifier;
    const char* version;
    int expectedIdentifier;
    int expectedVersion;
    int moduleIdentifier; // what a variant without its own identifier gets
};

void PrintTo(const TIdentificationCase& row, std::ostream* os) { *os << row.name; }

// The device keeps the low sixteen bits of its identifier, so 70000 becomes 70000 - 65536 = 4464,
// while the module receives the full 70000. Hexadecimal is accepted with "$" or "0x", thus "$10"
// is 16, and leading blanks are skipped. A device version such as "v1" resets the device's own
// identifier to 0 as well, yet the module still gets 1500.
const TIdentificationCase kIdentificationCases[] = {
    {"Plain", "1500", "1", 1500, 1, 1500},          {"LowSixteenBits", "70000", "1", 4464, 1, 70000},
    {"Hexadecimal", "$10", "0x2", 16, 2, 16},       {"LeadingBlanks", "  42", " 3", 42, 3, 42},
    {"VersionNotNumber", "1500", "v1", 0, 0, 1500}, {"IdentifierNotNumber", "abc", "1", 0, 0, 0},
};

class XmlInterfaceIdentificationTest : public ::testing::TestWithParam<TIdentificationCase>
{
};

// Shows that the device fields stand or fall together: one unreadable number puts the identifier,
// version and firmware version back to 0, while the version of the surrounding identification
// stays 5.
TEST_P(XmlInterfaceIdentificationTest, ReadsNumbersOrFallsBackToDefault)
{
    // The PAS entry has no device identifier of its own, so it must take over the one read from
    // the device identification.
    const QString xml =
        QStringLiteral("<Interface version=\"2\"><Identification><Version>5</Version>"
                       "<DeviceIdentification><DeviceIdentifier>%1</DeviceIdentifier>"
                       "<DeviceFirmwareVersion>12</DeviceFirmwareVersion>"
                       "<DeviceHardwareVersion>2</DeviceHardwareVersion>"
                       "<DeviceVersion>%2</DeviceVersion></DeviceIdentification></Identification>"
                       "<PAS><P><Information><HardwareTypeValue>0</HardwareTypeValue>"
                       "<HardwareTypeAddress>H</HardwareTypeAddress><Descriptionfull>f"
                       "</Descriptionfull><Description>d</Description><Identification>i"
                       "</Identification></Information></P></PAS></Interface>")
            .arg(QString::fromUtf8(GetParam().identifier), QString::fromUtf8(GetParam().version));
    const auto read = ReadBytes(xml.toUtf8(), 2);
    ASSERT_EQ(read.code, kReadOk) << read.notes.error.toStdString();
    const DeviceIdentification device = read.structure.GetIdentification().GetDeviceIdentification();
    EXPECT_EQ(device.GetDeviceIdentifier(), GetParam().expectedIdentifier);
    EXPECT_EQ(device.GetVersion(), GetParam().expectedVersion);
    // An expected identifier of 0 serves as the sign that the device fell back to its defaults. A
    // new row whose valid identifier has sixteen low bits of 0, such as 65536, would not fit this
    // condition.
    EXPECT_EQ(device.GetFirmwareVersion(), GetParam().expectedIdentifier == 0 ? 0 : 12);
    EXPECT_EQ(read.structure.GetIdentification().GetVersion(), 5);
    EXPECT_EQ(read.structure.GetPAS()->at(0)->GetDeviceIdentifier(), GetParam().moduleIdentifier);
}

INSTANTIATE_TEST_SUITE_P(Texts, XmlInterfaceIdentificationTest, ::testing::ValuesIn(kIdentificationCases),
                         [](const auto& row) { return std::string(row.param.name); });
} // namespace

// The identifier handed to modules must belong to one read only. If it outlived the call, the
// second file, whose own identifier is no number, would give its module 1500 instead of 0.
TEST(XmlInterfaceParserTest, DeviceIdentifierOfOneFileNeverReachesTheNext)
{
    // This read has to come first, as it supplies the value that could leak into the next one.
    ASSERT_EQ(Read(QString()).code, kReadOk); // a file with identifier 1500
    const auto next =
        ReadBytes("<Interface version=\"2\"><Identification><DeviceIdentification>"
                  "<DeviceIdentifier>none</DeviceIdentifier></DeviceIdentification></Identification>"
                  "<PAS><P><Information/></P></PAS></Interface>",
                  2);
    ASSERT_EQ(next.code, kReadOk);
    EXPECT_EQ(next.structure.GetPAS()->at(0)->GetDeviceIdentifier(), 0);
}

// An absent order and an empty element look the same to callers: an empty list, never a null one.
// An element without items is thus accepted in both versions, unlike an item without text.
TEST(XmlInterfaceParserTest, OrderAbsentOrEmptyGivesEmptyList)
{
    EXPECT_TRUE(Read(QString()).structure.GetOrder()->isEmpty());
    EXPECT_TRUE(Read(QStringLiteral("<Order/>")).structure.GetOrder()->isEmpty());
    EXPECT_TRUE(Read(QStringLiteral("<Order/>"), 1).structure.GetOrder()->isEmpty());
}
