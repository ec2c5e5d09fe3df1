/*
 * Feeds register descriptions to the V7 reader and checks the registers that come out: inheritance
 * from a base register, conversion of number and truth texts, faults that drop one register or
 * reject the file, and sharing of texts and defaults. The inheritance tests look at one
 * description named by their fixture; the others build small XML strings with Wrap and Physical,
 * run ReadXml into a Device and look the registers up with FindRegister. Case tables drive the
 * parameterized suites, one row per test. The later suites change or destroy one holder of the
 * read data and then check the holders that remain, so their order of resets is part of what they
 * test.
 */
#include "model/readers/V7RegisterReader.h"

#include <cstring>
#include <iterator>
#include <memory>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "ReaderTestHelpers.h"
#include "support/TestSupport.h"

using namespace ReaderTest; // NOLINT(google-build-using-namespace): the helpers of these tests

namespace {
// The tests below depend on the registers of this one description and on their order in it: a
// register added or moved there changes the list of identifiers and the warning position they
// expect.
class InheritanceTest : public TDescriptionTest
{
protected:
    InheritanceTest()
        : TDescriptionTest("inheritance.kdd")
    {
    }
};

// Inheritance works per part: a part the register states is its own, a part it leaves out comes
// from the base. Comparing the getters' results directly asks for the same statement, while
// comparing through Printed asks only for the same text.
TEST_F(InheritanceTest, ChainSharesTheBaseObjects)
{
    const auto base = Get("HR_BASE");
    const auto mid = Get("HR_MID");
    const auto leaf = Get("HR_LEAF");

    // MID states no Constraints: the base's whole record, the very same statements.
    EXPECT_EQ(mid->GetConstraints().GetAccess().GetWritable(),
              base->GetConstraints().GetAccess().GetWritable());
    EXPECT_EQ(mid->GetConstraints().GetRange().GetLowerLimit(),
              base->GetConstraints().GetRange().GetLowerLimit());
    // LEAF states Access only: its own Access, the Range its base (MID) took from BASE.
    EXPECT_EQ(Printed(leaf->GetConstraints().GetAccess().GetWritable()), "W_LEAF");
    // Stating Access at all cuts off inheritance inside it: a Displayable left out there takes the
    // reader's default, not the one of the base.
    EXPECT_EQ(Printed(leaf->GetConstraints().GetAccess().GetDisplayable()),
              "true"); // absent in a present Access
    // Compared with BASE, two steps up: LEAF takes the Range from MID, which had already taken it
    // from BASE when it was read.
    EXPECT_EQ(leaf->GetConstraints().GetRange().GetUpperLimit(),
              base->GetConstraints().GetRange().GetUpperLimit());

    // Rules: a SpecialDependency naming a base takes the base's rule objects.
    EXPECT_EQ(mid->GetSpecialDependency().GetAfterWriteRule(),
              base->GetSpecialDependency().GetAfterWriteRule());
    EXPECT_EQ(leaf->GetSpecialDependency().GetBeforeWriteRule(),
              base->GetSpecialDependency().GetBeforeWriteRule());
    // The rules are those of BASE, yet the recorded name is the base LEAF itself states; the chain
    // is not flattened to its first register.
    EXPECT_EQ(leaf->GetSpecialDependency().GetBaseRegister(), "HR_MID");
}

// MID replaces the affix and the type conversion with its own and takes the value transformation
// and the complex representation from BASE.
TEST_F(InheritanceTest, FormattingInheritsAllButTheStringRepresentation)
{
    const VisualFormatting base = Get("HR_BASE")->GetVisualFormatting();
    const VisualFormatting mid = Get("HR_MID")->GetVisualFormatting();
    EXPECT_EQ(mid.GetAffixAppend().GetPrefix(), "P_MID");
    EXPECT_EQ(mid.GetTypeConversion().GetTargetType(), "float");
    EXPECT_EQ(mid.GetValueTransformation().GetTransformation(),
              base.GetValueTransformation().GetTransformation());
    EXPECT_EQ(mid.GetComplexRepresentation(), base.GetComplexRepresentation());
    EXPECT_TRUE(std::dynamic_pointer_cast<Enumeration>(base.GetStringRepresentation()));
    // Compares the exact dynamic type: an Enumeration would still pass a cast to
    // StringRepresentation, so only this shows that the one of BASE was not handed down.
    EXPECT_EQ(TestSupport::DynamicType(mid.GetStringRepresentation()), typeid(StringRepresentation));

    // LEAF has no VisualFormatting at all: a copy of MID's, bare string representation included.
    const VisualFormatting leaf = Get("HR_LEAF")->GetVisualFormatting();
    EXPECT_EQ(leaf.GetAffixAppend().GetPrefix(), "P_MID");
    EXPECT_EQ(leaf.GetStringRepresentation(), mid.GetStringRepresentation());
}

// A base is looked up while the derived register is being read, so it has to stand earlier in the
// file. HR_EARLY comes before HR_LATE in the reading order and therefore gets bare statements,
// which are not the defaults a register without a base gets.
TEST_F(InheritanceTest, BaseReadLaterGivesEmptyStatements)
{
    const Constraints early = Get("HR_EARLY")->GetConstraints();
    EXPECT_TRUE(IsBare(early.GetAccess().GetWritable()));
    EXPECT_TRUE(IsBare(early.GetRange().GetLowerLimit()));
    // HR_LATE itself has this reader's defaults.
    EXPECT_EQ(Printed(Get("HR_LATE")->GetConstraints().GetAccess().GetWritable()), "true");
}

// The composition exists only in virtual registers, so a physical base has none to hand down and
// the child's list of concatenations stays empty instead of being null.
TEST_F(InheritanceTest, VirtualCompositionComesOnlyFromAVirtualBase)
{
    const auto base = std::dynamic_pointer_cast<VirtualRegister>(Get("VR_BASE"));
    const auto child = std::dynamic_pointer_cast<VirtualRegister>(Get("VR_CHILD"));
    const auto fromPhysical = std::dynamic_pointer_cast<VirtualRegister>(Get("VR_FROM_PHYSICAL"));
    ASSERT_TRUE(base && child && fromPhysical);
    EXPECT_EQ(child->GetComposition().GetConcatenations(), base->GetComposition().GetConcatenations());
    EXPECT_TRUE(fromPhysical->GetComposition().GetConcatenations()->isEmpty());
    // A virtual register takes the physical base's constraints all the same.
    EXPECT_EQ(fromPhysical->GetConstraints().GetAccess().GetWritable(),
              Get("HR_BASE")->GetConstraints().GetAccess().GetWritable());
}

// A register whose information cannot be read costs that register alone: reading goes on, and the
// registers behind it are still found.
TEST_F(InheritanceTest, UnreadableInformationLeavesTheRegisterOutWithAWarning)
{
    const QStringList ids = RegisterIds(m_device);
    EXPECT_FALSE(ids.contains("HR_BAD"));
    EXPECT_FALSE(ids.contains("HR_YES"));
    EXPECT_FALSE(ids.contains(""));
    // Comparing the whole list also fixes the order, physical registers before virtual ones, and
    // shows that nothing else slipped in.
    EXPECT_EQ(ids, QStringList({"HR_BASE", "HR_MID", "HR_LEAF", "HR_EARLY", "HR_LATE", "VR_BASE", "VR_CHILD",
                                "VR_FROM_PHYSICAL"}));
    ASSERT_EQ(m_warnings.size(), 2);
    EXPECT_TRUE(m_warnings.at(0).contains("PhysicalRegisters/Register[6]"));
}

// One row per way of stating an address: the XML put into the register's information and the
// 16-bit address expected from it.
struct TAddressCase
{
    const char* name;
    const char* information;
    uint16_t address;
};

// GoogleTest finds this overload through the namespace of the argument and prints the row's name
// in its messages; without it the struct would appear as raw bytes.
void PrintTo(const TAddressCase& row, std::ostream* os) { *os << row.name; }

// An external index that holds a value wins over Address and is raised by 24: 10 gives 34, and
// 65520 gives 65544, which is 8 in 16 bits. An empty one counts as absent. An Address is read up
// to its first unfit character, with 0x or $ for hexadecimal, and its low 16 bits are kept:
// 100000007 - 1525 * 65536 = 57607. Twenty nines are one less than a multiple of 65536, hence
// 65535, the same as for -1.
const TAddressCase kAddressCases[] = {
    {"ExternalIndexWins", "<ExternalIndex>10</ExternalIndex><Address>5</Address>", 34},
    {"ExternalIndexWraps", "<ExternalIndex>65520</ExternalIndex>", 8},
    {"HexZeroX", "<Address>0x10</Address>", 16},
    {"LeadingDigits", "<Address>12abc</Address>", 12},
    {"NoDigits", "<Address>abc</Address>", 0},
    {"EmptyExternalIndex", "<ExternalIndex/><Address>7</Address>", 7},
    {"Absent", "", 0},
    {"DollarHex", "<Address>$1F</Address>", 31},
    {"DigitsThenAccent", "<Address>12\u00E9</Address>", 12},
    {"FullwidthDigits", "<Address>\uFF11\uFF12</Address>", 0},
    {"CdataExternalIndex", "<ExternalIndex><![CDATA[x2]]></ExternalIndex><Address>7</Address>", 26},
    {"LeadingZeros", "<Address>0012</Address>", 12},
    {"NineDigitsKeptIn16Bits", "<Address>100000007</Address>", 57607},
    {"TenDigitsKeptIn16Bits", "<Address>1234567890</Address>", 722},
    {"BeyondSixtyFourBitsWraps", "<Address>99999999999999999999</Address>", 65535},
    {"Negative", "<Address>-1</Address>", 65535},
    {"DigitsThenSpace", "<Address>12 </Address>", 12},
    {"NulEntityExternalIndex", "<ExternalIndex>&#0;</ExternalIndex><Address>7</Address>", 7},
};

class PhysicalAddressTest : public ::testing::TestWithParam<TAddressCase>
{
};

// Reads one register with the row's XML as its information. Even a text without digits must leave
// the file readable and the register present, with address 0.
TEST_P(PhysicalAddressTest, ComputesTheModbusAddress)
{
    Device device;
    ASSERT_EQ(ReadXml(Wrap(QStringLiteral("<PhysicalRegisters>%1</PhysicalRegisters>")
                               .arg(Physical("HR_A", QString::fromLatin1(GetParam().information)))),
                      device),
              DeviceDescriptionV7Parser::kReadOk);
    // An ASSERT, as the next line dereferences the result and FindRegister gives null for an
    // unknown identifier.
    ASSERT_TRUE(FindRegister(device, "HR_A"));
    EXPECT_EQ(FindRegister(device, "HR_A")->GetInformation()->GetAddress(), GetParam().address);
}

// The row names become parts of the test names, so GoogleTest needs them unique and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Texts, PhysicalAddressTest, ::testing::ValuesIn(kAddressCases),
                         [](const auto& row) { return std::string(row.param.name); });

