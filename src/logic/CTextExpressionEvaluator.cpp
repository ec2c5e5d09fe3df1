/*
 * Works out expression texts by rewriting them: a term is cut out, computed and put back as
 * decimal text, until a plain number or a chain of comparisons is left. Evaluate first settles
 * constants and bare register names, sends AND texts to BitField, and passes the rest through
 * ReduceBrackets, ReduceArithmetic and Compare in that order. ComputeSetValue reuses the two
 * reducing steps, while LimitBound only strips the text around a bound. No state is kept between
 * calls: register values and channel limits come in through the context, and texts that do not
 * convert leave as CEvaluationError.
 */
#include "logic/CTextExpressionEvaluator.h"

#include <algorithm>
#include <cstdlib>

#include "logic/CEvaluationError.h"

namespace {
const QString kArithmeticSigns = QStringLiteral("*/+-");
const QString kArithmeticSignsWithPower = QStringLiteral("*/+-^");

// Keeps the low 32 bits and reads them as signed, so 4294967295 becomes -1 and 4294967296 becomes
// 0.
int32_t Low32(int64_t value)
{
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(value)));
}

// Subtracts in unsigned arithmetic because negating INT_MIN as a signed number is undefined; here
// it wraps and stays INT_MIN.
int32_t Negate32(int32_t value) { return static_cast<int32_t>(0u - static_cast<uint32_t>(value)); }

// Finds the marker anywhere in the text, so an operand must be cut out of its expression before
// the answer says anything about that operand.
bool IsRegisterName(const QString& text)
{
    return text.contains(QLatin1String("HR_")) || text.contains(QLatin1String("VR_"));
}

bool ContainsAny(const QString& text, const QString& characters)
{
    for (const QChar c : characters) {
        if (text.contains(c)) {
            return true;
        }
    }
    return false;
}

// NextTerm uses this and FirstSign to find where the operands on both sides of an operator end; -1
// means the operand reaches to the end of the text.
qsizetype LastSign(const QString& text, const QString& signs)
{
    for (qsizetype i = text.size() - 1; i >= 0; --i) {
        if (signs.contains(text.at(i))) {
            return i;
        }
    }
    return -1;
}

qsizetype FirstSign(const QString& text, const QString& signs)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (signs.contains(text.at(i))) {
            return i;
        }
    }
    return -1;
}

/// Decimal or hexadecimal digits after an optional sign; false when malformed or beyond the limits.
bool ParseInteger(const QString& text, int bits, int64_t& result)
{
    qsizetype pos = 0;
    bool negative = false;
    if (pos < text.size() && (text.at(pos) == u'+' || text.at(pos) == u'-')) {
        negative = text.at(pos) == u'-';
        ++pos;
    }
    bool hex = false;
    if (pos < text.size() && text.at(pos) == u'$') {
        hex = true;
        ++pos;
    } else if (pos + 1 < text.size() && text.at(pos) == u'0' &&
               (text.at(pos + 1) == u'x' || text.at(pos + 1) == u'X')) {
        hex = true;
        pos += 2;
    }
    // Catches the empty text and a lone sign or prefix such as "-", "$" or "0x", which would
    // otherwise pass as 0.
    if (pos >= text.size()) {
        return false;
    }
    uint64_t magnitude = 0;
    const uint64_t base = hex ? 16 : 10;
    // Hexadecimal texts give the bit pattern (so $FFFFFFFF is -1 on 32 bits); decimal ones must fit.
    const uint64_t limit = hex ? (bits == 32 ? 0xFFFFFFFFull : ~0ull)
                               : (bits == 32 ? (negative ? 2147483648ull : 2147483647ull)
                                             : (negative ? 9223372036854775808ull : 9223372036854775807ull));
    for (; pos < text.size(); ++pos) {
        const char16_t c = text.at(pos).unicode();
        uint64_t digit = 0;
        if (c >= u'0' && c <= u'9') {
            digit = c - u'0';
        } else if (hex && c >= u'a' && c <= u'f') {
            digit = c - u'a' + 10;
        } else if (hex && c >= u'A' && c <= u'F') {
            digit = c - u'A' + 10;
        } else {
            return false;
        }
        // Tests before multiplying, so the magnitude cannot overflow. For 2147483648 on 32 bits
        // the last step has magnitude 214748364 and digit 8: (2147483647 - 8) / 10 is 214748363,
        // which is smaller, so the text is refused; with digit 7 it passes.
        if (magnitude > (limit - digit) / base) {
            return false;
        }
        magnitude = magnitude * base + digit;
    }
    // The sign is applied to the reinterpreted pattern, so $FFFFFFFF gives -1 and -$FFFFFFFF gives
    // 1.
    if (hex && bits == 32) {
        magnitude = static_cast<uint32_t>(magnitude);
        const int64_t pattern = static_cast<int32_t>(static_cast<uint32_t>(magnitude));
        result = negative ? Negate32(static_cast<int32_t>(pattern)) : pattern;
        return true;
    }
    // The unsigned subtraction also covers the smallest 64-bit number, whose magnitude has no
    // positive signed counterpart.
    result = static_cast<int64_t>(negative ? 0 - magnitude : magnitude);
    return true;
}

