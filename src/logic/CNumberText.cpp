/*
 * Converts integers, hexadecimal numbers and doubles from and to text, using the user's decimal
 * separator for doubles. The readers require the entire text to fit their form and write the
 * output argument only on success. The formatters reduce a double to 15 decimal digits and an
 * exponent, then round and place the separator within that digit string, so results follow the
 * decimal digits and not the binary fraction.
 */
#include "logic/CNumberText.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <QtCore/QLocale>

#include "services/UserLocale.h"

namespace CNumberText {
namespace {
// More decimals than a double carries only pad zeros; a formula gone wrong must not build huge texts.
constexpr int kMaxDecimals = 30;
// A double reliably carries 15 decimal digits; a 16th or 17th would show binary noise, such as
// 0.30000000000000004 for 0.1 + 0.2.
constexpr int kSignificantDigits = 15;

qsizetype SkipBlanks(const QString& text, qsizetype at)
{
    while (at < text.size() && text.at(at) == u' ') {
        ++at;
    }
    return at;
}

bool IsDigit(QChar c) { return c >= u'0' && c <= u'9'; }

/// Decimal digits of |value| (15 significant, trailing zeros kept) and the exponent of the first one.
void SignificantDigits(double magnitude, QString& digits, int& exponent)
{
    // 1234.5 gives "1.23450000000000e+03", hence the digits 123450000000000 and the exponent 3.
    // QString::number ignores the locale, so the separator to remove is a point.
    const QString scientific = QString::number(magnitude, 'e', kSignificantDigits - 1); // d.ddde+XX
    const qsizetype e = scientific.indexOf(u'e');
    digits = scientific.left(e);
    digits.remove(u'.');
    exponent = scientific.mid(e + 1).toInt();
}

QString NonFinite(double value)
{
    if (std::isnan(value)) {
        return QStringLiteral("NAN");
    }
    return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
}

// Adds one to a number held as digits: "199" becomes "200" and "99" becomes "100". FormatFixed
// counts decimals from the right, so the extra digit lands in the whole part.
void Increment(QString& digits)
{
    for (qsizetype i = digits.size() - 1; i >= 0; --i) {
        if (digits[i] != u'9') {
            digits[i] = QChar(digits[i].unicode() + 1);
            return;
        }
        digits[i] = u'0';
    }
    digits.prepend(u'1');
}
} // namespace

QString DecimalSeparator() { return UserLocale::Get().decimalPoint(); }

// Accepts leading spaces and one sign, then digits up to the end; a trailing space makes it fail.
bool TryReadInt64(const QString& text, int64_t& value)
{
    qsizetype at = SkipBlanks(text, 0);
    bool negative = false;
    if (at < text.size() && (text.at(at) == u'-' || text.at(at) == u'+')) {
        negative = text.at(at) == u'-';
        ++at;
    }
    if (at >= text.size()) {
        return false;
    }
    // Accumulate the magnitude as unsigned so that the most negative value still fits.
    constexpr uint64_t kLimitPositive = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
    const uint64_t limit = negative ? kLimitPositive + 1 : kLimitPositive;
    uint64_t magnitude = 0;
    for (; at < text.size(); ++at) {
        if (!IsDigit(text.at(at))) {
            return false;
        }
        const uint64_t digit = text.at(at).unicode() - u'0';
        // Tested before multiplying, so magnitude cannot wrap. For the positive limit ending in
        // 807, a last digit 7 after 922337203685477580 passes and an 8 fails.
        if (magnitude > (limit - digit) / 10) {
            return false;
        }
        magnitude = magnitude * 10 + digit;
    }
    // The unsigned subtraction also handles a magnitude of 2^63, which has no positive int64
    // counterpart to negate.
    value = negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
    return true;
}

bool TryReadInt32(const QString& text, int32_t& value)
{
    int64_t wide = 0;
    if (!TryReadInt64(text, wide) || wide < std::numeric_limits<int32_t>::min() ||
        wide > std::numeric_limits<int32_t>::max()) {
        return false;
    }
    value = static_cast<int32_t>(wide);
    return true;
}

// Reads a bare 64-bit pattern without sign, prefix or blanks, so FFFFFFFFFFFFFFFF gives -1.
bool TryReadHex64(const QString& text, int64_t& value)
{
    if (text.isEmpty()) {
        return false;
    }
    uint64_t result = 0;
    int significant = 0;
    for (const QChar c : text) {
        int digit = -1;
        if (IsDigit(c)) {
            digit = c.unicode() - u'0';
        } else if (c >= u'A' && c <= u'F') {
            digit = c.unicode() - u'A' + 10;
        } else if (c >= u'a' && c <= u'f') {
            digit = c.unicode() - u'a' + 10;
        } else {
            return false;
        }
        // Leading zeros do not count towards the 16 digits, so a longer, zero-padded text is still
        // accepted.
        if (significant > 0 || digit != 0) {
            if (++significant > 16) {
                return false;
            }
        }
        result = (result << 4) | static_cast<uint64_t>(digit);
    }
    value = static_cast<int64_t>(result);
    return true;
}

// Rebuilds the number with a point and lets the C locale convert it. Where the separator is a
// comma, "1,5" becomes "1.5", while "1.5" itself is rejected.
bool TryReadFloat(const QString& text, double& value)
{
    const QString trimmed = text.trimmed();
    const QString separator = DecimalSeparator();
    QString plain; // the same number in the C locale's form
    qsizetype at = 0;
    if (at < trimmed.size() && (trimmed.at(at) == u'-' || trimmed.at(at) == u'+')) {
        plain.append(trimmed.at(at++));
    }
    int mantissaDigits = 0;
    bool separatorSeen = false;
    while (at < trimmed.size()) {
        if (IsDigit(trimmed.at(at))) {
            plain.append(trimmed.at(at++));
            ++mantissaDigits;
        } else if (!separatorSeen && !separator.isEmpty() &&
                   QStringView(trimmed).mid(at).startsWith(separator)) {
            plain.append(u'.');
            at += separator.size();
            separatorSeen = true;
        } else {
            // A second separator or a grouping mark also stops here and then fails the test for
            // leftover text.
            break;
        }
    }
    if (mantissaDigits == 0) {
        return false;
    }
    if (at < trimmed.size() && (trimmed.at(at) == u'e' || trimmed.at(at) == u'E')) {
        plain.append(u'e');
        ++at;
        if (at < trimmed.size() && (trimmed.at(at) == u'-' || trimmed.at(at) == u'+')) {
            plain.append(trimmed.at(at++));
        }
        int exponentDigits = 0;
        while (at < trimmed.size() && IsDigit(trimmed.at(at))) {
            plain.append(trimmed.at(at++));
            ++exponentDigits;
        }
        if (exponentDigits == 0) {
            return false;
        }
    }
    if (at != trimmed.size()) {
        return false;
    }
    bool ok = false;
    const double result = QLocale::c().toDouble(plain, &ok);
    // A number too large for a double, such as 1e999, is a failure, not infinity.
    if (!ok || !std::isfinite(result)) {
        return false;
    }
    value = result;
    return true;
}

// Uses the plain form for exponents from -5 to 14 and the E form outside: 1e14 is written out in
// full, 1e15 becomes "1E15".
QString FormatGeneral(double value)
{
    if (!std::isfinite(value)) {
        return NonFinite(value);
    }
    if (value == 0) {
        return QStringLiteral("0");
    }
    QString digits;
    int exponent = 0;
    SignificantDigits(std::fabs(value), digits, exponent);
    while (digits.size() > 1 && digits.endsWith(u'0')) {
        digits.chop(1);
    }
    const QString separator = DecimalSeparator();
    QString text = value < 0 ? QStringLiteral("-") : QString();
    if (exponent >= kSignificantDigits || exponent < -5) {
        text += digits.left(1);
        if (digits.size() > 1) {
            text += separator + digits.mid(1);
        }
        text += QLatin1Char('E') + QString::number(exponent);
    } else if (exponent >= 0) {
        // Restores zeros that the trimming removed from the whole part: 1200 has the digits "12"
        // and the exponent 3, so it is padded to "1200".
        const QString whole = digits.left(exponent + 1).leftJustified(exponent + 1, u'0');
        text += whole;
        if (digits.size() > exponent + 1) {
            text += separator + digits.mid(exponent + 1);
        }
    } else {
        // For 0.05 the exponent is -2, so one zero goes between the separator and the digit 5.
        text += QLatin1Char('0') + separator + QString(-exponent - 1, u'0') + digits;
    }
    return text;
}

// Rounds half away from zero on the 15 digits: 2.675 with 2 decimals keeps "267", sees a 5 next
// and gives 2.68, although the stored double may lie slightly below 2.675.
QString FormatFixed(double value, int decimals)
{
    if (!std::isfinite(value)) {
        return NonFinite(value);
    }
    decimals = std::clamp(decimals, 0, kMaxDecimals);
    const double magnitude = std::fabs(value);
    QString scaled; // round(|value| * 10^decimals) as decimal digits
    if (magnitude >= 1e15) {
        // Doubles this large carry no decimal fraction worth rounding on 15 digits.
        scaled = QString::number(magnitude, 'f', decimals);
        scaled.remove(u'.');
    } else if (magnitude == 0) {
        scaled = QStringLiteral("0");
    } else {
        QString digits;
        int exponent = 0;
        SignificantDigits(magnitude, digits, exponent);
        const int kept = exponent + decimals + 1; // digits of the scaled number before rounding
        if (kept <= 0) {
            // With kept at 0 the first digit alone decides the rounding: 0.5 without decimals
            // gives 1. Below 0 the value is under a tenth of the last place and gives 0.
            scaled = kept == 0 && digits.at(0) >= u'5' ? QStringLiteral("1") : QStringLiteral("0");
        } else if (kept >= digits.size()) {
            scaled = digits + QString(kept - digits.size(), u'0');
        } else {
            scaled = digits.left(kept);
            if (digits.at(kept) >= u'5') {
                Increment(scaled);
            }
        }
    }
    while (scaled.size() > 1 && scaled.startsWith(u'0')) {
        scaled.remove(0, 1);
    }
    // Remembered so that -0.001 with 2 decimals gives 0.00 without a minus sign.
    const bool zero = scaled == QStringLiteral("0");
    if (scaled.size() < decimals + 1) {
        // Ensures a digit before the separator: 0.05 with 2 decimals arrives as "5" and becomes
        // "005", then 0.05.
        scaled = scaled.rightJustified(decimals + 1, u'0');
    }
    QString text = scaled.left(scaled.size() - decimals);
    if (decimals > 0) {
        text += DecimalSeparator() + scaled.right(decimals);
    }
    return value < 0 && !zero ? QLatin1Char('-') + text : text;
}

// Casting a double outside the int64 range is undefined behaviour, so NaN becomes 0 and larger
// magnitudes stop at the nearest limit. Others lose their fraction towards zero: -2.9 gives -2.
int64_t TruncateToInt64(double value)
{
    if (std::isnan(value)) {
        return 0;
    }
    // 2^63 is the first double beyond the range; the lower bound -2^63 is itself a double.
    if (value >= 9223372036854775808.0) {
        return std::numeric_limits<int64_t>::max();
    }
    if (value <= -9223372036854775808.0) {
        return std::numeric_limits<int64_t>::min();
    }
    return static_cast<int64_t>(value);
}
} // namespace CNumberText
