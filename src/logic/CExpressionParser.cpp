/*
 * Compiles an expression text once into postfix instructions and runs them later on a small value
 * stack. The constructor drives Compiler, where one method per precedence level calls the next
 * tighter level and emits each operator after its operands. Variable names become indices into
 * m_names, so an evaluation resolves each distinct name before the first instruction runs. Syntax
 * errors are thrown inside the compiler and stored by the constructor as m_error; Evaluate reports
 * them, like undefined names and numeric errors, through its Result. Cached shares finished
 * parsers between threads through a map guarded by a mutex.
 */
#include "logic/CExpressionParser.h"

#include <charconv>
#include <cmath>
#include <mutex>
#include <string>
#include <unordered_map>

#include <QtCore/QHash>

namespace {
// Deeper nesting than this is no description's and would only exhaust the stack.
constexpr int kMaxDepth = 200;
constexpr int kMaxNameLength = 255;
// The parsed texts are the description's, a bounded set; the bound only guards against odd callers.
constexpr qsizetype kMaxCachedTexts = 20000;

// ParseCall checks the argument count against a row's bounds and copies its function into the Call
// instruction.
struct TFunctionInfo
{
    // Must be upper case, because ParseName converts the name to upper case before the table is
    // searched.
    const char* name;
    CExpressionParser::Function function;
    int minArgs;
    int maxArgs; // -1: any number from minArgs on
};

// Each row needs at least one argument: ApplyFunction reads args[0] before it looks at the
// function.
const TFunctionInfo kFunctions[] = {
    {"ABS", CExpressionParser::Function::Abs, 1, 1},     {"SIGN", CExpressionParser::Function::Sign, 1, 1},
    {"SQRT", CExpressionParser::Function::Sqrt, 1, 1},   {"EXP", CExpressionParser::Function::Exp, 1, 1},
    {"LN", CExpressionParser::Function::Ln, 1, 1},       {"LOG", CExpressionParser::Function::Log, 1, 1},
    {"SIN", CExpressionParser::Function::Sin, 1, 1},     {"COS", CExpressionParser::Function::Cos, 1, 1},
    {"TAN", CExpressionParser::Function::Tan, 1, 1},     {"ATAN", CExpressionParser::Function::Atan, 1, 1},
    {"ROUND", CExpressionParser::Function::Round, 1, 1}, {"TRUNC", CExpressionParser::Function::Trunc, 1, 1},
    {"INT", CExpressionParser::Function::Int, 1, 1},     {"FRAC", CExpressionParser::Function::Frac, 1, 1},
    {"CEIL", CExpressionParser::Function::Ceil, 1, 1},   {"FLOOR", CExpressionParser::Function::Floor, 1, 1},
    {"POW", CExpressionParser::Function::Pow, 2, 2},     {"MIN", CExpressionParser::Function::Min, 1, -1},
    {"MAX", CExpressionParser::Function::Max, 1, -1},
};

// ASCII letters and the underscore only, so an accented letter ends a name and is then reported as
// unexpected.
bool IsNameStart(QChar c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_'; }

bool IsNamePart(QChar c) { return IsNameStart(c) || (c >= u'0' && c <= u'9'); }

// The -1 for any other character is what ends the digit loop in ParseHex.
int HexDigit(QChar c)
{
    if (c >= u'0' && c <= u'9') {
        return c.unicode() - u'0';
    }
    if (c >= u'a' && c <= u'f') {
        return c.unicode() - u'a' + 10;
    }
    if (c >= u'A' && c <= u'F') {
        return c.unicode() - u'A' + 10;
    }
    return -1;
}

// Unwinds the whole recursion from any depth; the constructor of CExpressionParser catches it, so
// it does not reach callers.
struct TSyntaxError
{
    QString message;
};
} // namespace

// Recursive descent over the text, writing postfix instructions.
class CExpressionParser::Compiler
{
public:
    // Keeps references to both arguments, so they must outlive the compiler; the constructor below
    // uses it as a temporary for that reason.
    Compiler(const QString& text, CExpressionParser& target)
        : m_text(text)
        , m_target(target)
    {
    }