/// The operand rule: a register name, VALUE (where allowed) or an integer; 32 bits of it count.
int32_t Operand(const QString& text, int64_t value, bool valueAllowed, const TTextEvaluationContext& context)
{
    if (IsRegisterName(text)) {
        return Low32(context.getValue(text));
    }
    if (valueAllowed && text == QLatin1String("VALUE")) {
        return Low32(value);
    }
    // Whatever is neither a register name nor an allowed VALUE must be an integer; any other word
    // throws here.
    return CTextExpressionEvaluator::ToInt32(text);
}

// A text of n characters holds at most n operators and n bracket groups; anything beyond that many
// rounds means the text no longer shrinks, which only malformed texts do.
qsizetype RoundLimit(const QString& text) { return 4 * text.size() + 64; }

// One operation cut out of an expression. The callers search for text to put the result in its
// place, so it has to match the expression character for character.
struct TTerm
{
    QString text; // left operand, operator and right operand as written
    QString left;
    QChar op;
    QString right;
};

/// Cuts the next term around the operator chosen by kind order; false when its left text is empty.
bool NextTerm(const QString& text, const QString& signs, TTerm& term)
{
    qsizetype at = -1;
    // The order of the characters in signs is the precedence: the first kind that occurs anywhere
    // is taken, at its leftmost position.
    for (const QChar sign : signs) {
        at = text.indexOf(sign);
        if (at >= 0) {
            term.op = sign;
            break;
        }
    }
    if (at <= 0) {
        return false; // no operator, or a leading sign, which is no subtraction
    }
    const QString leftText = text.left(at);
    const QString rightText = text.mid(at + 1);
    // The operands reach to the neighbouring signs of any kind. In "2+3*4" the "*" leaves "2+3"
    // and "4"; the last sign on the left cuts the first operand down to "3", so the term is "3*4".
    const qsizetype leftCut = LastSign(leftText, signs);
    const qsizetype rightCut = FirstSign(rightText, signs);
    term.left = leftCut >= 0 ? leftText.mid(leftCut + 1) : leftText;
    term.right = rightCut >= 0 ? rightText.left(rightCut) : rightText;
    term.text = term.left + term.op + term.right;
    return true;
}

/// The arithmetic step outside brackets, on the text and a copy without "NEG".
QString ReduceArithmetic(QString text, int64_t value, const QString& signs,
                         const TTextEvaluationContext& context)
{
    // Operands with "NEG" in front would not convert, so the terms are found and computed on the
    // copy. The returned text keeps the marker for the caller to apply: "NEG2*3" comes back as
    // "NEG6".
    QString copy = text;
    copy.remove(QLatin1String("NEG"));
    qsizetype rounds = RoundLimit(copy);
    TTerm term;
    // NextTerm ends the loop once only a leading sign is left: "3-8" becomes "-5", which still
    // contains a sign but is a finished number.
    while (ContainsAny(copy, signs) && NextTerm(copy, signs, term)) {
        if (--rounds < 0) {
            throw CEvaluationError(QStringLiteral("'%1' does not reduce").arg(copy));
        }
        const int32_t left = Operand(term.left, value, true, context);
        const int32_t right = Operand(term.right, value, true, context);
        const QString result =
            QString::number(CRegistersLogicController::ApplyOperator(left, QString(term.op), right));
        // Both texts get the same replacement to stay in step, as the next term is chosen from the
        // copy alone.
        copy.replace(term.text, result);
        text.replace(term.text, result);
    }
    return text;
}