// Expected outcome of converting one register's information. Where kept is false there is no
// register to look at, so the three values after it are mere fillers.
struct TInformationValuesCase
{
    const char* name;
    const char* information;
    /// False: the register is left out.
    bool kept;
    bool directAccess;
    // Signed and 16 bits wide: a negative size stays negative, and a larger number is cut to its
    // low 16 bits.
    int16_t sizeConcatenation;
    bool alwaysWrites;
};

void PrintTo(const TInformationValuesCase& row, std::ostream* os) { *os << row.name; }

const TInformationValuesCase kInformationValuesCases[] = {
    {"AllAbsent", "", true, false, 4, false},
    {"AllEmpty", "<DirectAccess/><SizeConcatenation></SizeConcatenation><AlwaysWrites/>", true, false, 4,
     false},
    {"Words", "<DirectAccess>TRUE</DirectAccess><AlwaysWrites>False</AlwaysWrites>", true, true, 4, false},
    {"Numbers",
     "<DirectAccess>2</DirectAccess><SizeConcatenation>$10</SizeConcatenation>"
     "<AlwaysWrites>0x1</AlwaysWrites>",
     true, true, 16, true},
    {"RealTruthValues", "<DirectAccess>0.5</DirectAccess><AlwaysWrites>0.0</AlwaysWrites>", true, true, 4,
     false},
    {"LongSFalse", "<AlwaysWrites>FAL\u017FE</AlwaysWrites>", true, false, 4, false},
    {"SizeKeptIn16Bits", "<SizeConcatenation>70000</SizeConcatenation>", true, false, 4464, false},
    {"NegativeSize", "<SizeConcatenation>-2</SizeConcatenation>", true, false, -2, false},
    {"CdataValues",
     "<DirectAccess><![CDATA[true]]></DirectAccess><SizeConcatenation><![CDATA[8]]>"
     "</SizeConcatenation>",
     true, true, 8, false},
    {"WordDirectAccess", "<DirectAccess>yes</DirectAccess>", false, false, 0, false},
    {"TrueAndMore", "<AlwaysWrites>truer</AlwaysWrites>", false, false, 0, false},
    {"RealSize", "<SizeConcatenation>2.0</SizeConcatenation>", false, false, 0, false},
    {"SizeBeyond32Bits", "<SizeConcatenation>4294967296</SizeConcatenation>", false, false, 0, false},
    {"AccentedSize", "<SizeConcatenation>\u00E9</SizeConcatenation>", false, false, 0, false},
    {"TextThenElementInAText", "<Mnemonic>M<X/></Mnemonic>", false, false, 0, false},
};

