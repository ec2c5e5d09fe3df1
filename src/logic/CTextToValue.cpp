/*
 * Turns the text a user typed or chose into a register's raw value. TextToValue strips the
 * affixes, undoes the enumeration or decimal representation, converts by the register's target
 * type and finally applies the reverse transformation; each step works on the previous one's
 * result. The helpers throw CEvaluationError, which the functions with an errorMessage parameter
 * turn into a return code. The option functions run list entries through the same path, and
 * DecomposeVirtualValues splits converted values into groups of four digits.
 */
#include "logic/CTextToValue.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "logic/CComposedRegisters.h"
#include "logic/CConversionResult.h"
#include "logic/CConversionTypeNames.h"
#include "logic/CEvaluationError.h"
#include "logic/CNumberText.h"
#include "logic/COptionLists.h"
#include "logic/CRegisterLookup.h"
#include "logic/CStatementEvaluation.h"
#include "model/CRegisterValueCache.h"

namespace CRegistersLogicController {
namespace {
// The BCD layouts hold a sign digit, one more digit and ten magnitude digits.
constexpr uint64_t kLargestBcdMagnitude = 9999999999ULL;

// Treats comma and point alike as grouping: "1,250" and "1.250" both give "1250".
QString WithoutSeparators(QString text) { return text.remove(u',').remove(u'.'); }

int64_t ReadHexadecimal(const QString& text)
{
    int64_t value = 0;
    if (!CNumberText::TryReadHex64(text, value)) {
        throw CEvaluationError::NotAnInteger(QStringLiteral("0x") + text);
    }
    return value;
}

/// The reading of registers without a known type: an integer, else the leading digits without sign.
int64_t DefaultReading(QString text)
{
    // With a decimal comma the comma also separates a fraction left by the decimal step; drop the
    // fraction first, as a decimal point drops it below, so that 2050,5 does not become 20505.
    if (CNumberText::DecimalSeparator() == QLatin1String(",") && text.contains(u',')) {
        text.truncate(text.indexOf(u','));
    }
    text.remove(u',');
    int32_t value = 0;
    // Only numbers within 32 bits are taken here, sign included; 3000000000 does not fit and is
    // read by the digit loop below.
    if (CNumberText::TryReadInt32(text, value)) {
        return value;
    }
    qsizetype at = 0;
    while (at < text.size() && text.at(at) == u' ') {
        ++at;
    }
    if (at < text.size() && (text.at(at) == u'-' || text.at(at) == u'+')) {
        ++at;
    }
    int64_t digits = 0;
    for (; at < text.size() && text.at(at) >= u'0' && text.at(at) <= u'9'; ++at) {
        const int digit = text.at(at).unicode() - u'0';
        // Tests before multiplying, so the sum cannot overflow.
        if (digits > (std::numeric_limits<int64_t>::max() - digit) / 10) {
            return 0; // more digits than any register holds
        }
        digits = digits * 10 + digit;
    }
    return digits;
}

/// The twelve BCD digits: sign, second digit, magnitude; empty when the magnitude does not fit.
QString BcdDigits(bool negative, uint64_t magnitude, int secondDigit)
{
    // An eleventh digit would lengthen the text and push the sign and second digit out of their
    // places.
    if (magnitude > kLargestBcdMagnitude) {
        return {};
    }
    return QString::number(negative ? 1 : 0) + QString::number(secondDigit) +
           QString::number(magnitude).rightJustified(10, u'0');
}

// Negating in unsigned arithmetic gives the right magnitude even for the smallest 64-bit number.
uint64_t Magnitude(int64_t value)
{
    return value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
}
} // namespace

int TextToValue(const QString& name, const QString& text, int64_t& value, QString* errorMessage)
{
    // An emptied field is no error: it stands for NoValue, and no conversion step runs.
    if (text.isEmpty()) {
        value = NoValue;
        return kConversionOk;
    }
    const std::shared_ptr<CRegister> reg = FindRegister(name);
    try {
        const QString shown = ParseComplexRepresentation(*reg, StripAffixes(*reg, text));
        // The assignment comes after all the steps, so a text that fails leaves value as the
        // caller passed it.
        value = ApplyReverseTransformation(*reg, ConvertTextToValue(*reg, shown));
    } catch (const CEvaluationError& error) {
        if (errorMessage) {
            *errorMessage = error.Message();
        }
        return kConversionError;
    }
    return kConversionOk;
}

int ApplyReverseTransformation(const QString& name, int64_t value, int64_t& result, QString* errorMessage)
{
    try {
        result = ApplyReverseTransformation(*FindRegister(name), value);
    } catch (const CEvaluationError& error) {
        if (errorMessage) {
            *errorMessage = error.Message();
        }
        return kConversionError;
    }
    return kConversionOk;
}

int DecomposeVirtualValues(const SharedList<RegisterIdentification>& registers, const QList<int64_t>& values,
                           QList<int64_t>& componentValues, QString* errorMessage)
{
    // Cleared before any check and filled only at the very end, so a failure at any register
    // leaves an empty list and no partial result.
    componentValues.clear();
    const qsizetype count = registers ? registers->size() : 0;
    if (values.size() != count) {
        if (errorMessage) {
            *errorMessage = QStringLiteral("%1 values given for %2 registers").arg(values.size()).arg(count);
        }
        return kConversionBadArguments;
    }
    QList<int64_t> result;
    try {
        for (qsizetype i = 0; i < count; ++i) {
            const QString name = registers->at(i) ? registers->at(i)->GetUniqueIdentifier() : QString();
            const std::shared_ptr<CRegister> reg = FindRegister(name);
            // Registers that are not virtual add nothing to the result, so its positions do not
            // line up with those of the input lists.
            if (!std::dynamic_pointer_cast<VirtualRegister>(reg)) {
                continue;
            }
            // The register goes into a list of its own so that the count covers its components
            // alone.
            auto single = MakeSharedList<RegisterIdentification>();
            single->append(std::make_shared<RegisterIdentification>(name));
            const auto components = static_cast<int>(GetCompositionRegisters(single)->size());
            const QString digitsText =
                QString::number(ConvertTextToValue(*reg, QString::number(values.at(i))));
            // Four digits per component are needed for the split below. For two components,
            // "01234567" gives 4567 first and then 123.
            const QString digits =
                KeepDigitsAndPad(digitsText, u'0', 4 * components - static_cast<int>(digitsText.size()));
            // The first component takes the rightmost four digits.
            for (int k = components - 1; k >= 0; --k) {
                result.append(digits.mid(qsizetype{4} * k, 4).toLongLong());
            }
        }
    } catch (const CEvaluationError& error) {
        if (errorMessage) {
            *errorMessage = error.Message();
        }
        return kConversionError;
    }
    componentValues = result;
    return kConversionOk;
}

int64_t ApplyReverseTransformation(const CRegister& reg, int64_t value)
{
    const std::shared_ptr<Statement> reverse =
        reg.GetVisualFormatting().GetValueTransformation().GetReverseTransformation();
    // Without an evaluable reverse transformation the converted value is already the raw one.
    return IsEvaluable(reverse) ? EvaluateStatement(reverse, value) : value;
}

// The prefix goes first, so that a suffix text that also occurs in the prefix is not found there.
// With prefix "P:" and suffix " kW", "P:12 kW" gives "12".
QString StripAffixes(const CRegister& reg, const QString& text)
{
    const AffixAppend affixes = reg.GetVisualFormatting().GetAffixAppend();
    QString result = text;
    if (!affixes.GetPrefix().isEmpty()) {
        // By length only: the editors keep the prefix in front of what the user types.
        result = result.mid(affixes.GetPrefix().size());
    }
    if (!affixes.GetSuffix().isEmpty()) {
        const qsizetype at = result.indexOf(affixes.GetSuffix());
        // Cuts at the first occurrence and drops whatever follows; a text that lacks the suffix
        // becomes empty.
        result = at < 0 ? QString() : result.left(at);
    }
    return result;
}

QString ParseComplexRepresentation(const CRegister& reg, const QString& text)
{
    const std::shared_ptr<ComplexRepresentation> representation =
        reg.GetVisualFormatting().GetComplexRepresentation();
    // An enumeration wins over the other representations; a label it does not know goes on as an
    // empty text.
    if (const std::shared_ptr<Enumeration> enumeration = RepresentationEnumeration(representation)) {
        return FindEnumerationValue(*enumeration, text);
    }
    if (const auto* decimal = dynamic_cast<const DecimalFormatting*>(representation.get())) {
        return ParseDecimalFormatting(*decimal, text);
    }
    return WithoutSeparators(text);
}

// Compares whole labels without regard to case and takes the first match, so of two labels that
// differ only in case the later one is never reached.
QString FindEnumerationValue(const Enumeration& enumeration, const QString& text)
{
    if (const SharedList<Association> associations = enumeration.GetAssociations()) {
        for (const std::shared_ptr<Association>& association : std::as_const(*associations)) {
            if (association && association->GetRepresentation().compare(text, Qt::CaseInsensitive) == 0) {
                return association->GetValue();
            }
        }
    }
    return {};
}

QString ParseDecimalFormatting(const DecimalFormatting& decimalFormatting, const QString& text)
{
    // VALUE is the shown number here, where the display side gives the raw value.
    const std::optional<TDecimalNumber> read = ReadDecimalNumber(decimalFormatting, text);
    if (!read) {
        return text;
    }
    double x = read->number;
    const int32_t decimals = read->decimals;
    // Without decimals a comma or point can only group digits, so the text is read again without
    // them and replaces the number read above: "1.250" counts as 1250.
    if (decimals == 0) {
        QString whole = WithoutSeparators(text);
        if (!CNumberText::TryReadFloat(whole, x)) {
            return whole;
        }
    }
    // Shifts the decimal point out to get the raw number: 12.34 with 2 decimals gives 1234.
    return CNumberText::FormatGeneral(x * std::pow(10.0, decimals));
}

// Chooses the reading by the register's target type; an unknown or empty type falls through to
// DefaultReading, which does not throw.
int64_t ConvertTextToValue(const CRegister& reg, const QString& text)
{
    const QString target = reg.GetVisualFormatting().GetTypeConversion().GetTargetType();
    if (TypeIs(target, {"int", "integer"})) {
        int64_t value = 0;
        if (!CNumberText::TryReadInt64(text, value)) {
            throw CEvaluationError::NotAnInteger(text);
        }
        return value;
    }
    if (TypeIs(target, {"float", "double"})) {
        double value = 0;
        // Beyond the 64-bit range a number has no raw value.
        if (!CNumberText::TryReadFloat(text, value) || std::fabs(value) >= 9223372036854775808.0) {
            throw CEvaluationError(QStringLiteral("'%1' is not a valid floating point value").arg(text));
        }
        return CNumberText::TruncateToInt64(value);
    }
    // A BCD text is read as hexadecimal because each decimal digit then fills its own four bits:
    // "1234" gives 0x1234, which is 4660.
    if (TypeIs(target, {"hexa", "hexadecimal", "BCD"})) {
        return ReadHexadecimal(text);
    }
    if (TypeIs(target, {"bin", "binary", "bin2"})) {
        return ParseBinary(text);
    }
    if (TypeIs(target, {"BCD1"})) {
        return EncodeBcd1(text);
    }
    if (TypeIs(target, {"BCD2"})) {
        return EncodeBcd2(text);
    }
    return DefaultReading(text);
}

int64_t ParseBinary(const QString& text)
{
    uint64_t value = 0;
    // Digits beyond the 64th from the right have no bit to go to.
    for (qsizetype k = 0; k < text.size() && k < 64; ++k) {
        // Any character other than "1" counts as 0 but still takes up a place, so "1010" gives 10.
        // A "1" in the 64th place makes the result negative.
        if (text.at(text.size() - 1 - k) == u'1') {
            value |= uint64_t{1} << k;
        }
    }
    return static_cast<int64_t>(value);
}

int64_t EncodeBcd1(const QString& text)
{
    int64_t number = 0;
    if (!CNumberText::TryReadInt64(text, number)) {
        return NoValue;
    }
    const uint64_t magnitude = Magnitude(number);
    // The second digit is 1 when the magnitude needs all ten digits.
    const QString digits = BcdDigits(number<0, magnitude, magnitude> 999999999 ? 1 : 0);
    // Reading the digits as hexadecimal packs them: 1234 becomes "000000001234" and then 0x1234. A
    // magnitude that does not fit gives NoValue and no exception.
    return digits.isEmpty() ? NoValue : ReadHexadecimal(digits);
}

int64_t EncodeBcd2(const QString& text)
{
    int64_t number = 0;
    if (!CNumberText::TryReadInt64(text, number)) {
        return NoValue;
    }
    // The second digit counts the characters typed after the minus sign; one digit holds at most 9.
    const int typed = number < 0 ? static_cast<int>(text.size() - text.indexOf(u'-') - 1) : 0;
    const QString digits = BcdDigits(number < 0, Magnitude(number), std::min(typed, 9));
    // Unlike BCD1, the twelve digits are read as a decimal number: "-12" has two characters after
    // the sign, becomes "120000000012" and gives 120000000012.
    return digits.isEmpty() ? NoValue : digits.toLongLong();
}

// Converts the option exactly as if the user had typed it; a missing list, an index out of range
// or a failed conversion gives NoValue.
int64_t ValueOfOption(const QString& uniqueIdentifier, int index)
{
    const SharedStringList options = GetOptionList(uniqueIdentifier, false);
    if (!options || index < 0 || index >= options->size()) {
        return NoValue;
    }
    int64_t value = NoValue;
    if (TextToValue(uniqueIdentifier, options->at(index), value) != 0) {
        return NoValue;
    }
    return value;
}

// Converts the options one after another until one matches, so the first of several equal values
// wins. Each step fetches the list again through ValueOfOption, which makes long lists costly.
int OptionIndexOfValue(const QString& uniqueIdentifier, int64_t value)
{
    const SharedStringList options = GetOptionList(uniqueIdentifier, false);
    for (int k = 0; options && k < options->size(); ++k) {
        if (ValueOfOption(uniqueIdentifier, k) == value) {
            return k;
        }
    }
    return -1;
}
} // namespace CRegistersLogicController