    // The whole text must be one expression. "1 2" parses the 1, then fails with "unexpected '2'
    // at 3", because reported positions count from 1.
    void Run()
    {
        SkipBlanks();
        if (AtEnd()) {
            throw TSyntaxError{QStringLiteral("empty expression")};
        }
        ParseOr(0);
        SkipBlanks();
        if (!AtEnd()) {
            throw TSyntaxError{QStringLiteral("unexpected '%1' at %2").arg(m_text.at(m_pos)).arg(m_pos + 1)};
        }
    }

private:
    bool AtEnd() const { return m_pos >= m_text.size(); }

    void SkipBlanks()
    {
        // Spaces, tabs and line breaks of the description files separate tokens.
        while (!AtEnd() && m_text.at(m_pos).unicode() <= u' ') {
            ++m_pos;
        }
    }

    // Matches a plain prefix, so a caller must try "<=" before "<". On failure the position has
    // moved past blanks at most, which lets callers try one token after another.
    bool Accept(const char* token)
    {
        SkipBlanks();
        const qsizetype length = static_cast<qsizetype>(std::char_traits<char>::length(token));
        if (m_pos + length > m_text.size()) {
            return false;
        }
        for (qsizetype i = 0; i < length; ++i) {
            if (m_text.at(m_pos + i) != QLatin1Char(token[i])) {
                return false;
            }
        }
        m_pos += length;
        return true;
    }

    // Appends an instruction and replays its effect on the evaluation stack. For "1+2*3" the three
    // numbers raise m_stack to 3, Mul lowers it to 2 and Add to 1, so m_maxStack becomes 3.
    void Emit(Op op, long double number = 0, uint32_t index = 0, Function function = Function::Abs)
    {
        m_target.m_program.push_back(Instruction{op, function, index, number});
        // Each instruction pushes one result; operators and calls first pop their operands.
        if (op == Op::Call) {
            // For a call, index holds the argument count, and that many values are replaced by one
            // result.
            m_stack -= static_cast<size_t>(index);
        } else if (op != Op::Number && op != Op::Variable && op != Op::Negate && op != Op::Not) {
            m_stack -= 2;
        } else if (op == Op::Negate || op == Op::Not) {
            m_stack -= 1;
        }
        ++m_stack;
        m_target.m_maxStack = std::max(m_target.m_maxStack, m_stack);
    }

    // The depth grows with parentheses, call arguments, prefix operators and exponents, not with
    // the length of a flat chain such as "1+1+1". With the limit of 200, 200 nested parentheses
    // pass and 201 fail.
    void Enter(int depth)
    {
        if (depth > kMaxDepth) {
            throw TSyntaxError{QStringLiteral("expression nested too deeply")};
        }
    }

    // The entry level for a whole expression, a parenthesised part and each call argument. It
    // leaves exactly one value on the evaluation stack, which the callers rely on.
    void ParseOr(int depth)
    {
        Enter(depth);
        ParseAnd(depth);
        while (Accept("|")) {
            ParseAnd(depth);
            Emit(Op::Or);
        }
    }

    // The right operand is compiled without any jump, so there is no short circuit: "0 & 1/0"
    // still fails with a division by zero.
    void ParseAnd(int depth)
    {
        ParseCompare(depth);
        while (Accept("&")) {
            ParseCompare(depth);
            Emit(Op::And);
        }
    }

    // Comparisons chain from the left on their 1 or 0 results: "3 > 2 > 1" becomes "1 > 1" and
    // gives 0.
    void ParseCompare(int depth)
    {
        ParseAdd(depth);
        for (;;) {
            Op op = Op::Eq;
            // The two-character operators come first; otherwise "<" would match the start of "<="
            // or "<>" and leave a stray character for ParseAdd.
            if (Accept("<=")) {
                op = Op::Le;
            } else if (Accept(">=")) {
                op = Op::Ge;
            } else if (Accept("<>") || Accept("!=")) {
                op = Op::Ne;
            } else if (Accept("<")) {
                op = Op::Lt;
            } else if (Accept(">")) {
                op = Op::Gt;
            } else if (Accept("=")) {
                op = Op::Eq;
            } else {
                return;
            }
            ParseAdd(depth);
            Emit(op);
        }
    }