class InformationValuesTest : public ::testing::TestWithParam<TInformationValuesCase>
{
};

// Each row is read as HR_A with a sound HR_NEXT behind it, which shows that a dropped register
// does not stop the reading or disturb the one after it.
TEST_P(InformationValuesTest, ConvertsOrLeavesTheRegisterOut)
{
    Device device;
    QStringList warnings;
    // Passing both texts in one call of arg fills the two places in a single pass, so a percent
    // sign in the first text could not be taken for a place of the second.
    const QString registers = QStringLiteral("<PhysicalRegisters>%1%2</PhysicalRegisters>")
                                  .arg(Physical("HR_A", QString::fromUtf8(GetParam().information)),
                                       Physical("HR_NEXT", "<Mnemonic>N</Mnemonic>"));
    ASSERT_EQ(ReadXml(Wrap(registers), device, nullptr, &warnings), DeviceDescriptionV7Parser::kReadOk);
    ASSERT_TRUE(FindRegister(device, "HR_NEXT"));
    EXPECT_EQ(FindRegister(device, "HR_NEXT")->GetInformation()->GetMnemonic(), QStringLiteral("N"));
    const auto reg = FindRegister(device, "HR_A");
    // Compares presence with the expectation in both directions, and a failure prints the reader's
    // warnings, which tell why a register was dropped.
    ASSERT_EQ(reg != nullptr, GetParam().kept) << warnings.join('\n').toStdString();
    if (!GetParam().kept) {
        ASSERT_EQ(warnings.size(), 1);
        // HR_A is the first element of its list and the path says 1, so positions in warnings
        // count from one.
        EXPECT_TRUE(warnings.at(0).contains("PhysicalRegisters/R[1]")) << warnings.at(0).toStdString();
        return;
    }
    const auto information = reg->GetInformation();
    EXPECT_EQ(information->GetDirectAccess(), GetParam().directAccess);
    EXPECT_EQ(information->GetSizeConcatenation(), GetParam().sizeConcatenation);
    EXPECT_EQ(information->GetAlwaysWrites(), GetParam().alwaysWrites);
    EXPECT_TRUE(information->IsPhysical());
    // No row states Signed, so this is the default for an absent element.
    EXPECT_EQ(Printed(information->GetSigned()), "true");
}

INSTANTIATE_TEST_SUITE_P(Texts, InformationValuesTest, ::testing::ValuesIn(kInformationValuesCases),
                         [](const auto& row) { return std::string(row.param.name); });