// Evaluates a mask text with the arguments (source, mask) or (source, shift, mask). The source is
// VALUE or a name looked up through the context, and the result is cut to 32 signed bits.
int64_t BitField(QString text, int64_t value, const TTextEvaluationContext& context)
{
    text.remove(QLatin1String("AND"));
    text.remove(u'(');
    text.remove(u')');
    // Without a comma the first argument is empty and the whole text is the mask.
    const qsizetype comma = text.indexOf(u',');
    const QString first = comma >= 0 ? text.left(comma) : QString();
    const QString rest = text.mid(comma + 1);
    if (first != QLatin1String("VALUE")) {
        value = context.getValue(first);
    }
    int64_t outcome = 0;
    if (!rest.contains(u',')) {
        outcome = static_cast<int64_t>(static_cast<uint32_t>(value) &
                                       static_cast<uint32_t>(CTextExpressionEvaluator::ToInt64(rest)));
    } else {
        // With two or more commas left after the source, the shift ends at the first of them and
        // the mask starts after the last.
        const int32_t shift = Low32(CTextExpressionEvaluator::ToInt64(rest.left(rest.indexOf(u','))));
        const int32_t mask = Low32(CTextExpressionEvaluator::ToInt64(rest.mid(rest.lastIndexOf(u',') + 1)));
        // A shift to the right masks first, so the mask names bits at their original place: value
        // $AB with shift 4 and mask $F0 gives $A0, then $A. A mask with bit 31 set is
        // sign-extended and therefore lets bits above the 32nd move down.
        if (shift >= 0) {
            // Shifts past the width fill with the sign, as a shift by 63 does.
            outcome = (static_cast<int64_t>(mask) & value) >> std::min(shift, 63);
        } else {
            // A negative shift moves left first and masks afterwards: value $0A with shift -4 and
            // mask $F0 gives $A0. Widening before the negation covers INT_MIN, and a 32-bit shift
            // by 32 or more is undefined in C++, hence the explicit 0.
            const int64_t magnitude = -static_cast<int64_t>(shift);
            const uint32_t shifted = magnitude >= 32 ? 0u : static_cast<uint32_t>(value) << magnitude;
            outcome = static_cast<int64_t>(shifted & static_cast<uint32_t>(mask));
        }
    }
    return static_cast<int64_t>(Low32(outcome));
}