    // Emitting inside the loop makes the level left-associative: "10-4-3" becomes 10 4 Sub 3 Sub,
    // which is 3, not 9.
    void ParseAdd(int depth)
    {
        ParseMul(depth);
        for (;;) {
            if (Accept("+")) {
                ParseMul(depth);
                Emit(Op::Add);
            } else if (Accept("-")) {
                ParseMul(depth);
                Emit(Op::Sub);
            } else {
                return;
            }
        }
    }

    // Operands come from ParseUnary, so a sign may follow the operator directly, as in "6/-2".
    void ParseMul(int depth)
    {
        ParseUnary(depth);
        for (;;) {
            Op op = Op::Mul;
            if (Accept("*")) {
                op = Op::Mul;
            } else if (Accept("/")) {
                op = Op::Div;
            } else if (Accept("%")) {
                op = Op::Mod;
            } else {
                return;
            }
            ParseUnary(depth);
            Emit(op);
        }
    }

    // Checks the depth itself, because a run of signs such as "----1" or a chain of "^" recurses
    // here without passing through ParseOr.
    void ParseUnary(int depth)
    {
        Enter(depth);
        // "!=" is a comparison, never a NOT in front of "=".
        if (Accept("-")) {
            ParseUnary(depth + 1);
            Emit(Op::Negate);
        } else if (Accept("+")) {
            // A plus sign leaves its operand unchanged, so no instruction is needed.
            ParseUnary(depth + 1);
        } else if (Accept("!")) {
            ParseUnary(depth + 1);
            Emit(Op::Not);
        } else {
            ParsePower(depth);
        }
    }

    // An "if" is enough here, because the exponent's own ParseUnary consumes any further "^"
    // before this Pow is emitted. Going through ParseUnary also allows a signed exponent: "2^-1"
    // gives 0.5.
    void ParsePower(int depth)
    {
        ParsePrimary(depth);
        if (Accept("^")) {
            ParseUnary(depth + 1);
            Emit(Op::Pow);
        }
    }

    void ParsePrimary(int depth)
    {
        SkipBlanks();
        if (AtEnd()) {
            throw TSyntaxError{QStringLiteral("unexpected end of expression")};
        }
        // Read after the blanks are skipped; a failed Accept("(") then leaves m_pos on this same
        // character for the branches below.
        const QChar c = m_text.at(m_pos);
        if (Accept("(")) {
            ParseOr(depth + 1);
            if (!Accept(")")) {
                throw TSyntaxError{QStringLiteral("missing ')'")};
            }
        } else if (c == u'$' || (c >= u'0' && c <= u'9') || c == u'.') {
            Emit(Op::Number, ParseNumber());
        } else if (IsNameStart(c)) {
            ParseName(depth);
        } else {
            throw TSyntaxError{QStringLiteral("unexpected '%1' at %2").arg(c).arg(m_pos + 1)};
        }
    }

    // Starts just behind the prefix. "0x1F" gives 1, then 1 * 16 + 15 = 31. Summing in long double
    // means that a very long number loses low digits instead of wrapping around.
    long double ParseHex(qsizetype start)
    {
        m_pos = start;
        long double value = 0;
        int digits = 0;
        while (!AtEnd() && HexDigit(m_text.at(m_pos)) >= 0) {
            value = value * 16 + HexDigit(m_text.at(m_pos));
            ++m_pos;
            ++digits;
        }
        if (digits == 0) {
            throw TSyntaxError{QStringLiteral("hexadecimal number without digits")};
        }
        return value;
    }