// Elements where a single value belongs are a fault of the file, not of one register's value.
TEST(V7RegisterReaderTest, ElementsInsideANumberRejectTheFile)
{
    // The rows put an element alone in the value or behind some text. The last has no element at
    // all: a comment that splits the digits is refused with the same message. Compare
    // TextThenElementInAText above, where the same form inside a Mnemonic drops only its register.
    for (const char* information :
         {"<Address><X>1</X></Address>", "<ExternalIndex>1<X/></ExternalIndex>",
          "<DirectAccess><X/></DirectAccess>", "<SizeConcatenation><X/></SizeConcatenation>",
          "<AlwaysWrites><X/></AlwaysWrites>", "<AlwaysWrites>1<X/></AlwaysWrites>",
          "<Address>1<!--c-->2</Address>"}) {
        Device device;
        QString error;
        EXPECT_NE(ReadXml(Wrap(QStringLiteral("<PhysicalRegisters>%1</PhysicalRegisters>")
                                   .arg(Physical("HR_A", QString::fromLatin1(information)))),
                          device, &error),
                  DeviceDescriptionV7Parser::kReadOk)
            << information;
        // Checking the message matters as well as the result, since a mistake in the XML built
        // here would also fail to read, but for another reason.
        EXPECT_TRUE(error.contains("holds elements where a single text is expected")) << error.toStdString();
    }
}

// Absent and empty are told apart for Signed, unlike for the values in the table above: an absent
// one reads as "true", an empty one gives a bare statement.
TEST(V7RegisterReaderTest, SignedAndValidatePasswordForms)
{
    Device device;
    const QString registers =
        QStringLiteral(
            "<PhysicalRegisters>%1%2</PhysicalRegisters><ConfigurationRegisters><ProtectionRegisters>"
            "<ValidatePassword>1</ValidatePassword><MinimumCharacters/></ProtectionRegisters>"
            "</ConfigurationRegisters>")
            .arg(Physical("HR_ABSENT"), Physical("HR_EMPTY", "<Signed/>"));
    ASSERT_EQ(ReadXml(Wrap(registers), device), DeviceDescriptionV7Parser::kReadOk);
    EXPECT_EQ(Printed(FindRegister(device, "HR_ABSENT")->GetInformation()->GetSigned()), "true");
    EXPECT_TRUE(IsBare(FindRegister(device, "HR_EMPTY")->GetInformation()->GetSigned()));
    // This differs from AlwaysWrites, where the number 0x1 counts as true.
    EXPECT_FALSE(
        device.GetDeviceRegisters().GetProtectionRegisters().GetValidatePassword()); // "1" is no true-text
    // The element is there but empty, and the minimum still comes out as 1, not 0.
    EXPECT_EQ(device.GetDeviceRegisters().GetProtectionRegisters().GetMinimumCharacters(), 1);
}

// HR_USER states no Constraints and takes those of the base it names. Two registers carry that
// name, and the earlier one must be used, so the printed statement is FIRST.
TEST(V7RegisterReaderTest, DuplicateIdentifierBaseIsTheFirstRead)
{
    Device device;
    const QString registers =
        QStringLiteral("<PhysicalRegisters>%1%2%3</PhysicalRegisters>")
            .arg(Physical("HR_D", {},
                          "<Constraints><Access><Writable><Expression>FIRST</Expression></Writable>"
                          "</Access></Constraints>"),
                 Physical("HR_D", {},
                          "<Constraints><Access><Writable><Expression>SECOND</Expression></Writable>"
                          "</Access></Constraints>"),
                 Physical("HR_USER", {},
                          "<SpecialDependency><BaseRegister><UniqueIdentifier>HR_D</UniqueIdentifier>"
                          "</BaseRegister></SpecialDependency>"));
    ASSERT_EQ(ReadXml(Wrap(registers), device), DeviceDescriptionV7Parser::kReadOk);
    EXPECT_EQ(Printed(FindRegister(device, "HR_USER")->GetConstraints().GetAccess().GetWritable()), "FIRST");
}
// Short texts and expressions that recur are shared between registers by a fixed number of slots:
// hundreds of distinct ones, each a few times in a row and most alike in their first characters,
// meet in the same slots, and every register must still hold its own.
TEST(V7RegisterReaderTest, RepeatedShortTextsAndExpressionsKeepTheirOwnValues)
{
    // Makes 1800 registers. Register i belongs to group i / 3, so HR_0 to HR_2 share M_0000 and
    // HR_1799 ends with M_0599.
    constexpr int kDistinct = 600;
    constexpr int kRepeats = 3;
    // Padding to four digits gives the mnemonics one common length, so length cannot tell them
    // apart and only the last digits differ. The same goes for the expressions below.
    auto mnemonic = [](int group) { return QStringLiteral("M_%1").arg(group, 4, 10, QLatin1Char('0')); };
    auto writable = [](int group) { return QStringLiteral("W_%1=1").arg(group, 4, 10, QLatin1Char('0')); };
    QString registers;
    for (int i = 0; i < kDistinct * kRepeats; ++i) {
        const int group = i / kRepeats;
        registers += Physical(QStringLiteral("HR_%1").arg(i),
                              QStringLiteral("<Mnemonic>%1</Mnemonic>").arg(mnemonic(group)),
                              QStringLiteral("<Constraints><Access><Writable><Expression>%1</Expression>"
                                             "</Writable></Access></Constraints>")
                                  .arg(writable(group)));
    }
    Device device;
    ASSERT_EQ(
        ReadXml(Wrap(QStringLiteral("<PhysicalRegisters>%1</PhysicalRegisters>").arg(registers)), device),
        DeviceDescriptionV7Parser::kReadOk);
    // Ends the test after five wrong registers, as a fault in the sharing could otherwise print up
    // to 1800 failures.
    int wrong = 0;
    for (int i = 0; i < kDistinct * kRepeats; ++i) {
        const int group = i / kRepeats;
        const auto reg = FindRegister(device, QStringLiteral("HR_%1").arg(i));
        ASSERT_NE(reg, nullptr) << i;
        // The expected texts are built anew from the group, so a value taken from another group's
        // slot shows up as a difference.
        if (reg->GetInformation()->GetMnemonic() != mnemonic(group) ||
            Printed(reg->GetConstraints().GetAccess().GetWritable()) != writable(group)) {
            ADD_FAILURE() << "HR_" << i << " holds " << reg->GetInformation()->GetMnemonic().toStdString()
                          << " / " << Printed(reg->GetConstraints().GetAccess().GetWritable()).toStdString();
            if (++wrong == 5) {
                return;
            }
        }
    }
}

