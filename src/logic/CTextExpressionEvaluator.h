// The text rewriter that evaluates the expressions of rack devices (and of device 0x520): brackets and
// arithmetic are reduced in place on 32-bit integers, then comparisons joined by "|" or "&" decide.
// Pure over the context it is given; throws CEvaluationError for a text that does not convert.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include <QtCore/QString>

struct TTextEvaluationContext
{
    /// The cached value of a register identifier, NoValue when none.
    std::function<int64_t(const QString&)> getValue;
    /// The bound text of the first channel's lower (true) or upper limit; nullopt when that limit has no
    /// expression. Throws CEvaluationError when the device has no channel.
    std::function<std::optional<QString>(bool lower)> channelLimitBound;
};

namespace CTextExpressionEvaluator {
/// The text without spaces and control characters at both ends, as the description texts are trimmed
/// everywhere (QString::trimmed keeps control characters that are not white space).
QString TrimBlanks(const QString& text);

/// The whole evaluation of one expression text with VALUE standing for value.
int64_t Evaluate(const QString& text, int64_t value, const TTextEvaluationContext& context);

/// The bracket step: every bracket group replaced by the decimal text of its value.
QString ReduceBrackets(const QString& text, const TTextEvaluationContext& context);

/// Target and value of a set-value statement "target = expression", with VALUE standing for value.
struct TSetValue
{
    QString target;
    int64_t value = 0;
};
TSetValue ComputeSetValue(const QString& statementText, int64_t value, const TTextEvaluationContext& context);

/// The number a limit expression names ("VALUE >= 10" gives 10, "VALUE <= HR_MAX" the value of HR_MAX).
int64_t LimitBound(const QString& limitText, const TTextEvaluationContext& context);

/// A limit expression's text reduced to its bound text, as the channel limits are read.
QString ChannelBoundText(const QString& limitText);

// Conversions of the descriptions' integer texts: optional sign, then decimal digits or hexadecimal
// after "$" or "0x". Throw CEvaluationError::NotAnInteger for anything else or a value out of range.
int32_t ToInt32(const QString& text);
int64_t ToInt64(const QString& text);
bool TryToInt32(const QString& text, int32_t& value);
} // namespace CTextExpressionEvaluator

namespace CRegistersLogicController {
/// One arithmetic operation on 32-bit integers with wrap-around: "/" by 0 and unknown operators give 0.
int64_t ApplyOperator(int32_t left, const QString& op, int32_t right);
/// ">=", "<=", ">", "<", "=" and "!="; any other operator text is false.
bool CompareWithOperator(int32_t left, const QString& op, int32_t right);
} // namespace CRegistersLogicController
