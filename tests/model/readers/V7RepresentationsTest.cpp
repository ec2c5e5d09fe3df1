// Representations read from version-7 descriptions: registers that state the same options or the
// same decimals share one object, so lists that differ in a single byte, a boundary or an absent
// part, and exponents that differ in one letter or only once expanded in a block, must each still
// read as their own.

#include <gtest/gtest.h>

#include "ReaderTestHelpers.h"
#include "model/Representations.h"

using namespace ReaderTest; // NOLINT(google-build-using-namespace): the helpers of these tests

namespace {
// The items of one enumeration and how they read, "value=representation" joined by ';'.
struct TOptionsCase
{
    // Labels failures through SCOPED_TRACE only. The registers are named by the case's index, so a
    // case can be renamed freely, while a failure without the label would show just a number.
    const char* name;
    // Goes into an Enumeration element as it stands, so it must already be well-formed markup; a
    // text with a "<" needs CDATA, as CharacterData has.
    QString items;
    // An item without a Value element is expected under its place in the list, counted from 0, so
    // two bare items read "0=;1=". A Value element that is present but empty keeps its empty
    // value: "=On".
    QString read;
};

// Neither text is escaped, so a "<" or "&" would break the document. Both places are filled in one
// call, so a "%2" inside the value would not be taken for the place of the representation.
QString Item(const QString& value, const QString& representation)
{
    return QStringLiteral("<Item><Value>%1</Value><Representation>%2</Representation></Item>")
        .arg(value, representation);
}

// Longer than any list a reading thread keeps, alike up to the last item.
QString LongItems(const QString& last)
{
    // Gives 301 items with the values 0 to 300; two such lists differ only in the representation
    // of item 300.
    QString items;
    for (int i = 0; i < 300; ++i) {
        items += Item(QString::number(i), QStringLiteral("Option number %1 of a long list").arg(i));
    }
    return items + Item(QStringLiteral("300"), last);
}

// Has to repeat the texts of LongItems exactly, as nothing else ties the two together. One
// argument fills both places of "%1", so entry 7 becomes "7=Option number 7 of a long list".
QString LongRead(const QString& last)
{
    QStringList read;
    for (int i = 0; i < 300; ++i) {
        read << QStringLiteral("%1=Option number %1 of a long list").arg(i);
    }
    // The plus binds tighter than the shift, so "300=" and the last text join into one entry
    // before it is appended.
    return (read << QStringLiteral("300=") + last).join(QLatin1Char(';'));
}

// The position in this list becomes part of the register names, and the reading loop and the
// checking loop both rely on it. The list is built once, so both see the same order.
const std::vector<TOptionsCase>& Cases()
{
    // Neighbours are chosen to be confused easily. BoundaryLeft and BoundaryRight both run to the
    // characters 10ff, split once after "1" and once after "10", so comparing the joined bytes
    // alone would take them for one list. LastTextShorter is the start of OnOff, and OneItemMore
    // continues it.
    static const std::vector<TOptionsCase> cases = {
        {"OnOff", Item("0", "On") + Item("1", "Off"), "0=On;1=Off"},
        {"LastTextShorter", Item("0", "On") + Item("1", "Of"), "0=On;1=Of"},
        {"ItemsSwapped", Item("1", "Off") + Item("0", "On"), "1=Off;0=On"},
        {"OneItemMore", Item("0", "On") + Item("1", "Off") + Item("2", "Off"), "0=On;1=Off;2=Off"},
        {"BoundaryLeft", Item("1", "0ff"), "1=0ff"},
        {"BoundaryRight", Item("10", "ff"), "10=ff"},
        {"ValueAbsent", "<Item><Representation>On</Representation></Item>", "0=On"},
        {"ValueEmpty", "<Item><Value/><Representation>On</Representation></Item>", "=On"},
        {"ValueInOtherCase", "<Item><value>5</value><Representation>On</Representation></Item>", "0=On"},
        {"ValueInItsCase", Item("5", "On"), "5=On"},
        {"RepresentationAbsent", "<Item><Value>0</Value></Item>", "0="},
        {"BareItems", "<Item/><Item/>", "0=;1="},
        {"OtherChildrenIgnored",
         "<Item><Note>x</Note><Value>0</Value><Representation>On</Representation></Item>", "0=On"},
        {"CharacterData", "<Item><Value>0</Value><Representation><![CDATA[<On>]]></Representation></Item>",
         "0=<On>"},
        {"Accented", Item("0", QStringLiteral("Désligado")), QStringLiteral("0=Désligado")},
        {"NoItems", "", ""},
        {"LongEndingA", LongItems("end A"), LongRead("end A")},
        {"LongEndingB", LongItems("end B"), LongRead("end B")},
    };
    return cases;
}

// Keeps the order of the list, which is what tells ItemsSwapped from OnOff. The pointer is
// dereferenced unchecked and must not be null; an empty list gives an empty text, as NoItems
// expects.
std::string Read(const SharedList<Association>& associations)
{
    QStringList read;
    for (const auto& association : *associations) {
        read << association->GetValue() + QLatin1Char('=') + association->GetRepresentation();
    }
    return read.join(QLatin1Char(';')).toStdString();
}

// A null pointer and a representation of another kind both fail the cast and give "(no
// enumeration)". That differs from the empty text of an enumeration without items, so the two
// outcomes cannot pass for each other.
std::string Read(const std::shared_ptr<StringRepresentation>& representation)
{
    const auto options = std::dynamic_pointer_cast<Enumeration>(representation);
    return options ? Read(options->GetAssociations()) : "(no enumeration)";
}

// Long lists differ at their end: a mismatch shows the ends.
::testing::AssertionResult ReadsAs(const std::string& read, const QString& expected)
{
    const std::string want = expected.toStdString();
    if (read == want) {
        return ::testing::AssertionSuccess();
    }
    auto end = [](const std::string& text) {
        // Texts of up to 60 bytes are shown whole. A longer one keeps its last 60 bytes behind
        // "...", enough to hold the "300=end A" by which the long lists differ.
        return text.size() > 60 ? "..." + text.substr(text.size() - 60) : text;
    };
    return ::testing::AssertionFailure() << "reads \"" << end(read) << "\" instead of \"" << end(want) << '"';
}

// Each list several times over, the lists interleaved, as complex representation, as string
// representation and as the options of a conditional's case: every place reads its own list.
// A description holding these physical registers, read into device; it must read.
void ReadPhysicalRegisters(const QString& registers, Device& device)
{
    QString error;
    // A fatal assertion leaves only this function, not the test that called it. Callers therefore
    // wrap the call in ASSERT_NO_FATAL_FAILURE, or they would go on to look for registers in a
    // device that was not read.
    ASSERT_EQ(ReadXml(Wrap(QStringLiteral("<PhysicalRegisters>%1</PhysicalRegisters>").arg(registers)),
                      device, &error),
              DeviceDescriptionV7Parser::kReadOk)
        << error.toStdString();
}

// The 18 lists make two registers each in 3 rounds, 108 in one description, and the checks start
// once all of them are read. A list overwritten by a later lookalike would show as well as one
// mistaken for an earlier one.
TEST(V7RepresentationsTest, ListsThatLookAlikeReadAsTheirOwn)
{
    constexpr int kRounds = 3;
    const auto& cases = Cases();
    QString registers;
    // The rounds are the outer loop so that a list comes back after all the others have been read,
    // not directly after itself.
    for (int round = 0; round < kRounds; ++round) {
        for (size_t c = 0; c < cases.size(); ++c) {
            const QString options = QStringLiteral("<Enumeration>%1</Enumeration>").arg(cases[c].items);
            registers +=
                Physical(QStringLiteral("HR_%1_%2").arg(c).arg(round), {},
                         QStringLiteral("<VisualFormatting><ComplexRepresentation>%1</ComplexRepresentation>"
                                        "<StringRepresentation>%1</StringRepresentation></VisualFormatting>")
                             .arg(options));
            // The second register states the list inside a conditional, once in its only case and
            // once as the default; the check below reads the copy in the case.
            registers += Physical(
                QStringLiteral("HR_CASE_%1_%2").arg(c).arg(round), {},
                QStringLiteral("<VisualFormatting><StringRepresentation><Conditional><Switch>"
                               "<Selector>HR_MODE</Selector><Cases><Case><Value>0</Value>%1</Case></Cases>"
                               "<DefaultCase>%1</DefaultCase></Switch></Conditional></StringRepresentation>"
                               "</VisualFormatting>")
                    .arg(options));
        }
    }
    Device device;
    ASSERT_NO_FATAL_FAILURE(ReadPhysicalRegisters(registers, device));
    for (int round = 0; round < kRounds; ++round) {
        for (size_t c = 0; c < cases.size(); ++c) {
            SCOPED_TRACE(testing::Message() << cases[c].name << ", round " << round);
            const auto reg = FindRegister(device, QStringLiteral("HR_%1_%2").arg(c).arg(round));
            ASSERT_NE(reg, nullptr);
            const VisualFormatting formatting = reg->GetVisualFormatting();
            // The cast gives null for a complex representation of another kind, which then reads
            // as "(no enumeration)" and fails with a message instead of a crash.
            EXPECT_TRUE(
                ReadsAs(Read(std::dynamic_pointer_cast<Enumeration>(formatting.GetComplexRepresentation())),
                        cases[c].read));
            EXPECT_TRUE(ReadsAs(Read(formatting.GetStringRepresentation()), cases[c].read));

            const auto byCase = std::dynamic_pointer_cast<EnumerationSwitchConditional>(
                FindRegister(device, QStringLiteral("HR_CASE_%1_%2").arg(c).arg(round))
                    ->GetVisualFormatting()
                    .GetStringRepresentation());
            ASSERT_NE(byCase, nullptr);
            // Guards the at(0) that follows; the case states the value 0, but only its options are
            // compared here.
            ASSERT_EQ(byCase->GetCases()->size(), 1);
            EXPECT_TRUE(ReadsAs(Read(byCase->GetCases()->at(0)->GetStatement().GetItems()), cases[c].read));
        }
    }
}

// An option whose part holds elements refuses the file the first time and every time after, also
// once the same list without the fault has been read.
TEST(V7RepresentationsTest, AnOptionHoldingElementsRefusesTheFileEachTime)
{
    const QString good = Item("0", "On");
    // An element alone, and one after a text its element holds itself.
    const QString bads[] = {"<Item><Value><B>0</B></Value><Representation>On</Representation></Item>",
                            "<Item><Value>0</Value><Representation>On<B/></Representation></Item>"};
    // Puts the same items into two registers, so a good list is met a second time within one file
    // too.
    auto description = [](const QString& items) {
        QString registers;
        for (int i = 0; i < 2; ++i) {
            registers += Physical(QStringLiteral("HR_%1").arg(i), {},
                                  QStringLiteral("<VisualFormatting><ComplexRepresentation><Enumeration>%1"
                                                 "</Enumeration></ComplexRepresentation></VisualFormatting>")
                                      .arg(items));
        }
        return Wrap(QStringLiteral("<PhysicalRegisters>%1</PhysicalRegisters>").arg(registers));
    };
    // The order matters: a fault follows the good list, stands behind a good item, and comes back
    // after a similar file was refused. Each file gets a new Device, so only what the reader
    // itself keeps between files could carry one result into the next.
    for (const QString& items : {good, bads[0], good + bads[0], bads[0], bads[1], good + bads[1], bads[1]}) {
        Device device;
        QString error;
        const int result = ReadXml(description(items), device, &error);
        if (items == good) {
            EXPECT_EQ(result, DeviceDescriptionV7Parser::kReadOk) << error.toStdString();
        } else {
            EXPECT_NE(result, DeviceDescriptionV7Parser::kReadOk) << items.toStdString();
            // A refusal alone is not enough: the message has to name this fault, or a file refused
            // for some other reason would pass.
            EXPECT_TRUE(error.contains(QStringLiteral("holds elements"))) << error.toStdString();
        }
    }
}
// Exponents alike in their first letters or up to their last (in their second word, at 16 bytes and
// just beyond), beyond ASCII, empty, stated directly and in the template of a block whose copies each
// expand it to their own register, interleaved over several rounds.
TEST(V7RepresentationsTest, DecimalsReadTheirOwnExponent)
{
    // HR_DECIMALS_A and HR_DECIMALS_B first differ at byte 13. HR_DECIMAL_PT_01 is exactly 16
    // bytes long, and its forms ending in 012 and 013 share those 16 bytes and differ only in the
    // 17th.
    const QStringList exponents = {"HR_DP",
                                   "HR_DP1",
                                   "HR_DQ",
                                   "1",
                                   "",
                                   "HR_DECIMALS_A",
                                   "HR_DECIMALS_B",
                                   "HR_DECIMAL_PT_01",
                                   "HR_DECIMAL_PT_02",
                                   "HR_DECIMAL_PT_012",
                                   "HR_DECIMAL_PT_013",
                                   QStringLiteral("HR_CASAS_D\u00c9C")};
    // An empty exponent leaves out the whole SimplePotentiation element. Such a register must
    // still read as decimals, with an empty exponent, and not as "(no decimals)".
    auto decimals = [](const QString& exponent) {
        const QString potentiation =
            exponent.isEmpty()
                ? QString()
                : QStringLiteral("<SimplePotentiation><Exponent>%1</Exponent></SimplePotentiation>")
                      .arg(exponent);
        return QStringLiteral("<VisualFormatting><ComplexRepresentation><DecimalFormatting>%1"
                              "</DecimalFormatting></ComplexRepresentation></VisualFormatting>")
            .arg(potentiation);
    };
    QString registers;
    for (int round = 0; round < 3; ++round) {
        for (int e = 0; e < exponents.size(); ++e) {
            registers += Physical(QStringLiteral("HR_%1_%2").arg(e).arg(round), {}, decimals(exponents[e]));
        }
    }
    // The template's exponent is HR_DP_X. In a copy the _X gives way to the array's suffix and the
    // copy's number, so the copy HR_T_B2 has to read HR_DP_B2.
    const QString blockTemplate =
        QStringLiteral("<R><PhysicalInformation><UniqueIdentifier>HR_T</UniqueIdentifier>"
                       "<Address>0</Address></PhysicalInformation>%1</R>")
            .arg(decimals(QStringLiteral("HR_DP_X")));
    const QString array =
        QStringLiteral("<Array><GenericName>G</GenericName><Suffix>_B</Suffix><Quantity>4</Quantity>"
                       "<BaseAddress>100</BaseAddress><BlockSize>1</BlockSize><Registers>"
                       "<PhysicalRegisters>%1</PhysicalRegisters></Registers></Array>")
            .arg(blockTemplate);
    Device device;
    QString error;
    ASSERT_EQ(ReadXml(Wrap(QStringLiteral("<PhysicalRegisters>%1</PhysicalRegisters>").arg(registers),
                           QStringLiteral("<RegisterBlockArrays>%1</RegisterBlockArrays>").arg(array)),
                      device, &error),
              DeviceDescriptionV7Parser::kReadOk)
        << error.toStdString();
    // Expects a register that is not null. Decimals that are missing give a text no exponent in
    // this test has, so they cannot be mistaken for an empty exponent.
    auto exponentOf = [&](const std::shared_ptr<CRegister>& reg) {
        const auto decimal = std::dynamic_pointer_cast<DecimalFormatting>(
            reg->GetVisualFormatting().GetComplexRepresentation());
        return decimal ? decimal->GetExponent().toStdString() : std::string("(no decimals)");
    };
    for (int round = 0; round < 3; ++round) {
        for (int e = 0; e < exponents.size(); ++e) {
            const auto reg = FindRegister(device, QStringLiteral("HR_%1_%2").arg(e).arg(round));
            ASSERT_NE(reg, nullptr);
            EXPECT_EQ(exponentOf(reg), exponents[e].toStdString()) << "round " << round;
        }
    }
    int copies = 0;
    // The copies are found by their prefix among all registers; the ones stated directly are
    // called HR_0_0 and so on and do not match.
    for (const auto& reg : *device.GetDeviceRegisters().GetRegisters()) {
        const QString id = reg->GetInformation()->GetUniqueIdentifier();
        if (id.startsWith(QLatin1String("HR_T_B"))) {
            ++copies;
            // The expected exponent is derived from the copy's own identifier, so exponents
            // exchanged between two copies would fail. The identifier is copied first because
            // replace changes the string it is called on.
            EXPECT_EQ(exponentOf(reg),
                      QString(id).replace(QLatin1String("HR_T"), QLatin1String("HR_DP")).toStdString());
        }
    }
    // Without this count the loop above would also pass if no copy had been made.
    EXPECT_EQ(copies, 4);
}
// One formatting and variants that differ from it in a single part, all with the same options so
// that they meet where registers formatted alike are shared: each register keeps its own parts.
TEST(V7RepresentationsTest, FormattingsThatDifferInOnePartReadAsTheirOwn)
{
    // An empty target or forward text, or options set to false, leaves the matching element out of
    // the XML. The affix element is left out only when prefix and suffix are both empty.
    struct TFormattingCase
    {
        const char* target;
        const char* forward;
        const char* prefix;
        const char* suffix;
        bool options;
    };
    // The first row is the base, and each later row changes one field of it. A row that changed
    // two could hide that one of them is not told apart.
    const TFormattingCase cases[] = {
        {"float", "VALUE/10", "", " C", true},  {"int", "VALUE/10", "", " C", true},
        {"", "VALUE/10", "", " C", true},       {"float", "VALUE/100", "", " C", true},
        {"float", "", "", " C", true},          {"float", "VALUE/10", "~", " C", true},
        {"float", "VALUE/10", "", " F", true},  {"float", "VALUE/10", "", "", true},
        {"float", "VALUE/10", "", " C", false},
    };
    auto formatting = [](const TFormattingCase& row) {
        QString xml;
        if (*row.target != '\0') {
            xml += QStringLiteral("<TypeConversion><TargetType>%1</TargetType></TypeConversion>")
                       .arg(row.target);
        }
        if (*row.forward != '\0') {
            xml += QStringLiteral("<ValueTransformation><TransformationFormulae><Expression>%1</Expression>"
                                  "</TransformationFormulae></ValueTransformation>")
                       .arg(row.forward);
        }
        if (row.options) {
            xml +=
                QStringLiteral("<ComplexRepresentation><Enumeration>%1</Enumeration></ComplexRepresentation>")
                    .arg(Item("0", "Off"));
        }
        // With only one of the two affixes set, both elements are written and the other one is
        // empty, as in the first row with its suffix " C".
        if (*row.prefix != '\0' || *row.suffix != '\0') {
            xml += QStringLiteral("<AffixAppend><Prefix>%1</Prefix><Suffix>%2</Suffix></AffixAppend>")
                       .arg(row.prefix, row.suffix);
        }
        return QStringLiteral("<VisualFormatting>%1</VisualFormatting>").arg(xml);
    };
    // A part that is left out is expected to read as an empty text, so the row without a target
    // gives "|VALUE/10|| C|0=Off".
    auto expected = [](const TFormattingCase& row) {
        return QStringLiteral("%1|%2|%3|%4|%5")
            .arg(row.target, row.forward, row.prefix, row.suffix, row.options ? "0=Off" : "(no enumeration)")
            .toStdString();
    };
    // Has to build the same five fields in the same order as expected. The transformation is
    // dereferenced unchecked, so a formatting that states none must still hold one, and it must
    // print as nothing.
    auto read = [](const VisualFormatting& formatting) {
        const auto options = std::dynamic_pointer_cast<Enumeration>(formatting.GetComplexRepresentation());
        return QStringLiteral("%1|%2|%3|%4|")
                   .arg(formatting.GetTypeConversion().GetTargetType(),
                        formatting.GetValueTransformation().GetTransformation()->ToString(),
                        formatting.GetAffixAppend().GetPrefix(), formatting.GetAffixAppend().GetSuffix())
                   .toStdString() +
               (options ? Read(options->GetAssociations()) : "(no enumeration)");
    };
    constexpr int kRounds = 3;
    QString registers;
    for (int round = 0; round < kRounds; ++round) {
        for (size_t c = 0; c < std::size(cases); ++c) {
            registers += Physical(QStringLiteral("HR_%1_%2").arg(c).arg(round), {}, formatting(cases[c]));
        }
    }
    Device device;
    ASSERT_NO_FATAL_FAILURE(ReadPhysicalRegisters(registers, device));
    for (int round = 0; round < kRounds; ++round) {
        for (size_t c = 0; c < std::size(cases); ++c) {
            const auto reg = FindRegister(device, QStringLiteral("HR_%1_%2").arg(c).arg(round));
            ASSERT_NE(reg, nullptr);
            EXPECT_EQ(read(reg->GetVisualFormatting()), expected(cases[c]))
                << "case " << c << ", round " << round;
        }
    }
}
} // namespace