// Registers that state none of their parts read the same defaults; each still changes on its own, and
// its record stays valid after the description is gone.
TEST(V7RegisterReaderTest, RegistersStatingNoPartsChangeApart)
{
    // Held by pointer so that the device can be destroyed in the middle of the test.
    auto device = std::make_unique<Device>();
    ASSERT_EQ(ReadXml(Wrap(QStringLiteral("<PhysicalRegisters>%1%2%3</PhysicalRegisters>")
                               .arg(Physical("HR_A", "<Address>1</Address>"),
                                    Physical("HR_B", "<Address>2</Address>"),
                                    Physical("HR_C", "<Address>3</Address>",
                                             "<Constraints><Access><Writable><Expression>HR_A=1</Expression>"
                                             "</Writable></Access></Constraints>"))),
                      *device),
              DeviceDescriptionV7Parser::kReadOk);
    auto first = FindRegister(*device, "HR_A");
    auto second = FindRegister(*device, "HR_B");
    auto stated = FindRegister(*device, "HR_C");
    ASSERT_TRUE(first && second && stated);
    // Confirms the starting point: without it, the check after the change could pass on a register
    // that never had the default.
    EXPECT_EQ(Printed(second->GetConstraints().GetAccess().GetWritable()), "true");

    // HR_A takes over the constraints of HR_C, a new dependency and a new mnemonic. HR_B read the
    // same defaults, so a setter that wrote into them instead of giving HR_A its own would show up
    // in HR_B below.
    first->SetConstraints(stated->GetConstraints());
    first->SetSpecialDependency(SpecialDependency(QStringLiteral("HR_C"), nullptr, nullptr));
    // This goes through the record that GetInformation returns, not through the register, so the
    // record too must be separate for each register.
    first->GetInformation()->SetMnemonic(QStringLiteral("CHANGED"));
    EXPECT_EQ(Printed(first->GetConstraints().GetAccess().GetWritable()), "HR_A=1");
    EXPECT_EQ(Printed(second->GetConstraints().GetAccess().GetWritable()), "true");
    EXPECT_TRUE(second->GetSpecialDependency().GetBaseRegister().isEmpty());
    EXPECT_TRUE(second->GetInformation()->GetMnemonic().isEmpty());

    // From here on the record is held by this pointer. The registers go first and the device last,
    // after which the identifier and address must still be readable from the record alone.
    const auto record = stated->GetInformation();
    first.reset();
    second.reset();
    stated.reset();
    device.reset();
    EXPECT_EQ(record->GetUniqueIdentifier(), "HR_C");
    EXPECT_EQ(record->GetAddress(), 3);
}

// Virtual registers that state none of their parts read the same defaults too, and change apart.
TEST(V7RegisterReaderTest, VirtualRegistersStatingNoPartsChangeApart)
{
    // States nothing but the identifier, so constraints and dependency of both virtual registers
    // come from the defaults.
    const QString plain = QStringLiteral("<R><VirtualInformation><UniqueIdentifier>%1</UniqueIdentifier>"
                                         "</VirtualInformation></R>");
    Device device;
    // HR_A has two uses: it supplies the constraints that VR_A is given later, and virtual
    // registers are read only when a physical one is present.
    ASSERT_EQ(ReadXml(Wrap(QStringLiteral("<PhysicalRegisters>%1</PhysicalRegisters>"
                                          "<VirtualRegisters>%2%3</VirtualRegisters>")
                               .arg(Physical("HR_A", "<Address>1</Address>",
                                             "<Constraints><Access><Writable><Expression>HR_A=1</Expression>"
                                             "</Writable></Access></Constraints>"),
                                    plain.arg("VR_A"), plain.arg("VR_B"))),
                      device),
              DeviceDescriptionV7Parser::kReadOk);
    const auto stated = FindRegister(device, "HR_A");
    const auto first = FindRegister(device, "VR_A");
    const auto second = FindRegister(device, "VR_B");
    ASSERT_TRUE(stated && first && second);
    EXPECT_EQ(Printed(first->GetConstraints().GetAccess().GetWritable()), "true");

    // Changes VR_A alone. VR_B must keep printing "true" and an empty base name, although both
    // started from the same defaults.
    first->SetConstraints(stated->GetConstraints());
    first->SetSpecialDependency(SpecialDependency(QStringLiteral("HR_A"), nullptr, nullptr));
    EXPECT_EQ(Printed(first->GetConstraints().GetAccess().GetWritable()), "HR_A=1");
    EXPECT_EQ(Printed(second->GetConstraints().GetAccess().GetWritable()), "true");
    EXPECT_TRUE(second->GetSpecialDependency().GetBaseRegister().isEmpty());
}
} // namespace

