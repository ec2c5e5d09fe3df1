/*
 * Turns the cached raw value of a register into the text shown for it. Both public entry points
 * run the same guarded path: read the cache, transform the number, convert it to text, replace
 * that text by an option, an option position or a decimal form, and put the affixes around it. A
 * composed register leaves the path early with its own text. The steps hold no state between
 * calls, but looking up an option position can write the value cache. An evaluation error ends as
 * an empty text for callers of the entry points, while a step called directly lets it through.
 */
#include "logic/CValueToText.h"

#include <cmath>
#include <optional>

#include <QtCore/QLoggingCategory>

#include "logic/CComposedRegisters.h"
#include "logic/CConversionTypeNames.h"
#include "logic/CEvaluationError.h"
#include "logic/CNumberText.h"
#include "logic/COptionLists.h"
#include "logic/CRegisterLookup.h"
#include "logic/CStatementEvaluation.h"
#include "model/CRegisterValueCache.h"

Q_LOGGING_CATEGORY(lcValueToText, "orvalis.logic.CValueToText")

namespace CRegistersLogicController {
namespace {
// The one composed register that shows the default network name when it is empty.
const QString kSsidRegister = QStringLiteral("VR_SSID");

/// Upper-case hexadecimal, at least 4 digits; a negative value shows its 64-bit two's complement.
QString HexText(int64_t value)
{
    // 255 gives 00FF and -1 gives sixteen F, since padding only lengthens and does not cut.
    return QString::number(static_cast<quint64>(value), 16).toUpper().rightJustified(4, u'0');
}

/// At least two digits, the minus sign in front of them.
QString TwoDigits(int64_t value)
{
    const QString digits = QString::number(value < 0 ? -value : value).rightJustified(2, u'0');
    return value < 0 ? QLatin1Char('-') + digits : digits;
}

// 125 minutes give 02:05.
QString HourText(int64_t minutes) { return TwoDigits(minutes / 60) + u':' + TwoDigits(minutes % 60); }

/// Sign digit, an ignored digit, then ten magnitude digits; t is the raw value's text in some base.
int64_t DecodeBcd(const QString& t)
{
    // The text 100000001234 already has 12 characters, so the pad count is 0; the leading 1 makes
    // the result negative and the last ten digits give -1234.
    const QString digits = KeepDigitsAndPad(t, u'0', 12 - static_cast<int>(t.size()));
    // Ten digits can exceed 32 bits, hence the 64-bit read.
    const int64_t magnitude = digits.mid(2, 10).toLongLong();
    return digits.startsWith(u'1') ? -magnitude : magnitude;
}

double PowerOfTen(int64_t exponent) { return std::pow(10.0, static_cast<double>(exponent)); }

bool IsComposedText(const CRegister& reg)
{
    // Information of another kind, or none at all, makes the cast null and the register counts as
    // not composed.
    const auto information = std::dynamic_pointer_cast<VirtualInformation>(reg.GetInformation());
    return information && information->GetStringConcatenation() == QLatin1String("1");
}

bool IsHourRegister(const CRegister& reg)
{
    const auto information = std::dynamic_pointer_cast<PhysicalInformation>(reg.GetInformation());
    return information && information->GetStringFormat() == QLatin1String("HOUR");
}

QString DisplayText(const QString& name, bool useStringRepresentation, bool asOptionIndex, bool withDecimals,
                    int storedDecimals)
{
    const int64_t value = GetValue(name);
    const std::shared_ptr<CRegister> reg = FindRegister(name);
    // With stored decimals a missing value ends here, even for a composed register. Without them a
    // composed register still gets its text below, whatever its own cached value is, so the order
    // of these checks matters.
    if (withDecimals && value == NoValue) {
        return {};
    }
    if (IsComposedText(*reg)) {
        return GetComposedText(*reg, name != kSsidRegister);
    }
    if (value == NoValue) {
        return {};
    }
    // The hour form takes the place of the type conversion, but its text still passes through the
    // representation step. With stored decimals the minutes take the ordinary conversion instead.
    const bool hour = !withDecimals && IsHourRegister(*reg);
    const int64_t transformed = ApplyTransformation(*reg, value);
    QString text = hour ? HourText(transformed) : ConvertValueToText(*reg, transformed);
    // The option position wins when both flags are set. The stored decimals count only in the last
    // branch.
    if (asOptionIndex) {
        text = GetOptionIndexText(*reg, text, name);
    } else if (useStringRepresentation) {
        text = ApplyStringRepresentation(*reg, text);
    } else {
        text = ApplyComplexRepresentation(*reg, text, withDecimals ? storedDecimals : 0, withDecimals);
    }
    return AddAffixes(*reg, text);
}

QString GuardedDisplayText(const QString& name, bool useStringRepresentation, bool asOptionIndex,
                           bool withDecimals, int storedDecimals)
{
    try {
        return DisplayText(name, useStringRepresentation, asOptionIndex, withDecimals, storedDecimals);
    } catch (const CEvaluationError& error) {
        qCWarning(lcValueToText) << "no text for" << name << ":" << error.Message();
        return {};
    }
}
} // namespace

QString GetDisplayText(const QString& name, bool useStringRepresentation, bool asOptionIndex)
{
    return GuardedDisplayText(name, useStringRepresentation, asOptionIndex, false, 0);
}

QString GetDisplayTextWithDecimals(int storedDecimals, const QString& name, bool useStringRepresentation,
                                   bool asOptionIndex)
{
    return GuardedDisplayText(name, useStringRepresentation, asOptionIndex, true, storedDecimals);
}

int64_t ApplyTransformation(const CRegister& reg, int64_t value)
{
    // A register without an evaluable transformation keeps its raw value.
    const std::shared_ptr<Statement> transformation =
        reg.GetVisualFormatting().GetValueTransformation().GetTransformation();
    return IsEvaluable(transformation) ? EvaluateStatement(transformation, value) : value;
}

QString ConvertValueToText(const CRegister& reg, int64_t value)
{
    const TypeConversion conversion = reg.GetVisualFormatting().GetTypeConversion();
    // The target type counts only for an integer source; any other source shows the plain decimal
    // number.
    if (!TypeIs(conversion.GetSourceType(), {"int", "integer"})) {
        return QString::number(value);
    }
    const QString target = conversion.GetTargetType();
    if (TypeIs(target, {"float", "double"})) {
        return CNumberText::FormatGeneral(static_cast<double>(value));
    }
    if (TypeIs(target, {"hexa", "hexadecimal"})) {
        return HexText(value);
    }
    if (TypeIs(target, {"bin", "binary", "bin2"})) {
        // The cast keeps the low 32 bits: 5 gives 0000000000000101, and -1 gives 32 ones.
        return FormatUnsignedInBase(static_cast<uint32_t>(value), 16, 2);
    }
    if (TypeIs(target, {"BCD"})) {
        // The hexadecimal digits are read as decimal ones: raw 4660 is 1234 in hexadecimal and
        // shows as 1234.
        return KeepDigitsAndPad(HexText(value), u'0', 0);
    }
    if (TypeIs(target, {"BCD1"})) {
        return QString::number(DecodeBcd1(value));
    }
    if (TypeIs(target, {"BCD2"})) {
        return QString::number(DecodeBcd2(value));
    }
    return QString::number(value);
}

QString ApplyStringRepresentation(const CRegister& reg, const QString& text)
{
    const std::shared_ptr<Enumeration> enumeration =
        RepresentationEnumeration(reg.GetVisualFormatting().GetStringRepresentation());
    // Without an option list the text stays as it is, but a list without a matching option gives
    // an empty text.
    return enumeration ? FindRepresentation(*enumeration, text) : text;
}

QString ApplyComplexRepresentation(const CRegister& reg, const QString& text, int storedDecimals,
                                   bool rescale)
{
    const std::shared_ptr<ComplexRepresentation> representation =
        reg.GetVisualFormatting().GetComplexRepresentation();
    if (const std::shared_ptr<Enumeration> enumeration = RepresentationEnumeration(representation)) {
        return FindRepresentation(*enumeration, text);
    }
    // A register without a representation gives a null pointer here, the cast stays null, and the
    // text is returned unchanged.
    if (const auto* decimal = dynamic_cast<const DecimalFormatting*>(representation.get())) {
        return ApplyDecimalFormatting(*decimal, text, storedDecimals, rescale);
    }
    return text;
}

QString GetOptionIndexText(const CRegister& reg, const QString& text, const QString& name)
{
    const std::shared_ptr<Enumeration> enumeration =
        RepresentationEnumeration(reg.GetVisualFormatting().GetComplexRepresentation());
    // Without an option list the result is the converted text, not a position, and the cache stays
    // untouched.
    if (!enumeration) {
        return text;
    }
    if (const SharedList<Association> associations = enumeration->GetAssociations()) {
        for (qsizetype i = 0; i < associations->size(); ++i) {
            // Null entries are skipped but still counted, so the result is the position in the
            // full list. Of two options with the same value the first wins.
            if (associations->at(i) && associations->at(i)->GetValue() == text) {
                return QString::number(i);
            }
        }
    }
    // Also reached when the enumeration has no association list. The 0 goes into the cache as a
    // raw value, so a call that only asks for a text can change what later reads of this register
    // return.
    SetValue(name, 0);
    return QStringLiteral("0");
}

QString FindRepresentation(const Enumeration& enumeration, const QString& valueText)
{
    if (const SharedList<Association> associations = enumeration.GetAssociations()) {
        for (const std::shared_ptr<Association>& association : std::as_const(*associations)) {
            // Texts are compared, not numbers: an option value spelled 01 does not match 1, and
            // for a hexadecimal register 10 must be spelled 000A.
            if (association && association->GetValue() == valueText) {
                return association->GetRepresentation();
            }
        }
    }
    return {};
}

QString ApplyDecimalFormatting(const DecimalFormatting& decimalFormatting, const QString& text,
                               int storedDecimals, bool rescale)
{
    const std::optional<TDecimalNumber> read = ReadDecimalNumber(decimalFormatting, text);
    // A text that cannot be read as a number is shown unchanged.
    if (!read) {
        return text;
    }
    const double x = read->number;
    const int32_t decimals = read->decimals;
    double y = x;
    if (rescale) {
        const int64_t shift = static_cast<int64_t>(decimals) - storedDecimals;
        y = shift >= 1 ? x * PowerOfTen(shift - 1) : x / PowerOfTen(-shift);
    } else if (decimals > 0) {
        // 1234 with 2 decimals becomes 12.34; with 0 decimals the number stays whole.
        y = x / PowerOfTen(decimals);
    }
    return CNumberText::FormatFixed(y, decimals);
}

QString AddAffixes(const CRegister& reg, const QString& text)
{
    const AffixAppend affixes = reg.GetVisualFormatting().GetAffixAppend();
    // The affixes also go around an empty text, so a value that matches no option shows the prefix
    // and suffix alone.
    return affixes.GetPrefix() + text + affixes.GetSuffix();
}

QString FormatUnsignedInBase(uint32_t value, int minimumDigits, int base)
{
    static const QString kDigits = QStringLiteral("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    // Base 0 would divide by zero, base 1 would never bring the value down to 0, and a base above
    // 36 would index past the digit table.
    if (base < 2 || base > kDigits.size()) {
        return {};
    }
    QString text;
    // The lowest digit comes first, so each one goes in front: 10 in base 2 yields 0, 1, 0, 1 and
    // reads 1010.
    for (; value != 0; value /= static_cast<uint32_t>(base)) {
        text.prepend(kDigits.at(value % static_cast<uint32_t>(base)));
    }
    return text.rightJustified(minimumDigits, u'0');
}

int64_t DecodeBcd1(int64_t raw)
{
    // Padding to 12 places keeps the sign digit in front: hexadecimal 1234 becomes 000000001234,
    // which is a positive 1234.
    return DecodeBcd(QString::number(static_cast<quint64>(raw), 16).toUpper().rightJustified(12, u'0'));
}

// Here the decimal spelling itself carries the sign digit: raw 100000001234 gives -1234.
int64_t DecodeBcd2(int64_t raw) { return DecodeBcd(QString::number(raw)); }
} // namespace CRegistersLogicController