// Takes one comparison per round off the text and stops as soon as the outcome is known. A text
// without any comparison is returned as a number, so the result is not limited to 0 and 1.
int64_t Compare(const QString& text, int64_t value, const TTextEvaluationContext& context)
{
    // A single "|" anywhere puts the whole chain in "or" mode; the mode is fixed here because the
    // joiners disappear as the text is consumed.
    const bool orMode = text.contains(u'|');
    QString work = text;
    for (;;) {
        if (work.isEmpty()) {
            // The text is used up: in an "or" chain nothing held, in an "and" chain nothing
            // failed.
            return orMode ? 0 : 1;
        }
        QString op;
        int32_t left = 0;
        int32_t right = 0;
        const bool low = work.contains(QLatin1String("PV_LIMIT_LOW"));
        if (low || work.contains(QLatin1String("PV_LIMIT_HIGH"))) {
            // The limit's name sets the operator, whatever the text says: at least the low bound
            // or at most the high one. A limit without an expression counts as 0, and clearing the
            // text makes this the last comparison.
            const std::optional<QString> bound = context.channelLimitBound(low);
            left = Low32(value);
            right = bound ? Low32(CTextExpressionEvaluator::ToInt64(*bound)) : 0;
            op = low ? QStringLiteral(">=") : QStringLiteral("<=");
            work.clear();
        } else if (!work.contains(u'>') && !work.contains(u'<') && !work.contains(u'=')) {
            // Pure arithmetic ends here: "VALUE*2+1" with VALUE 5 has been reduced to "11" and
            // gives 11.
            return Low32(CTextExpressionEvaluator::ToInt64(work));
        } else {
            qsizetype at = -1;
            for (const char* candidate : {">=", "<=", ">", "<", "!=", "="}) {
                at = work.indexOf(QLatin1String(candidate));
                if (at >= 0) {
                    break;
                }
            }
            // Tells ">=", "<=" and "!=" from the one-character operators by the character that
            // follows; an operator that is itself "=" stays one character long.
            const bool twoCharacters = at + 1 < work.size() && work.at(at + 1) == u'=' && work.at(at) != u'=';
            op = work.mid(at, twoCharacters ? 2 : 1);
            const QString leftText = work.left(at);
            const QString rest = work.mid(at + op.size());
            qsizetype end = rest.indexOf(u'|');
            if (end < 0) {
                end = rest.indexOf(u'&');
            }
            const QString rightText = end >= 0 ? rest.left(end) : rest;
            left = Operand(leftText, value, true, context);
            QString rightOperand = rightText;
            // "NEG" is taken off before the conversion and applied to the number afterwards, so it
            // works for registers and VALUE as well as for constants: "VALUE>=NEG5" compares with
            // -5.
            rightOperand.remove(QLatin1String("NEG"));
            right = Operand(rightOperand, value, true, context);
            if (rightOperand.size() != rightText.size()) {
                right = Negate32(right);
            }
            // Removes the comparison just read and then its joiner. "VALUE>=5&VALUE<=10" leaves
            // "VALUE<=10" for the next round.
            work.remove(leftText + op + rightText);
            if (end >= 0) {
                work.remove(0, 1);
            }
        }
        const bool holds = CRegistersLogicController::CompareWithOperator(left, op, right);
        if (!orMode && !holds) {
            return 0;
        }
        if (orMode && holds) {
            return 1;
        }
    }
}
} // namespace

namespace CTextExpressionEvaluator {
QString TrimBlanks(const QString& text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text.at(first).unicode() <= u' ') {
        ++first;
    }
    while (last > first && text.at(last - 1).unicode() <= u' ') {
        --last;
    }
    return text.mid(first, last - first);
}

// On failure value stays as it was, so callers must look at the return value first.
bool TryToInt32(const QString& text, int32_t& value)
{
    int64_t result = 0;
    if (!ParseInteger(text, 32, result)) {
        return false;
    }
    value = static_cast<int32_t>(result);
    return true;
}

int32_t ToInt32(const QString& text)
{
    int32_t value = 0;
    if (!TryToInt32(text, value)) {
        throw CEvaluationError::NotAnInteger(text);
    }
    return value;
}

// Hexadecimal texts read differently than in ToInt32: $FFFFFFFF is 4294967295 here and -1 there.
// Callers that need the 32-bit pattern cut the result themselves.
int64_t ToInt64(const QString& text)
{
    int64_t value = 0;
    if (!ParseInteger(text, 64, value)) {
        throw CEvaluationError::NotAnInteger(text);
    }
    return value;
}