namespace {
// The texts of a read register's record, with the setter of each (none where the record has none).
template <typename Record> struct TRecordTextOf
{
    const char* element;
    // Typed by the record, so the table of virtual texts can name getters that only
    // VirtualInformation has. The setter below belongs to RegisterInformation, which still works
    // on a derived record.
    QString (Record::*get)() const;
    void (RegisterInformation::*set)(const QString&);
};
using TRecordText = TRecordTextOf<RegisterInformation>;

// The order counts. Row 0 must be the identifier, as StatedElements skips it and the tests find
// the register by it. The parity of the index decides whether a text is ASCII, and RecordCopyTest
// picks rows 0 to 4 and 8 by number and calls their setters without a null check, so a row put in
// between would shift its choice.
const TRecordText kRecordTexts[] = {
    {"UniqueIdentifier", &RegisterInformation::GetUniqueIdentifier,
     &RegisterInformation::SetUniqueIdentifier},
    {"Mnemonic", &RegisterInformation::GetMnemonic, &RegisterInformation::SetMnemonic},
    {"ExpandedName", &RegisterInformation::GetExpandedName, &RegisterInformation::SetExpandedName},
    {"Description", &RegisterInformation::GetDescription, &RegisterInformation::SetDescription},
    {"DefaultValue", &RegisterInformation::GetDefaultValue, &RegisterInformation::SetDefaultValue},
    {"ReadCommand", &RegisterInformation::GetReadCommand, &RegisterInformation::SetReadCommand},
    {"WriteCommand", &RegisterInformation::GetWriteCommand, &RegisterInformation::SetWriteCommand},
    {"StringFormat", &RegisterInformation::GetStringFormat, nullptr},
    {"RegisterAttribute", &RegisterInformation::GetRegisterAttribute,
     &RegisterInformation::SetRegisterAttribute},
};

// A virtual record's texts, every one its reader takes (it states no register attribute).
const TRecordTextOf<VirtualInformation> kVirtualRecordTexts[] = {
    {"UniqueIdentifier", &VirtualInformation::GetUniqueIdentifier, &RegisterInformation::SetUniqueIdentifier},
    {"Mnemonic", &VirtualInformation::GetMnemonic, &RegisterInformation::SetMnemonic},
    {"ExpandedName", &VirtualInformation::GetExpandedName, &RegisterInformation::SetExpandedName},
    {"Description", &VirtualInformation::GetDescription, &RegisterInformation::SetDescription},
    {"DefaultValue", &VirtualInformation::GetDefaultValue, &RegisterInformation::SetDefaultValue},
    {"StringConcatenation", &VirtualInformation::GetStringConcatenation, nullptr},
    {"HideText", &VirtualInformation::GetHideText, nullptr},
    {"StringFormat", &VirtualInformation::GetFormat, nullptr},
    {"File", &VirtualInformation::GetFile, nullptr},
    {"CertEnableRegister", &VirtualInformation::GetCertEnableRegister, nullptr},
    {"CertNameRegister", &VirtualInformation::GetCertNameRegister, nullptr},
    {"CertSizeRegister", &VirtualInformation::GetCertSizeRegister, nullptr},
    {"CertData", &VirtualInformation::GetCertData, nullptr},
    {"CertMaxSize", &VirtualInformation::GetCertMaxSize, nullptr},
};

// Every other text is plain ASCII, the rest are decoded: both ways of filling the shared block.
template <typename Record> QString StatedText(const TRecordTextOf<Record>& text, size_t index)
{
    // Depends on the row and its index alone, so the tests can compute the expected text again at
    // any time: row 0 gives "UniqueIdentifier é", row 1 gives "Mnemonic text".
    return index % 2 == 0 ? QStringLiteral("%1 é").arg(QLatin1String(text.element))
                          : QStringLiteral("%1 text").arg(QLatin1String(text.element));
}

// One way of changing a string in place. The lambdas in the table capture nothing, which is what
// lets them convert to this plain function pointer.
struct TTextChangeCase
{
    const char* name;
    void (*change)(QString&);
};

void PrintTo(const TTextChangeCase& row, std::ostream* os) { *os << row.name; }

// Replace and WriteInPlace need a text of at least two and one characters, which StatedText
// guarantees. "Mnemonic text" becomes "ZZZemonic text" by Replace, "#nemonic text" by WriteInPlace
// and "M" by Truncate.
const TTextChangeCase kTextChangeCases[] = {
    // Longer than the texts after it: grown in place, it would run into theirs.
    {"Append", [](QString& text) { text.append(QStringLiteral(" and a good deal more than before")); }},
    {"Replace", [](QString& text) { text.replace(0, 2, QStringLiteral("ZZZ")); }},
    {"WriteInPlace", [](QString& text) { text.data()[0] = u'#'; }},
    {"Clear", [](QString& text) { text.clear(); }},
    {"Truncate", [](QString& text) { text.truncate(1); }},
};

// The elements of every text but the identifier, each stating its own text.
template <typename Record, size_t N> QString StatedElements(const TRecordTextOf<Record> (&texts)[N])
{
    QString elements;
    // Starts at 1, as the caller places the identifier itself; stating it here too would give the
    // record two of them.
    for (size_t i = 1; i < N; ++i) {
        elements +=
            QStringLiteral("<%1>%2</%1>").arg(QLatin1String(texts[i].element), StatedText(texts[i], i));
    }
    return elements;
}

// Reads a record with all the texts of a table filled, then changes them one at a time. The
// helpers are static, which works because GetParam is static too.
class RecordTextsTest : public ::testing::TestWithParam<TTextChangeCase>
{
protected:
    static std::unique_ptr<Device> ReadStatingAll()
    {
        auto device = std::make_unique<Device>();
        // An EXPECT, since the ASSERT macros return without a value and cannot be used in a
        // function that returns one. If reading fails, the caller stops when it does not find the
        // register.
        EXPECT_EQ(
            ReadXml(Wrap(QStringLiteral("<PhysicalRegisters>%1</PhysicalRegisters>")
                             .arg(Physical(StatedText(kRecordTexts[0], 0), StatedElements(kRecordTexts)))),
                    *device),
            DeviceDescriptionV7Parser::kReadOk);
        return device;
    }