    long double ParseNumber()
    {
        if (m_text.at(m_pos) == u'$') {
            return ParseHex(m_pos + 1);
        }
        // Must be tested before the decimal path, which would take the 0 as a complete number and
        // leave "x1F" behind.
        if (m_text.at(m_pos) == u'0' && m_pos + 1 < m_text.size() &&
            (m_text.at(m_pos + 1) == u'x' || m_text.at(m_pos + 1) == u'X')) {
            return ParseHex(m_pos + 2);
        }
        std::string digits;
        // Copies a run of digits and returns its length, so the caller can tell an absent part
        // from a present one.
        auto takeDigits = [&] {
            qsizetype count = 0;
            while (!AtEnd() && m_text.at(m_pos) >= u'0' && m_text.at(m_pos) <= u'9') {
                digits.push_back(static_cast<char>(m_text.at(m_pos).unicode()));
                ++m_pos;
                ++count;
            }
            return count;
        };
        qsizetype mantissaDigits = takeDigits();
        if (!AtEnd() && m_text.at(m_pos) == u'.') {
            digits.push_back('.');
            ++m_pos;
            mantissaDigits += takeDigits();
        }
        // Digits on either side of the point are enough: "5." and ".5" pass, a lone "." does not.
        if (mantissaDigits == 0) {
            throw TSyntaxError{QStringLiteral("malformed number")};
        }
        if (!AtEnd() && (m_text.at(m_pos) == u'e' || m_text.at(m_pos) == u'E')) {
            // Both the position and the copied text have to be restored together if no exponent
            // digits follow.
            const qsizetype mark = m_pos;
            const size_t keep = digits.size();
            digits.push_back('e');
            ++m_pos;
            if (!AtEnd() && (m_text.at(m_pos) == u'+' || m_text.at(m_pos) == u'-')) {
                digits.push_back(static_cast<char>(m_text.at(m_pos).unicode()));
                ++m_pos;
            }
            if (takeDigits() == 0) {
                // Not an exponent: "2E" stays a number followed by a name, which is a syntax error later.
                m_pos = mark;
                digits.resize(keep);
            }
        }
        // from_chars ignores the user's locale, whose decimal separator may be a comma.
        long double value = 0;
        const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
        // from_chars leaves value untouched when the result is out of range, so the text decides:
        // "1e-9999" gives 0 and "1e9999" gives infinity.
        if (ec == std::errc::result_out_of_range) {
            return digits.find("e-") != std::string::npos ? 0.0L : HUGE_VALL;
        }
        if (ec != std::errc() || end != digits.data() + digits.size()) {
            throw TSyntaxError{QStringLiteral("malformed number")};
        }
        return value;
    }

    // The next character after optional blanks decides the meaning: with "(" the name is a
    // function, so "abs (x)" is a call, otherwise it is a variable.
    void ParseName(int depth)
    {
        const qsizetype start = m_pos;
        while (!AtEnd() && IsNamePart(m_text.at(m_pos))) {
            ++m_pos;
        }
        const QString name = m_text.mid(start, m_pos - start).toUpper();
        SkipBlanks();
        if (!AtEnd() && m_text.at(m_pos) == u'(') {
            ParseCall(name, depth);
            return;
        }
        if (name.size() > kMaxNameLength) {
            throw TSyntaxError{QStringLiteral("name too long")};
        }
        // Reuses the index of a known name, so "a + A" stores one name and both Variable
        // instructions carry index 0.
        uint32_t index = 0;
        while (index < m_target.m_names.size() && m_target.m_names[index] != name) {
            ++index;
        }
        if (index == m_target.m_names.size()) {
            m_target.m_names.push_back(name);
        }
        Emit(Op::Variable, 0, index);
    }

    // Function names are settled while parsing, so an unknown one makes the whole text invalid
    // before any evaluation.
    void ParseCall(const QString& name, int depth)
    {
        const TFunctionInfo* info = nullptr;
        for (const TFunctionInfo& candidate : kFunctions) {
            if (name == QLatin1String(candidate.name)) {
                info = &candidate;
            }
        }
        if (info == nullptr) {
            throw TSyntaxError{QStringLiteral("unknown function %1").arg(name)};
        }
        // ParseName has already seen this parenthesis; the call only steps over it.
        Accept("(");
        int count = 0;
        // An empty argument list is syntactically accepted and leaves count at 0, which the
        // minArgs test below then rejects.
        if (!Accept(")")) {
            do {
                ParseOr(depth + 1);
                ++count;
            } while (Accept(","));
            if (!Accept(")")) {
                throw TSyntaxError{QStringLiteral("missing ')' after the arguments of %1").arg(name)};
            }
        }
        // A negative maxArgs switches the upper bound off, as for MIN and MAX. ApplyFunction
        // relies on this check and does not count the arguments of POW again.
        if (count < info->minArgs || (info->maxArgs >= 0 && count > info->maxArgs)) {
            throw TSyntaxError{QStringLiteral("wrong number of arguments for %1").arg(name)};
        }
        Emit(Op::Call, 0, static_cast<uint32_t>(count), info->function);
    }