QString ReduceBrackets(const QString& source, const TTextEvaluationContext& context)
{
    QString text = source;
    qsizetype rounds = RoundLimit(text);
    while (text.contains(u'(') || text.contains(u'[') || text.contains(u'{')) {
        if (--rounds < 0) {
            throw CEvaluationError(QStringLiteral("'%1' does not reduce").arg(text));
        }
        qsizetype open = -1;
        qsizetype close = -1;
        bool absolute = false;
        for (const auto& [opening, closing] :
             {std::pair{u'(', u')'}, std::pair{u'[', u']'}, std::pair{u'{', u'}'}}) {
            // The last opening bracket has no other of its kind behind it, so the next closing one
            // ends an innermost group. Round groups go before square and curly ones: "[2*(3+4)]-1"
            // becomes "[2*7]-1" and then "14-1".
            open = text.lastIndexOf(opening);
            if (open >= 0) {
                close = text.indexOf(closing, open);
                absolute = opening == u'(' && open >= 3 && text.indexOf(QLatin1String("ABS")) == open - 3;
                break;
            }
        }
        if (close < 0) {
            // The group never closes; the text could not be reduced any further.
            throw CEvaluationError(QStringLiteral("'%1' has an unclosed bracket").arg(text));
        }
        const QString group = text.mid(open, close - open + 1);
        QString inner = group;
        for (const QChar bracket : QStringLiteral("()[]{}")) {
            inner.remove(bracket);
        }
        int64_t groupValue = 0;
        qsizetype innerRounds = RoundLimit(inner);
        TTerm term;
        while (ContainsAny(inner, kArithmeticSigns) && NextTerm(inner, kArithmeticSigns, term)) {
            if (--innerRounds < 0) {
                throw CEvaluationError(QStringLiteral("'%1' does not reduce").arg(inner));
            }
            // VALUE is no operand inside brackets.
            const int32_t left = Operand(term.left, 0, false, context);
            const int32_t right = Operand(term.right, 0, false, context);
            groupValue = CRegistersLogicController::ApplyOperator(left, QString(term.op), right);
            if (absolute) {
                groupValue = std::llabs(groupValue);
            }
            inner.replace(term.text, QString::number(groupValue));
        }
        // "ABS" has to go together with its group, since the later steps cannot read it:
        // "ABS(3-8)" becomes "5".
        text.replace(absolute ? QStringLiteral("ABS") + group : group, QString::number(groupValue));
    }
    return text;
}

int64_t Evaluate(const QString& source, int64_t value, const TTextEvaluationContext& context)
{
    QString text = TrimBlanks(source);
    const QString lower = text.toLower();
    if (lower == QLatin1String("true")) {
        return 1;
    }
    if (lower == QLatin1String("false")) {
        return 0;
    }
    // Ignores case only when the word is the whole text; inside an expression VALUE must be in
    // capitals. The value is returned with all its 64 bits, unlike an operand.
    if (lower == QLatin1String("value")) {
        return value;
    }
    // Texts that are a single number or name skip the rewriting. What does not convert to 32 bits
    // is looked up as a register identifier.
    if ((text.size() < 10 && !text.contains(QLatin1String("VALUE"))) ||
        (!text.contains(u' ') &&
         (text.contains(QLatin1String("HR")) || text.contains(QLatin1String("VR"))))) {
        int32_t number = 0;
        return TryToInt32(text, number) ? number : context.getValue(text);
    }
    // Must come after the test above, which uses blanks to tell expressions from bare names:
    // "HR_LEVEL >= 10" would otherwise be looked up as one identifier.
    text.remove(u' ');
    if (text.toUpper().contains(QLatin1String("AND"))) {
        return BitField(text, value, context);
    }
    text = ReduceBrackets(text, context);
    const qsizetype firstMinus = text.indexOf(u'-');
    const qsizetype firstEquals = text.indexOf(u'=');
    // A minus at the start or right after the "=" is a sign and not a subtraction. "VALUE>=(2-5)"
    // has become "VALUE>=-3" by now and has to reach Compare untouched.
    const bool negativeConstant =
        text.startsWith(u'-') || (firstMinus >= 0 && firstEquals >= 0 && firstMinus == firstEquals + 1);
    if (ContainsAny(text, kArithmeticSignsWithPower) && !negativeConstant) {
        text = ReduceArithmetic(text, value, kArithmeticSignsWithPower, context);
    }
    return Compare(text, value, context);
}