    // A virtual register is read only beside a physical one.
    static std::unique_ptr<Device> ReadVirtualStatingAll()
    {
        auto device = std::make_unique<Device>();
        // The physical register HR_A is there only to make the reader take the virtual one; the
        // tests never look at it.
        EXPECT_EQ(ReadXml(Wrap(QStringLiteral("<PhysicalRegisters>%1</PhysicalRegisters><VirtualRegisters><R>"
                                              "<VirtualInformation><UniqueIdentifier>%2</UniqueIdentifier>%3"
                                              "</VirtualInformation></R></VirtualRegisters>")
                                   .arg(Physical("HR_A", "<Address>1</Address>"),
                                        StatedText(kVirtualRecordTexts[0], 0),
                                        StatedElements(kVirtualRecordTexts))),
                          *device),
                  DeviceDescriptionV7Parser::kReadOk);
        return device;
    }

    // Gives the expected result of the row's change. It works on a string built by the test, so it
    // does not touch the characters the reader stored.
    static QString Changed(const QString& text)
    {
        QString changed = text;
        GetParam().change(changed);
        return changed;
    }

    // Whatever is done to one of the texts, or to the record through a setter, leaves every other
    // text as it was read, also once the register is gone.
    template <typename Record, size_t N>
    static void ExpectChangingOneLeavesTheOthers(const TRecordTextOf<Record> (&texts)[N],
                                                 std::unique_ptr<Device> (*read)(), const QString& id)
    {
        // Reads the description anew for each text, because a round ends with the register and
        // device destroyed.
        for (size_t changed = 0; changed < N; ++changed) {
            const TRecordTextOf<Record>& which = texts[changed];
            SCOPED_TRACE(which.element);
            auto device = read();
            auto reg = FindRegister(*device, id);
            ASSERT_TRUE(reg);
            // The cast to the record's own type gives access to getters the base class lacks, and
            // its result is checked before use.
            auto record = std::dynamic_pointer_cast<Record>(reg->GetInformation());
            ASSERT_TRUE(record);
            // Copies of the texts, taken before any change. They may share characters with the
            // record, which is why they are checked along with it and used again once it is gone.
            std::vector<QString> kept;
            for (size_t i = 0; i < N; ++i) {
                kept.push_back(((*record).*texts[i].get)());
                ASSERT_EQ(kept.back(), StatedText(texts[i], i));
            }
            // Checks the other texts twice, in the record and in the copies taken earlier. The
            // changed one is skipped here and checked by the caller.
            auto othersAsRead = [&](const char* after) {
                for (size_t i = 0; i < N; ++i) {
                    if (i != changed) {
                        EXPECT_EQ(((*record).*texts[i].get)(), StatedText(texts[i], i)) << after;
                        EXPECT_EQ(kept[i], StatedText(texts[i], i)) << after;
                    }
                }
            };

            // Changing a returned text must detach it first: the copy shows the change while the
            // record still gives what was read.
            QString copy = ((*record).*which.get)();
            GetParam().change(copy);
            EXPECT_EQ(copy, Changed(StatedText(which, changed)));
            EXPECT_EQ(((*record).*which.get)(), StatedText(which, changed));
            othersAsRead("a returned text changed");

            if (which.set != nullptr) {
                // Starts again from the record's own text, so the value set is the read text
                // changed once, not twice.
                QString set = ((*record).*which.get)();
                GetParam().change(set);
                ((*record).*which.set)(set);
                EXPECT_EQ(((*record).*which.get)(), Changed(StatedText(which, changed)));
                othersAsRead("a text set");
            }

            // Gone first: the kept texts are all that still hold what was read.
            record.reset();
            reg.reset();
            device.reset();
            // This copy was taken before the setter ran and must still hold the text as read. Had
            // the setter written into shared characters, the change would be applied twice and the
            // next check would fail.
            GetParam().change(kept[changed]);
            EXPECT_EQ(kept[changed], Changed(StatedText(which, changed)));
            for (size_t i = 0; i < kept.size(); ++i) {
                if (i != changed) {
                    EXPECT_EQ(kept[i], StatedText(texts[i], i)) << "after the register is gone";
                }
            }
            // The last text still held is changed alone.
            const size_t lastAt = changed == 0 ? 1 : 0;
            // Takes text 0, or text 1 when text 0 was the one changed. It is copied before the
            // list is cleared, so it outlives the other copies and is the last to hold what the
            // reader stored.
            QString last = kept[lastAt];
            kept.clear();
            GetParam().change(last);
            EXPECT_EQ(last, Changed(StatedText(texts[lastAt], lastAt)));
        }
    }
};

// The function for reading and the identifier must fit the table: the register is looked up by the
// text of its row 0.
TEST_P(RecordTextsTest, ChangingOneLeavesTheOthers)
{
    ExpectChangingOneLeavesTheOthers(kRecordTexts, &ReadStatingAll, StatedText(kRecordTexts[0], 0));
}

TEST_P(RecordTextsTest, ChangingOneOfAVirtualRecordLeavesTheOthers)
{
    ExpectChangingOneLeavesTheOthers(kVirtualRecordTexts, &ReadVirtualStatingAll,
                                     StatedText(kVirtualRecordTexts[0], 0));
}

INSTANTIATE_TEST_SUITE_P(Changes, RecordTextsTest, ::testing::ValuesIn(kTextChangeCases),
                         [](const auto& row) { return std::string(row.param.name); });
} // namespace

