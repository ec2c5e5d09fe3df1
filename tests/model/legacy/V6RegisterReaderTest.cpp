/*
 * Checks how CDeviceDescriptionV6Parser builds registers, above all how a register takes parts
 * from the base register it names. The fixture tests read v6-inheritance.kdd anew and compare
 * shared pointers, since inheritance passes on the same objects and not copies. The other tests
 * compose registers from Physical56, Virtual56 and Based and read them through ReadPhysical. Three
 * outcomes must not be confused: a register with no base gets printable defaults such as \"true\",
 * one whose base is not found gets bare statements and rules, and one with a base found shares the
 * base's objects.
 */
#include "model/legacy/V6RegisterReader.h"

#include <gtest/gtest.h>

#include "LegacyTestSupport.h"
#include "model/legacy/CDeviceDescriptionV6Parser.h"

namespace {
using CDeviceDescriptionController::kReadOk;
using CDeviceDescriptionController::kReadRejected;
using LegacyTest::FindRegister;
using LegacyTest::IsExactly;
using LegacyTest::Physical56;
using LegacyTest::Printed;

// Wraps the registers as version 6. Without virtuals the description has no VirtualRegisters
// element.
LegacyTest::TReadResult ReadPhysical(const QString& registers, const QString& virtuals = {})
{
    return LegacyTest::ReadBytes(&CDeviceDescriptionV6Parser::ReadDevice,
                                 LegacyTest::Wrap56(6, registers, virtuals));
}

// Gives a virtual register with nothing but an identifier in its information; parts follow as
// siblings, for example a Composition.
QString Virtual56(const QString& id, const QString& parts = {})
{
    return QStringLiteral(
               "<R><VirtualInformation><UniqueIdentifier>%1</UniqueIdentifier></VirtualInformation>%2</R>")
        .arg(id, parts);
}

// A SpecialDependency that names a base and states no rules of its own, for use as the parts of a
// register.
QString Based(const QString& base)
{
    return QStringLiteral(
               "<SpecialDependency><BaseRegister><UniqueIdentifier>%1</UniqueIdentifier></BaseRegister>"
               "</SpecialDependency>")
        .arg(base);
}

// Register gives the first register of a name: HR_BASE appears twice in the file.
class V6InheritanceTest : public LegacyTest::TFixtureFileTest
{
protected:
    // Binds the version-6 reader to the inheritance file; SetUp of the base class does the
    // reading.
    V6InheritanceTest()
        : TFixtureFileTest(&CDeviceDescriptionV6Parser::ReadDevice, "v6-inheritance.kdd")
    {
    }
};

// Follows a chain of three registers, in which HR_MID builds on HR_BASE and HR_LEAF on HR_MID.
TEST_F(V6InheritanceTest, ChainPassesPartsDownAsTheSameObjects)
{
    // Comparing shared pointers below compares addresses. An equal copy would fail, which is
    // intended: the objects themselves are passed down.
    const auto base = Register("HR_BASE");
    const auto mid = Register("HR_MID");
    const auto leaf = Register("HR_LEAF");
    // HR_MID states only Writable: the rest of its Access is the default, never the base register's.
    EXPECT_EQ(Printed(mid->GetConstraints().GetAccess().GetWritable()), QStringLiteral("W2"));
    EXPECT_EQ(Printed(mid->GetConstraints().GetAccess().GetDisplayable()), QStringLiteral("true"));
    EXPECT_EQ(Printed(mid->GetConstraints().GetAccess().GetDynamic()), QStringLiteral("false"));
    // Access and Range are inherited separately: HR_MID has its own Access, yet still shares the
    // Range of HR_BASE.
    EXPECT_EQ(mid->GetConstraints().GetRange().GetLowerLimit(),
              base->GetConstraints().GetRange().GetLowerLimit());
    // HR_LEAF states nothing: it holds HR_MID's objects, and through them HR_BASE's range.
    EXPECT_EQ(leaf->GetConstraints().GetAccess().GetWritable(),
              mid->GetConstraints().GetAccess().GetWritable());
    EXPECT_EQ(leaf->GetConstraints().GetRange().GetUpperLimit(),
              base->GetConstraints().GetRange().GetUpperLimit());
    // The rules pass through two levels. HR_MID has to hold the rule of HR_BASE itself for HR_LEAF
    // to receive it.
    EXPECT_EQ(leaf->GetSpecialDependency().GetAfterWriteRule(),
              base->GetSpecialDependency().GetAfterWriteRule());
    EXPECT_EQ(leaf->GetSpecialDependency().GetBeforeWriteRule(),
              base->GetSpecialDependency().GetBeforeWriteRule());
    // Makes sure that the shared rule is a real one; two defaults would say little about
    // inheritance.
    EXPECT_TRUE(IsExactly<RequestUserConfirmation>(leaf->GetSpecialDependency().GetBeforeWriteRule()));
    // HR_MID's own formatting took every part but the type conversion and string representation from HR_BASE.
    const VisualFormatting midFormatting = mid->GetVisualFormatting();
    // The target type is a part that HR_MID states for itself.
    EXPECT_EQ(midFormatting.GetTypeConversion().GetTargetType(), QStringLiteral("double"));
    EXPECT_EQ(midFormatting.GetComplexRepresentation(),
              base->GetVisualFormatting().GetComplexRepresentation());
    EXPECT_EQ(midFormatting.GetValueTransformation().GetTransformation(),
              base->GetVisualFormatting().GetValueTransformation().GetTransformation());
    EXPECT_EQ(midFormatting.GetAffixAppend().GetSuffix(), QStringLiteral("S"));
    // The string representation is not taken over by a register with its own VisualFormatting: it
    // gets the plain base class object.
    EXPECT_TRUE(IsExactly<StringRepresentation>(midFormatting.GetStringRepresentation()));
    // A register without VisualFormatting takes the whole of its base's, string representation included.
    EXPECT_EQ(leaf->GetVisualFormatting().GetTypeConversion().GetTargetType(), QStringLiteral("double"));
    EXPECT_EQ(leaf->GetVisualFormatting().GetStringRepresentation(), midFormatting.GetStringRepresentation());
}

// The mirror image of HR_MID: the register states a Range and no Access, so the whole Access comes
// from the base while its own lower limit \"L2\" stays.
TEST_F(V6InheritanceTest, RangeOnlyTakesAccessFromTheBase)
{
    const auto base = Register("HR_BASE");
    const auto reg = Register("HR_RANGE_ONLY");
    EXPECT_EQ(reg->GetConstraints().GetAccess().GetWritable(),
              base->GetConstraints().GetAccess().GetWritable());
    EXPECT_EQ(reg->GetConstraints().GetAccess().GetDynamic(),
              base->GetConstraints().GetAccess().GetDynamic());
    EXPECT_EQ(Printed(reg->GetConstraints().GetRange().GetLowerLimit()), QStringLiteral("L2"));
}

// One row: the identifier of a register in the file whose named base cannot be found.
struct TMissingBaseCase
{
    const char* name;
    const char* id;
};

void PrintTo(const TMissingBaseCase& row, std::ostream* os) { *os << row.name; }

// Adds the parameter through WithParamInterface because V6InheritanceTest already derives from
// ::testing::Test; TestWithParam would bring in a second Test base.
class V6MissingBaseTest : public V6InheritanceTest, public ::testing::WithParamInterface<TMissingBaseCase>
{
};

TEST_P(V6MissingBaseTest, GivesEmptyStatementsAndRules)
{
    const auto reg = Register(GetParam().id);
    const Constraints constraints = reg->GetConstraints();
    // The braced list needs all five getters to return the same pointer type. The check asks for
    // the exact class, as an Expression with default text would mean that the register was treated
    // as having no base.
    for (const auto& statement :
         {constraints.GetAccess().GetWritable(), constraints.GetAccess().GetDisplayable(),
          constraints.GetAccess().GetDynamic(), constraints.GetRange().GetLowerLimit(),
          constraints.GetRange().GetUpperLimit()}) {
        EXPECT_TRUE(IsExactly<Statement>(statement)) << Printed(statement).toStdString();
    }
    // Rules and complex representation follow the same pattern as the statements: plain base class
    // objects, not null pointers.
    EXPECT_TRUE(IsExactly<BeforeWriteRule>(reg->GetSpecialDependency().GetBeforeWriteRule()));
    EXPECT_TRUE(IsExactly<AfterWriteRule>(reg->GetSpecialDependency().GetAfterWriteRule()));
    EXPECT_TRUE(IsExactly<ComplexRepresentation>(reg->GetVisualFormatting().GetComplexRepresentation()));
}

// A base is looked up among the registers read so far and by exact name. A base further down in
// the file or one spelled with other capitals therefore counts as missing.
const TMissingBaseCase kMissingBaseCases[] = {
    {"BaseReadLater", "HR_EARLY"},
    {"BaseDiffersInLetterCase", "HR_CASE"},
};

// Turns each row into a test of its own, which reads the file again through the inherited SetUp.
INSTANTIATE_TEST_SUITE_P(Cases, V6MissingBaseTest, ::testing::ValuesIn(kMissingBaseCases),
                         [](const auto& row) { return std::string(row.param.name); });

// With two registers of one name the search stops at the earlier one, so the child must show \"W\"
// from there.
TEST_F(V6InheritanceTest, TwoRegistersOfOneNameTheEarlierIsTheBase)
{
    const auto child = Register("HR_DUP_CHILD");
    EXPECT_EQ(Printed(child->GetConstraints().GetAccess().GetWritable()), QStringLiteral("W"));
}

TEST_F(V6InheritanceTest, DependencyWithoutChildNodesNamesNoBase)
{
    const auto reg = Register("HR_NO_DEPENDENCY");
    EXPECT_EQ(reg->GetSpecialDependency().GetBaseRegister(), QString());
    // The default \"true\" shows that the register counts as having no base. Had the empty
    // dependency been taken for a base that is missing, a bare Statement would stand here and
    // print nothing.
    EXPECT_EQ(Printed(reg->GetConstraints().GetAccess().GetWritable()), QStringLiteral("true"));
}

TEST_F(V6InheritanceTest, VirtualRegistersShareTheCompositionOfAVirtualBaseOnly)
{
    const auto base = std::dynamic_pointer_cast<VirtualRegister>(Register("VR_BASE"));
    const auto child = std::dynamic_pointer_cast<VirtualRegister>(Register("VR_CHILD"));
    const auto ownEmpty = std::dynamic_pointer_cast<VirtualRegister>(Register("VR_OWN_EMPTY"));
    const auto fromPhysical = std::dynamic_pointer_cast<VirtualRegister>(Register("VR_FROM_PHYSICAL"));
    // One fatal check for the four casts, since each pointer is used below.
    ASSERT_TRUE(base && child && ownEmpty && fromPhysical);
    EXPECT_EQ(base->GetComposition().GetConcatenations()->size(), 2);
    // The lists are compared by address: the child holds the list of its base and not a copy, so a
    // change made through one would show in the other.
    EXPECT_EQ(child->GetComposition().GetConcatenations(), base->GetComposition().GetConcatenations());
    // An empty Composition of its own counts as stated and keeps the base's list out.
    EXPECT_TRUE(ownEmpty->GetComposition().GetConcatenations()->isEmpty());
    // A physical base has no composition to give, so the list is empty but still present.
    EXPECT_TRUE(fromPhysical->GetComposition().GetConcatenations()->isEmpty());
    // A virtual register can take the parts of a physical one.
    EXPECT_EQ(fromPhysical->GetConstraints().GetAccess().GetWritable(),
              Register("HR_BASE")->GetConstraints().GetAccess().GetWritable());
}

TEST_F(V6InheritanceTest, EveryRegisterKnowsItsKind)
{
    for (const auto& reg : *m_result.device.GetDeviceRegisters().GetRegisters()) {
        // The class of the register is the reference and the flag in its information has to match
        // it, as other code may ask either of them.
        const bool isVirtual = std::dynamic_pointer_cast<VirtualRegister>(reg) != nullptr;
        EXPECT_EQ(reg->GetInformation()->IsPhysical(), !isVirtual)
            << reg->GetInformation()->GetUniqueIdentifier().toStdString();
    }
}

TEST(V6RegisterReaderTest, RegisterWithoutPartsGetsSeparateDefaultStatements)
{
    // The smallest register: an identifier and an address, with no base and no parts.
    const auto result = ReadPhysical(Physical56(QStringLiteral("HR_A")));
    ASSERT_EQ(result.code, kReadOk) << result.error.toStdString();
    const auto reg = FindRegister(result.device, QStringLiteral("HR_A"));
    const Constraints constraints = reg->GetConstraints();
    EXPECT_EQ(Printed(constraints.GetAccess().GetWritable()), QStringLiteral("true"));
    EXPECT_EQ(Printed(constraints.GetAccess().GetDisplayable()), QStringLiteral("true"));
    EXPECT_EQ(Printed(constraints.GetAccess().GetDynamic()), QStringLiteral("false"));
    EXPECT_EQ(Printed(constraints.GetRange().GetLowerLimit()), QStringLiteral("true"));
    EXPECT_EQ(Printed(constraints.GetRange().GetUpperLimit()), QStringLiteral("true"));
    // Both statements print \"true\" but must be separate objects, so that a change to one does
    // not reach the other.
    EXPECT_NE(constraints.GetAccess().GetWritable(), constraints.GetAccess().GetDisplayable());
    EXPECT_NE(constraints.GetRange().GetLowerLimit(), constraints.GetRange().GetUpperLimit());
    EXPECT_TRUE(IsExactly<BeforeWriteRule>(reg->GetSpecialDependency().GetBeforeWriteRule()));
    const auto information = reg->GetInformation();
    EXPECT_EQ(Printed(information->GetSigned()), QStringLiteral("true"));
    // The size falls back to 4 when nothing is stated, as the tests of unread fields below rely on
    // too.
    EXPECT_EQ(information->GetSizeConcatenation(), 4);
    EXPECT_FALSE(information->GetAlwaysWrites());
}

// A Range that is present but empty is not the same as an absent one. Here the limits are bare
// statements, while a register without any Range gets limits that print \"true\".
TEST(V6RegisterReaderTest, EmptyRangeGivesEmptyLimits)
{
    const auto result =
        ReadPhysical(Physical56(QStringLiteral("HR_A"), QStringLiteral("<Address>1</Address>"),
                                QStringLiteral("<Constraints><Range/></Constraints>")));
    ASSERT_EQ(result.code, kReadOk) << result.error.toStdString();
    const Range range = FindRegister(result.device, QStringLiteral("HR_A"))->GetConstraints().GetRange();
    EXPECT_TRUE(IsExactly<Statement>(range.GetLowerLimit()));
    EXPECT_TRUE(IsExactly<Statement>(range.GetUpperLimit()));
}

// One row: the children of PhysicalInformation after the identifier and what they convert to. For
// a row with kept set to false, address and directAccess are not looked at.
struct TInformationCase
{
    const char* name;
    const char* information;
    bool kept; // false: the register is left out
    uint16_t address;
    bool directAccess;
};

void PrintTo(const TInformationCase& row, std::ostream* os) { *os << row.name; }

// Addresses are reduced to 16 bits: 70000 - 65536 = 4464, and -1 becomes 65535. The dollar sign
// marks hexadecimal, so $1F is 1 * 16 + 15 = 31. An empty DirectAccess reads as false and keeps
// the register, whereas an empty Address drops it.
const TInformationCase kInformationCases[] = {
    {"Decimal", "<Address>7</Address>", true, 7, false},
    {"Wraps", "<Address>70000</Address>", true, 4464, false},
    {"Negative", "<Address>-1</Address>", true, 65535, false},
    {"Dollar", "<Address>$1F</Address>", true, 31, false},
    {"DirectAccessTrue", "<Address>1</Address><DirectAccess>TRUE</DirectAccess>", true, 1, true},
    {"DirectAccessOne", "<Address>1</Address><DirectAccess>1</DirectAccess>", true, 1, true},
    {"DirectAccessEmpty", "<Address>1</Address><DirectAccess/>", true, 1, false},
    {"AddressWord", "<Address>abc</Address>", false, 0, false},
    {"AddressEmpty", "<Address/>", false, 0, false},
    {"AddressAbsent", "", false, 0, false},
    {"DirectAccessWord", "<Address>1</Address><DirectAccess>yes</DirectAccess>", false, 0, false},
    {"MnemonicHoldsElement", "<Address>1</Address><Mnemonic><B/></Mnemonic>", false, 0, false},
};

class V6InformationTest : public ::testing::TestWithParam<TInformationCase>
{
};

// A register whose address does not convert has no identity; it is left out with a log line rather
// than kept nameless in the list.
TEST_P(V6InformationTest, ConvertsAddressAndDirectAccess)
{
    // HR_NEXT follows the register under test and shows that a dropped register does not end the
    // reading of the list.
    const auto result =
        ReadPhysical(Physical56(QStringLiteral("HR_X"), QString::fromLatin1(GetParam().information)) +
                     Physical56(QStringLiteral("HR_NEXT")));
    ASSERT_EQ(result.code, kReadOk) << result.error.toStdString();
    const auto reg = FindRegister(result.device, QStringLiteral("HR_X"));
    // For a register left out, the remaining list, the number of warnings and the place they name
    // are checked, and then the test ends, since there is no register to look at.
    if (!GetParam().kept) {
        EXPECT_EQ(LegacyTest::RegisterIds(result.device), QStringList{QStringLiteral("HR_NEXT")});
        ASSERT_EQ(result.warnings.size(), 1);
        // The index counts from 1, so R[1] is HR_X, the first of the two registers.
        EXPECT_TRUE(result.warnings.first().contains(QStringLiteral("PhysicalRegisters/R[1] left out")))
            << result.warnings.first().toStdString();
        return;
    }
    ASSERT_TRUE(reg);
    EXPECT_EQ(reg->GetInformation()->GetAddress(), GetParam().address);
    EXPECT_EQ(reg->GetInformation()->GetDirectAccess(), GetParam().directAccess);
    // A value that wraps or an empty DirectAccess is accepted without any remark.
    EXPECT_TRUE(result.warnings.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Cases, V6InformationTest, ::testing::ValuesIn(kInformationCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(V6RegisterReaderTest, UnreadInformationFieldsAndChildrenAreIgnored)
{
    // The fields carry values that differ from the defaults, for instance a size of 9 against 4,
    // so a field read by mistake would show.
    const QString physical = Physical56(
        QStringLiteral("HR_A"),
        QStringLiteral(
            "<Address>1</Address><RegisterAttribute>R</RegisterAttribute><SizeConcatenation>9"
            "</SizeConcatenation><AlwaysWrites>true</AlwaysWrites><StringFormat>%x</StringFormat>"),
        QStringLiteral("<Unknown><Deep/></Unknown>"));
    const QString virtuals =
        QStringLiteral("<R><VirtualInformation><UniqueIdentifier>VR_A</UniqueIdentifier>"
                       "<StringConcatenation>1</StringConcatenation><Format>IPV4</Format>"
                       "<Mnemonic>M</Mnemonic></VirtualInformation></R>");
    const auto result = ReadPhysical(physical, virtuals);
    ASSERT_EQ(result.code, kReadOk) << result.error.toStdString();
    const auto physicalInfo = FindRegister(result.device, QStringLiteral("HR_A"))->GetInformation();
    EXPECT_EQ(physicalInfo->GetRegisterAttribute(), QString());
    EXPECT_EQ(physicalInfo->GetSizeConcatenation(), 4);
    EXPECT_FALSE(physicalInfo->GetAlwaysWrites());
    // StringFormat is among the fields that are read, which shows that the others are skipped one
    // by one and not because the information as a whole was ignored.
    EXPECT_EQ(physicalInfo->GetStringFormat(), QStringLiteral("%x"));
    const auto virtualInfo = std::dynamic_pointer_cast<VirtualInformation>(
        FindRegister(result.device, QStringLiteral("VR_A"))->GetInformation());
    ASSERT_TRUE(virtualInfo);
    // The two fields stay empty even though the XML fills them; the mnemonic beside them is taken.
    EXPECT_EQ(virtualInfo->GetStringConcatenation(), QString());
    EXPECT_EQ(virtualInfo->GetFormat(), QString());
    EXPECT_EQ(virtualInfo->GetMnemonic(), QStringLiteral("M"));
    EXPECT_FALSE(virtualInfo->IsPhysical());
    // A virtual register needs no Address in version 6: it is kept with address 0.
    EXPECT_EQ(virtualInfo->GetAddress(), 0);
    EXPECT_EQ(virtualInfo->GetSizeConcatenation(), 4);
}

TEST(V6RegisterReaderTest, CompositionTakesEachComponentWithTheValueExpression)
{
    // The components sit in elements called X, Y and Z to show that the text inside counts and not
    // the element name. HR_B and HR_C do not exist as registers, and the names are still taken
    // over unchecked.
    const auto result = ReadPhysical(
        Physical56(QStringLiteral("HR_A")),
        Virtual56(QStringLiteral("VR_A"), QStringLiteral("<Composition><Concatenation><X>HR_A</X><Y>HR_B</Y>"
                                                         "<Z>HR_C</Z></Concatenation></Composition>")) +
            Virtual56(QStringLiteral("VR_B"), QStringLiteral("<Composition><Other/></Composition>")));
    ASSERT_EQ(result.code, kReadOk) << result.error.toStdString();
    const auto reg =
        std::dynamic_pointer_cast<VirtualRegister>(FindRegister(result.device, QStringLiteral("VR_A")));
    ASSERT_TRUE(reg);
    QStringList components;
    for (const auto& concatenation : *reg->GetComposition().GetConcatenations()) {
        components.append(concatenation->GetRegister());
    }
    EXPECT_EQ(components, (QStringList{"HR_A", "HR_B", "HR_C"}));
    const auto empty =
        std::dynamic_pointer_cast<VirtualRegister>(FindRegister(result.device, QStringLiteral("VR_B")));
    ASSERT_TRUE(empty);
    // A Composition without a Concatenation gives an empty list, not a null one, and the register
    // is kept.
    EXPECT_TRUE(empty->GetComposition().GetConcatenations()->isEmpty());
}

TEST(V6RegisterReaderTest, AbsentBaseFromAnotherReadingIsNotFound)
{
    // Each reading has its own registers: a base named only in an earlier file is not found.
    ASSERT_EQ(
        ReadPhysical(Physical56(QStringLiteral("HR_SHARED"), QStringLiteral("<Address>1</Address>"),
                                QStringLiteral("<Constraints><Access><Writable><Expression>W</Expression>"
                                               "</Writable></Access></Constraints>")))
            .code,
        kReadOk);
    // Uses the base name of the previous reading. If registers were remembered between calls,
    // HR_CHILD would now receive the statement \"W\".
    const auto result =
        ReadPhysical(Physical56(QStringLiteral("HR_CHILD"), QStringLiteral("<Address>1</Address>"),
                                Based(QStringLiteral("HR_SHARED"))));
    ASSERT_EQ(result.code, kReadOk);
    // A bare Statement is the sign of a base that was named but not found, the same result as in
    // V6MissingBaseTest.
    EXPECT_TRUE(IsExactly<Statement>(
        FindRegister(result.device, QStringLiteral("HR_CHILD"))->GetConstraints().GetAccess().GetWritable()));
}
} // namespace