    const QString& m_text;
    CExpressionParser& m_target;
    qsizetype m_pos = 0;
    // The number of values Evaluate will have on its stack after the instructions emitted so far.
    size_t m_stack = 0;
};

// Does not throw for a syntax error. The partly written program and names are dropped, so an
// invalid parser has an error and nothing to run.
CExpressionParser::CExpressionParser(const QString& text)
{
    try {
        Compiler(text, *this).Run();
    } catch (const TSyntaxError& error) {
        // IsValid judges by an empty m_error, so a failure must not end with an empty message.
        m_error = error.message.isEmpty() ? QStringLiteral("syntax error") : error.message;
        m_program.clear();
        m_names.clear();
        m_maxStack = 0;
    }
}

// Texts with syntax errors are cached too, so they are not parsed again on each use. The key is
// the exact text; a different blank or letter case makes another entry.
std::shared_ptr<const CExpressionParser> CExpressionParser::Cached(const QString& text)
{
    static std::mutex s_mutex;
    static QHash<QString, std::shared_ptr<const CExpressionParser>> s_parsed;
    {
        std::lock_guard lock(s_mutex);
        const auto found = s_parsed.constFind(text);
        if (found != s_parsed.constEnd()) {
            return found.value();
        }
    }
    // Parsing runs without the lock, so a long text does not hold up other threads. Two threads
    // may parse the same text at once; the later insert replaces the earlier, and both results are
    // equivalent.
    auto parsed = std::make_shared<const CExpressionParser>(text);
    std::lock_guard lock(s_mutex);
    if (s_parsed.size() >= kMaxCachedTexts) {
        // Drops all entries at once; parsers still in use stay alive through their callers' shared
        // pointers.
        s_parsed.clear();
    }
    s_parsed.insert(text, parsed);
    return parsed;
}

namespace {
// Reports an argument outside the domain as NaN, which Evaluate turns into an error. args points
// into the evaluation stack, leftmost argument first.
long double ApplyFunction(CExpressionParser::Function function, const long double* args, uint32_t count)
{
    using F = CExpressionParser::Function;
    const long double x = args[0];
    switch (function) {
    case F::Abs:
        return std::fabs(x);
    case F::Sign:
        return x > 0 ? 1.0L : (x < 0 ? -1.0L : 0.0L);
    case F::Sqrt:
        return std::sqrt(x);
    case F::Exp:
        return std::exp(x);
    case F::Ln:
        // The logarithm of 0 would be minus infinity, not NaN, and would pass as a valid result
        // without this test.
        return x > 0 ? std::log(x) : NAN;
    case F::Log:
        return x > 0 ? std::log10(x) : NAN;
    case F::Sin:
        return std::sin(x);
    case F::Cos:
        return std::cos(x);
    case F::Tan:
        return std::tan(x);
    case F::Atan:
        return std::atan(x);
    case F::Round:
        return std::round(x);
    case F::Trunc:
    case F::Int:
        return std::trunc(x);
    case F::Frac:
        // Keeps the sign of x: -2.5 gives -2.5 - (-2) = -0.5.
        return x - std::trunc(x);
    case F::Ceil:
        return std::ceil(x);
    case F::Floor:
        return std::floor(x);
    case F::Pow:
        return std::pow(x, args[1]);
    case F::Min:
    case F::Max: {
        // Folds from the left starting with the first argument, so a single argument is returned
        // as it is.
        long double best = x;
        for (uint32_t i = 1; i < count; ++i) {
            best = function == F::Min ? std::min(best, args[i]) : std::max(best, args[i]);
        }
        return best;
    }
    }
    return NAN;
}
} // namespace

// Works on local vectors and the unchanged program, so one parser can serve several threads at the
// same time, provided that their resolvers allow it.
CExpressionParser::Result CExpressionParser::Evaluate(const Resolver& resolve) const
{
    Result result;
    if (!IsValid()) {
        result.error = m_error;
        return result;
    }
    // Only the names the text uses are looked up, once per evaluation.
    std::vector<long double> variables(m_names.size());
    for (size_t i = 0; i < m_names.size(); ++i) {
        // An empty resolver counts as knowing no name; an expression without variables still
        // evaluates with it.
        if (!resolve || !resolve(m_names[i], variables[i])) {
            result.error = QStringLiteral("undefined name %1").arg(m_names[i]);
            return result;
        }
    }
    std::vector<long double> stack;
    // Emit has computed the deepest point, so the pushes below need no reallocation.
    stack.reserve(m_maxStack);
    for (const Instruction& instruction : m_program) {
        switch (instruction.op) {
        case Op::Number:
            stack.push_back(instruction.number);
            continue;
        case Op::Variable:
            stack.push_back(variables[instruction.index]);
            continue;
        case Op::Negate:
            stack.back() = -stack.back();
            continue;
        case Op::Not:
            stack.back() = stack.back() == 0 ? 1 : 0;
            continue;
        case Op::Call: {
            // The arguments are the topmost values. In "1+max(4,7)" the stack is 1, 4, 7 and first
            // is 1; the arguments are cut off and 7 is pushed, leaving 1, 7 for the Add.
            const size_t first = stack.size() - instruction.index;
            bool anyNan = false;
            for (size_t i = first; i < stack.size(); ++i) {
                anyNan = anyNan || std::isnan(stack[i]);
            }
            const long double value =
                ApplyFunction(instruction.function, stack.data() + first, instruction.index);
            // A NaN that came in with an argument passes through; only one that the function
            // itself produced is an error.
            if (std::isnan(value) && !anyNan) {
                result.error = QStringLiteral("function argument out of range");
                return result;
            }
            stack.resize(first);
            stack.push_back(value);
            continue;
        }
        default:
            break;
        }
        // The right operand was emitted last, so it lies on top.
        const long double right = stack.back();
        stack.pop_back();
        // Taken after the pop, so it refers to the left operand; writing to it puts the result in
        // place without another push.
        long double& left = stack.back();
        switch (instruction.op) {
        case Op::Add:
            left = left + right;
            break;
        case Op::Sub:
            left = left - right;
            break;
        case Op::Mul:
            left = left * right;
            break;
        case Op::Div:
        case Op::Mod:
            if (right == 0) {
                result.error = QStringLiteral("division by zero");
                return result;
            }
            // fmod takes the sign of the left operand: -7 % 3 gives -1.
            left = instruction.op == Op::Div ? left / right : std::fmod(left, right);
            break;
        case Op::Pow: {
            const long double value = std::pow(left, right);
            // Catches cases such as (-8)^0.5, while a NaN operand is passed on as it is.
            if (std::isnan(value) && !std::isnan(left) && !std::isnan(right)) {
                result.error = QStringLiteral("power out of range");
                return result;
            }
            left = value;
            break;
        }
        case Op::Eq:
            // Comparisons are exact, without tolerance, so two values that differ only by rounding
            // are not equal.
            left = left == right ? 1 : 0;
            break;
        case Op::Ne:
            left = left != right ? 1 : 0;
            break;
        case Op::Lt:
            left = left < right ? 1 : 0;
            break;
        case Op::Gt:
            left = left > right ? 1 : 0;
            break;
        case Op::Le:
            left = left <= right ? 1 : 0;
            break;
        case Op::Ge:
            left = left >= right ? 1 : 0;
            break;
        case Op::And:
            left = (left != 0 && right != 0) ? 1 : 0;
            break;
        case Op::Or:
            left = (left != 0 || right != 0) ? 1 : 0;
            break;
        default:
            break;
        }
    }
    result.ok = true;
    // Each complete expression nets one value, so exactly the result is left here.
    result.value = stack.back();
    return result;
}