namespace {
// How a record is copied: a new record, or one made first and then given the texts.
struct TRecordCopyCase
{
    const char* name;
    // Returns the copy by value, so the result does not depend on the record passed in, which the
    // test destroys afterwards.
    PhysicalInformation (*copy)(const PhysicalInformation&);
};

void PrintTo(const TRecordCopyCase& row, std::ostream* os) { *os << row.name; }

const TRecordCopyCase kRecordCopyCases[] = {
    {"Constructed", [](const PhysicalInformation& from) { return PhysicalInformation(from); }},
    {"Assigned",
     [](const PhysicalInformation& from) {
         // Made empty first, so that the texts arrive through assignment and not through the copy
         // constructor.
         PhysicalInformation to;
         to = from;
         return to;
     }},
    // Given the same texts again: the references it held are let go as the new ones are taken.
    {"AssignedOverTheSameTexts",
     [](const PhysicalInformation& from) {
         PhysicalInformation to(from);
         to = from;
         // The right side is a temporary copied from the target itself, so the target's old texts
         // are let go while the new ones refer to the same characters.
         to = PhysicalInformation(to);
         return to;
     }},
};

// Allocates blocks of every size a record's texts can take and fills them, as the allocations after
// a release would: a block let go too early is taken over and its characters overwritten.
std::vector<QString> TakeOverFreedBlocks()
{
    std::vector<QString> filled;
    // Covers lengths from 1 to 512 characters, a separate allocation for each. The caller must
    // keep the returned list: once it is destroyed, the blocks are free again and nothing holds
    // them overwritten.
    for (qsizetype size = 1; size <= 512; ++size) {
        filled.emplace_back(size, u'#');
    }
    return filled;
}

class RecordCopyTest : public ::testing::TestWithParam<TRecordCopyCase>
{
};

// The reader keeps a record's texts in one block. A copy of the record, once the record it was made
// from is gone, keeps each text as read until that very text of the copy is let go.
TEST_P(RecordCopyTest, KeepsEveryTextUntilItIsLetGo)
{
    // The texts every record has, in the order the copy lets them go (the first is the identifier).
    const TRecordText* const texts[] = {&kRecordTexts[0], &kRecordTexts[1], &kRecordTexts[2],
                                        &kRecordTexts[3], &kRecordTexts[4], &kRecordTexts[8]};
    QString elements;
    for (size_t i = 1; i < std::size(texts); ++i) {
        elements += QStringLiteral("<%1>%2</%1>")
                        .arg(QLatin1String(texts[i]->element), QLatin1String(texts[i]->element) + " text");
    }
    // Declared outside the block and filled inside it, so that the copy outlives the device, the
    // register and the record it was made from.
    std::optional<PhysicalInformation> copy;
    {
        Device device;
        ASSERT_EQ(ReadXml(Wrap(QStringLiteral("<PhysicalRegisters>%1</PhysicalRegisters>")
                                   .arg(Physical(QStringLiteral("UniqueIdentifier text"), elements))),
                          device),
                  DeviceDescriptionV7Parser::kReadOk);
        const auto reg = FindRegister(device, QStringLiteral("UniqueIdentifier text"));
        ASSERT_TRUE(reg);
        const auto record = std::dynamic_pointer_cast<PhysicalInformation>(reg->GetInformation());
        ASSERT_TRUE(record);
        // The last use of the original: at the closing brace the record, the register and the
        // device are gone, and the copy alone holds the texts.
        copy.emplace(GetParam().copy(*record));
    }
    // Replaces the texts one after the other and checks the whole set after each step. With let =
    // 1 the identifier and the mnemonic read "let go", while the expanded name must still read
    // "ExpandedName text".
    for (size_t let = 0; let < std::size(texts); ++let) {
        ((*copy).*texts[let]->set)(QStringLiteral("let go"));
        // Has to come after the setter and before the checks, and stay alive during them: if the
        // setter freed the shared block too early, one of these strings can now occupy it and the
        // remaining texts would read as '#'.
        const std::vector<QString> takenOver = TakeOverFreedBlocks();
        for (size_t i = 0; i < std::size(texts); ++i) {
            const QString expected =
                i <= let ? QStringLiteral("let go") : QLatin1String(texts[i]->element) + " text";
            EXPECT_EQ(((*copy).*texts[i]->get)().toStdString(), expected.toStdString())
                << texts[i]->element << " after " << texts[let]->element << " was let go";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Copies, RecordCopyTest, ::testing::ValuesIn(kRecordCopyCases),
                         [](const auto& row) { return std::string(row.param.name); });
} // namespace
