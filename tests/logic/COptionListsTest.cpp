/*
 * Checks which option texts a register offers, how an if or a switch on another register's cached
 * value chooses between option lists, and which decimal exponent a formula yields. Tests build
 * formats, install registers with UseDevice, store values with SetValue and only then ask. Some go
 * through GetOptionList by register name; others call the choosing functions directly with
 * conditions and cases of their own.
 */
#include "logic/COptionLists.h"

#include <gtest/gtest.h>

#include "ConversionFixture.h"
#include "logic/CConversionResult.h"

namespace {
namespace Logic = CRegistersLogicController;
using namespace ConversionFixture; // NOLINT(google-build-using-namespace): test helpers only

class COptionListsTest : public TConversionTest
{
protected:
    static QStringList OptionsOf(const QString& id, bool useString = false)
    {
        // The list is copied out of the pointer, so the result must not be null, even for an
        // unknown register.
        return *Logic::GetOptionList(id, useString);
    }

    /// HR_MODE chooses the options of HR_IF (IF HR_MODE>=2) and HR_SWITCH (cases 0, 1 and -1).
    static void UseChoosingDevice()
    {
        TFormat byIf;
        byIf.complex = std::make_shared<EnumerationIfConditional>(
            std::make_shared<Expression>(QStringLiteral("HR_MODE>=2")), Options({"0", "HIGH"}),
            Options({"0", "LOW A", "1", "LOW B"}));
        auto cases = MakeSharedList<EnumerationConditionalCase>();
        // The first element is written as std::pair to fix the element type of the braced list;
        // the shorter ones convert to it.
        for (const auto& [value, text] : {std::pair{"0", "ZERO"}, {"1", "ONE"}, {"-1", "NONE"}}) {
            cases->append(std::make_shared<EnumerationConditionalCase>(
                QString::fromLatin1(value), EnumerationConditionalStatement(Items({"7", text}))));
        }
        // The default statement is empty, so a mode without a case of its own, such as 3, leaves
        // HR_SWITCH without options.
        TFormat bySwitch;
        bySwitch.complex = std::make_shared<EnumerationSwitchConditional>(
            Expression(QStringLiteral("HR_MODE")), EnumerationConditionalStatement(), cases);
        UseDevice({Physical(QStringLiteral("HR_MODE")), Physical(QStringLiteral("HR_IF"), byIf),
                   Physical(QStringLiteral("HR_SWITCH"), bySwitch)});
    }
};

TEST_F(COptionListsTest, ListsTheTextsOfTheRepresentationAsked)
{
    // The complex and string formats are kept apart: asking for the one a register lacks gives an
    // empty list, not the other's texts. A decimal format has no texts to list, so it gives an
    // empty list too.
    TFormat complexOnly;
    complexOnly.complex = Options({"0", "OFF", "1", "ON", "2", "AUTO"});
    TFormat stringOnly;
    stringOnly.string = Options({"5", "FIVE"});
    TFormat decimals;
    decimals.complex = std::make_shared<DecimalFormatting>(QStringLiteral("2"));
    UseDevice({Physical(QStringLiteral("HR_COMPLEX"), complexOnly),
               Physical(QStringLiteral("HR_STRING"), stringOnly),
               Physical(QStringLiteral("HR_DECIMALS"), decimals)});

    EXPECT_EQ(OptionsOf(QStringLiteral("HR_COMPLEX")), (QStringList{"OFF", "ON", "AUTO"}));
    EXPECT_TRUE(OptionsOf(QStringLiteral("HR_COMPLEX"), true).isEmpty());
    EXPECT_EQ(OptionsOf(QStringLiteral("HR_STRING"), true), QStringList{"FIVE"});
    EXPECT_TRUE(OptionsOf(QStringLiteral("HR_STRING")).isEmpty());
    EXPECT_TRUE(OptionsOf(QStringLiteral("HR_DECIMALS")).isEmpty());
    EXPECT_TRUE(OptionsOf(QStringLiteral("HR_UNKNOWN")).isEmpty());
    // Every call hands out a list of its own.
    EXPECT_NE(Logic::GetOptionList(QStringLiteral("HR_COMPLEX"), false),
              Logic::GetOptionList(QStringLiteral("HR_COMPLEX"), false));
}

struct TChoiceCase
{
    const char* name;
    int64_t mode; // cached value of HR_MODE
    QStringList ifOptions;
    QStringList switchOptions;
};

// Names the row in test output; the default would dump the raw bytes.
void PrintTo(const TChoiceCase& row, std::ostream* os) { *os << row.name; }

class COptionListsChoiceTest : public COptionListsTest, public ::testing::WithParamInterface<TChoiceCase>
{
};

TEST_P(COptionListsChoiceTest, ChoosesOptionsByAnotherRegistersValue)
{
    UseChoosingDevice();
    // Options are chosen when asked for, so a value stored after the device was installed still
    // decides them.
    Logic::SetValue(QStringLiteral("HR_MODE"), GetParam().mode);
    EXPECT_EQ(OptionsOf(QStringLiteral("HR_IF")), GetParam().ifOptions);
    EXPECT_EQ(OptionsOf(QStringLiteral("HR_SWITCH")), GetParam().switchOptions);
}

// ModeTwo is the edge of HR_MODE>=2. In Low32Bits the switch sees 4294967297 cut to 1 and picks
// ONE, while the if condition still holds for the register and gives HIGH.
const TChoiceCase kChoiceCases[] = {
    {"ModeThree", 3, {"HIGH"}, {}},
    {"ModeTwo", 2, {"HIGH"}, {}},
    {"ModeOne", 1, {"LOW A", "LOW B"}, {"ONE"}},
    {"ModeZero", 0, {"LOW A", "LOW B"}, {"ZERO"}},
    {"ModeFive", 5, {"HIGH"}, {}},
    // Without a value the register reads as -1 for both choices (the parser sees the no-value marker).
    {"NoValue", Logic::NoValue, {"HIGH"}, {"NONE"}},
    // Only the low 32 bits count: 2^32 + 1 is 1.
    {"Low32Bits", (int64_t{1} << 32) + 1, {"HIGH"}, {"ONE"}},
};

INSTANTIATE_TEST_SUITE_P(Modes, COptionListsChoiceTest, ::testing::ValuesIn(kChoiceCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(COptionListsTest, IfConditionGetsTheNamedRegisterAsValue)
{
    // The register before ">=" is VALUE: "HR_MODE>=2" and "VALUE>=2" agree.
    UseDevice({Physical(QStringLiteral("HR_MODE"))});
    Logic::SetValue(QStringLiteral("HR_MODE"), 4);
    const auto thenOptions = Options({"1", "THEN"});
    const auto elseOptions = Options({"1", "ELSE"});
    const auto condition = [](const char* text) {
        return std::make_shared<Expression>(QString::fromLatin1(text));
    };
    // Pointers are compared here: the chosen list itself comes back, not a copy. HR_MODE is 4, so
    // VALUE is 4 too and 4>=4 holds.
    EXPECT_EQ(Logic::ChooseEnumerationByIf(condition("HR_MODE>=VALUE"), thenOptions, elseOptions),
              thenOptions);
    // No register stands before the "=" here, so VALUE does not take the 4 of HR_MODE and the else
    // options are chosen.
    EXPECT_EQ(Logic::ChooseEnumerationByIf(condition("VALUE=4"), thenOptions, elseOptions), elseOptions);
    EXPECT_EQ(Logic::ChooseEnumerationByIf(condition("HR_MODE=VALUE"), thenOptions, elseOptions),
              thenOptions);
}

TEST_F(COptionListsTest, SwitchCaseThatIsNoIntegerNeverMatches)
{
    UseDevice({Physical(QStringLiteral("HR_MODE"))});
    Logic::SetValue(QStringLiteral("HR_MODE"), 3);
    auto cases = MakeSharedList<EnumerationConditionalCase>();
    // The two malformed texts come before "3", so a match that read only part of a text would stop
    // at one of them and return the wrong association.
    for (const char* value : {"x3", " 3x", "3"}) {
        cases->append(std::make_shared<EnumerationConditionalCase>(
            QString::fromLatin1(value), EnumerationConditionalStatement(Items({"1", value}))));
    }
    const auto chosen = Logic::ChooseEnumerationBySwitch(Expression(QStringLiteral("HR_MODE")), cases);
    ASSERT_TRUE(chosen);
    ASSERT_EQ(chosen->GetAssociations()->size(), 1);
    EXPECT_EQ(chosen->GetAssociations()->at(0)->GetRepresentation(), QStringLiteral("3"));
}

TEST_F(COptionListsTest, DecimalExponentComesFromTheFormulaWithTheGivenValue)
{
    TFormat byFormula;
    // The formula adds the number passed in to HR_DPPO: 0 + 2 gives 2 and -3 + 2 gives -1, so a
    // negative exponent is a valid result.
    byFormula.complex = std::make_shared<DecimalFormatting>(QStringLiteral("VALUE+HR_DPPO"));
    UseDevice({Physical(QStringLiteral("HR_DPPO")), Physical(QStringLiteral("HR_SP"), byFormula),
               Physical(QStringLiteral("HR_PLAIN"))});
    Logic::SetValue(QStringLiteral("HR_DPPO"), 2);

    int exponent = -1;
    ASSERT_EQ(Logic::GetDecimalExponent(QStringLiteral("HR_SP"), QStringLiteral("0"), exponent),
              Logic::kConversionOk);
    EXPECT_EQ(exponent, 2);
    ASSERT_EQ(Logic::GetDecimalExponent(QStringLiteral("HR_SP"), QStringLiteral("-3"), exponent),
              Logic::kConversionOk);
    EXPECT_EQ(exponent, -1);
    // HR_PLAIN has no decimal format and so no formula; its exponent is 0 and the call still
    // succeeds.
    ASSERT_EQ(Logic::GetDecimalExponent(QStringLiteral("HR_PLAIN"), QStringLiteral("0"), exponent),
              Logic::kConversionOk);
    EXPECT_EQ(exponent, 0);

    QString message;
    // "1.5" is no integer, so the call reports an error and fills the optional message.
    EXPECT_EQ(Logic::GetDecimalExponent(QStringLiteral("HR_SP"), QStringLiteral("1.5"), exponent, &message),
              Logic::kConversionError);
    EXPECT_FALSE(message.isEmpty());
}
} // namespace