// Splits the statement at its first "=" and computes the right side. "HR_OUT = VALUE * 2 + 1" with
// VALUE 5 gives the target HR_OUT and the value 11.
TSetValue ComputeSetValue(const QString& statementText, int64_t value, const TTextEvaluationContext& context)
{
    QString text = statementText;
    for (const QChar blank : {u' ', u'\n', u'\t', u'\r'}) {
        text.remove(blank);
    }
    const qsizetype equals = text.indexOf(u'=');
    TSetValue result;
    // Without "=" the target is empty and the whole text is the expression, because equals + 1 is
    // then 0.
    result.target = equals >= 0 ? text.left(equals) : QString();
    const QString expression = text.mid(equals + 1);
    QString operand;
    if (expression == QLatin1String("PV_LIMIT_LOW") || expression == QLatin1String("PV_LIMIT_HIGH")) {
        // A limit without an expression leaves an empty operand, which throws in ToInt32 below;
        // Compare and LimitBound count it as 0.
        operand = context.channelLimitBound(expression == QLatin1String("PV_LIMIT_LOW")).value_or(QString());
    } else {
        operand = ReduceArithmetic(ReduceBrackets(expression, context), value, kArithmeticSigns, context);
    }
    const bool negate = operand.contains(QLatin1String("NEG"));
    operand.remove(QLatin1String("NEG"));
    if (IsRegisterName(operand)) {
        // A lone register or VALUE keeps its 64 bits; only computed results and constants are held
        // to 32.
        result.value = context.getValue(operand);
    } else if (operand == QLatin1String("VALUE")) {
        result.value = value;
    } else {
        result.value = ToInt32(operand);
    }
    if (negate) {
        result.value = static_cast<int64_t>(0 - static_cast<uint64_t>(result.value));
    }
    return result;
}

// Drops the comparison signs along with VALUE, so the caller must know whether it asked for a
// lower or an upper limit. A register bound is read at the time of the call.
int64_t LimitBound(const QString& limitText, const TTextEvaluationContext& context)
{
    QString text = limitText;
    for (const QChar blank : {u' ', u'\n', u'\t', u'\r'}) {
        text.remove(blank);
    }
    text.remove(QLatin1String("VALUE"));
    text.remove(u'<');
    text.remove(u'>');
    text.remove(u'=');
    if (text == QLatin1String("PV_LIMIT_LOW") || text == QLatin1String("PV_LIMIT_HIGH")) {
        const std::optional<QString> bound = context.channelLimitBound(text == QLatin1String("PV_LIMIT_LOW"));
        return bound ? ToInt32(*bound) : 0;
    }
    if (IsRegisterName(text)) {
        return context.getValue(text);
    }
    return ToInt64(text);
}

// Stops at the text and converts nothing: "VALUE <= 500" gives "500", and a register name stays a
// name.
QString ChannelBoundText(const QString& limitText)
{
    QString text = limitText;
    for (const QChar removed : {u' ', u'\n', u'\t', u'\r', u'=', u'<', u'>'}) {
        text.remove(removed);
    }
    text.remove(QLatin1String("VALUE"));
    return text;
}
} // namespace CTextExpressionEvaluator

namespace CRegistersLogicController {
int64_t ApplyOperator(int32_t left, const QString& op, int32_t right)
{
    // Unsigned operands make overflow wrap instead of being undefined: 2147483647 + 1 gives
    // -2147483648.
    const uint32_t a = static_cast<uint32_t>(left);
    const uint32_t b = static_cast<uint32_t>(right);
    if (op == QLatin1String("/")) {
        // INT_MIN / -1 overflows; wrap-around gives INT_MIN.
        if (right == 0) {
            return 0;
        }
        if (right == -1) {
            return Negate32(left);
        }
        // Rounds towards zero, so -7 / 2 gives -3.
        return left / right;
    }
    if (op == QLatin1String("*")) {
        return static_cast<int32_t>(a * b);
    }
    if (op == QLatin1String("-")) {
        return static_cast<int32_t>(a - b);
    }
    if (op == QLatin1String("+")) {
        return static_cast<int32_t>(a + b);
    }
    return 0;
}

bool CompareWithOperator(int32_t left, const QString& op, int32_t right)
{
    if (op == QLatin1String(">=")) {
        return left >= right;
    }
    if (op == QLatin1String("<=")) {
        return left <= right;
    }
    if (op == QLatin1String(">")) {
        return left > right;
    }
    if (op == QLatin1String("<")) {
        return left < right;
    }
    if (op == QLatin1String("=")) {
        return left == right;
    }
    if (op == QLatin1String("!=")) {
        return left != right;
    }
    return false;
}
} // namespace CRegistersLogicController
