/*
 * Decides which enumeration applies to a register and how many decimals a decimal-formatted value
 * has. GetOptionList takes one of the register's two representation slots;
 * RepresentationEnumeration returns a plain enumeration as it is and sends a conditional one on to
 * the IF or SWITCH choice. Both choices read the cached value of the register named in the
 * condition, not of the register whose options are asked for. The decimal functions evaluate the
 * formatting's exponent as an expression with the number as VALUE. GetOptionList and
 * GetDecimalExponent catch evaluation errors; the other functions let them through.
 */
#include "logic/COptionLists.h"

#include <QtCore/QLoggingCategory>

#include "logic/CConversionResult.h"
#include "logic/CEvaluationError.h"
#include "logic/CNumberText.h"
#include "logic/CRegisterLookup.h"
#include "logic/CStatementEvaluation.h"
#include "model/CRegisterValueCache.h"

Q_LOGGING_CATEGORY(lcOptionLists, "orvalis.logic.COptionLists")

namespace CRegistersLogicController {
namespace {
/// What the enumeration conditions compare: a register's value as the device's 32-bit number.
int32_t CachedLow32(const QString& uniqueIdentifier)
{
    // Going through uint32_t keeps the low 32 bits and then reads them as signed: a cached
    // 4294967295 compares as -1, the same number as for a register without a value.
    return static_cast<int32_t>(static_cast<uint32_t>(GetValue(uniqueIdentifier)));
}

/// 1-based position of the pattern, 0 when absent.
qsizetype Position(const QString& text, const QString& pattern) { return text.indexOf(pattern) + 1; }

// Serves both slot types, because the casts look at the object held and not at the slot's declared
// type. An empty slot fails both casts and gives null.
template <class Slot> std::shared_ptr<Enumeration> EnumerationOf(const std::shared_ptr<Slot>& slot)
{
    if (auto enumeration = std::dynamic_pointer_cast<Enumeration>(slot)) {
        return enumeration;
    }
    if (const auto* conditional = dynamic_cast<const EnumerationConditional*>(slot.get())) {
        return ResolveEnumerationConditional(conditional);
    }
    return nullptr;
}
} // namespace

SharedStringList GetOptionList(const QString& uniqueIdentifier, bool useStringRepresentation)
{
    SharedStringList options = MakeSharedStringList();
    const std::shared_ptr<CRegister> reg = FindRegister(uniqueIdentifier);
    const VisualFormatting formatting = reg->GetVisualFormatting();
    std::shared_ptr<Enumeration> enumeration;
    try {
        enumeration = useStringRepresentation
                          ? RepresentationEnumeration(formatting.GetStringRepresentation())
                          : RepresentationEnumeration(formatting.GetComplexRepresentation());
    } catch (const CEvaluationError& error) {
        qCWarning(lcOptionLists) << "options of" << uniqueIdentifier << "not chosen:" << error.Message();
        return options;
    }
    if (enumeration && enumeration->GetAssociations()) {
        for (const std::shared_ptr<Association>& association :
             std::as_const(*enumeration->GetAssociations())) {
            if (association) {
                options->append(association->GetRepresentation());
            }
        }
    }
    return options;
}

std::shared_ptr<Enumeration> ResolveEnumerationConditional(const EnumerationConditional* conditional)
{
    if (const auto* byIf = dynamic_cast<const EnumerationIfConditional*>(conditional)) {
        return ChooseEnumerationByIf(byIf->GetCondition(), byIf->GetThen(), byIf->GetElse());
    }
    if (const auto* bySwitch = dynamic_cast<const EnumerationSwitchConditional*>(conditional)) {
        return ChooseEnumerationBySwitch(bySwitch->GetSelector(), bySwitch->GetCases());
    }
    return nullptr;
}

std::shared_ptr<Enumeration> ChooseEnumerationByIf(const std::shared_ptr<Expression>& condition,
                                                   const std::shared_ptr<Enumeration>& thenOptions,
                                                   const std::shared_ptr<Enumeration>& elseOptions)
{
    const Expression expression = condition ? *condition : Expression();
    const QString text = expression.GetText();
    // Both two-character comparisons count at once: a text holding both names no register.
    qsizetype at = Position(text, QStringLiteral(">=")) + Position(text, QStringLiteral("<="));
    // A lone "=" is looked for only now: ">=" and "<=" contain one too, and cutting there would
    // leave the ">" or "<" at the end of the name.
    if (at == 0) {
        at = Position(text, QStringLiteral("="));
    }
    // The position is 1-based, so the name has at - 1 characters: in "HR_1>=5" the operator is at
    // 5 and left(4) gives "HR_1". Without an operator (0) or with nothing before it (1) the name
    // is empty.
    const QString registerName = at > 1 ? text.left(at - 1) : QString();
    const int32_t value = CachedLow32(registerName);
    return EvaluateExpression(expression, value) != 0 ? thenOptions : elseOptions;
}

std::shared_ptr<Enumeration> ChooseEnumerationBySwitch(const Expression& selector,
                                                       const SharedList<EnumerationConditionalCase>& cases)
{
    const int32_t value = CachedLow32(selector.GetText());
    if (cases) {
        for (const std::shared_ptr<EnumerationConditionalCase>& candidate : std::as_const(*cases)) {
            int32_t caseValue = 0;
            // The read must come before the comparison, since it fills caseValue; without its
            // result an unreadable case would count as 0 and match a register that holds 0.
            if (candidate && CNumberText::TryReadInt32(candidate->GetValue(), caseValue) &&
                caseValue == value) {
                SharedList<Association> items = candidate->GetStatement().GetItems();
                // A matching case without items still ends the search, with an empty enumeration;
                // later cases of the same value are not tried.
                return std::make_shared<Enumeration>(items ? items : MakeSharedList<Association>());
            }
        }
    }
    return std::make_shared<Enumeration>(MakeSharedList<Association>());
}

std::shared_ptr<Enumeration> RepresentationEnumeration(const std::shared_ptr<ComplexRepresentation>& slot)
{
    return EnumerationOf(slot);
}

std::shared_ptr<Enumeration> RepresentationEnumeration(const std::shared_ptr<StringRepresentation>& slot)
{
    return EnumerationOf(slot);
}

int GetDecimalExponent(const QString& uniqueIdentifier, const QString& valueText, int& exponent,
                       QString* errorMessage)
{
    // The text must fit 32 bits, so "3000000000" is refused although the evaluation itself takes
    // 64 bits. Both error returns leave exponent as the caller set it.
    int32_t value = 0;
    if (!CNumberText::TryReadInt32(valueText, value)) {
        if (errorMessage) {
            *errorMessage = CEvaluationError::NotAnInteger(valueText).Message();
        }
        return kConversionError;
    }
    const std::shared_ptr<CRegister> reg = FindRegister(uniqueIdentifier);
    const auto decimal =
        std::dynamic_pointer_cast<DecimalFormatting>(reg->GetVisualFormatting().GetComplexRepresentation());
    if (!decimal) {
        exponent = 0;
        return kConversionOk;
    }
    try {
        exponent = EvaluateDecimals(*decimal, value);
    } catch (const CEvaluationError& error) {
        if (errorMessage) {
            *errorMessage = error.Message();
        }
        return kConversionError;
    }
    return kConversionOk;
}

int32_t EvaluateDecimals(const DecimalFormatting& decimalFormatting, int64_t value)
{
    // When the expression parser's result does not fit 64 bits, it arrives here as the smallest
    // int64_t; its low 32 bits are 0, so the number gets 0 decimals.
    return static_cast<int32_t>(
        static_cast<uint32_t>(EvaluateExpression(Expression(decimalFormatting.GetExponent()), value)));
}

std::optional<TDecimalNumber> ReadDecimalNumber(const DecimalFormatting& decimalFormatting,
                                                const QString& text)
{
    double x = 0;
    if (!CNumberText::TryReadFloat(text, x)) {
        return std::nullopt;
    }
    if (decimalFormatting.GetExponent().isEmpty()) {
        return std::nullopt;
    }
    // For a number read as 12.7 the exponent is evaluated with 12 as VALUE, while the returned
    // number keeps its fraction.
    return TDecimalNumber{x, EvaluateDecimals(decimalFormatting, CNumberText::TruncateToInt64(x))};
}
} // namespace CRegistersLogicController
