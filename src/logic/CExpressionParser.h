// Parser and evaluator of the descriptions' arithmetic and logical expression texts, on long double.
// A parsed text is immutable and may be shared between threads; Evaluate asks the caller for each name.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <QtCore/QString>

// Grammar, lowest precedence first; every binary level is left-associative except "^":
//   expr    := and { "|" and }                      logical OR, 1 or 0
//   and     := cmp { "&" cmp }                      logical AND, 1 or 0
//   cmp     := add { ("=" | "<>" | "!=" | "<" | ">" | "<=" | ">=") add }   1 or 0
//   add     := mul { ("+" | "-") mul }
//   mul     := unary { ("*" | "/" | "%") unary }
//   unary   := ("-" | "+" | "!") unary | power     "!" is logical NOT
//   power   := primary [ "^" unary ]               right-associative: 2^3^2 = 2^9, -2^2 = -4
//   primary := number | name | name "(" [ expr { "," expr } ] ")" | "(" expr ")"
// Numbers: decimal with optional fraction and exponent, hexadecimal as "0x1F" or "$1F".
// Names ([A-Za-z_][A-Za-z0-9_]*, under 256 characters) are case-insensitive; a name followed by "("
// is a function: abs, sign, sqrt, exp, ln, log (base 10), sin, cos, tan, atan, round (half away from
// zero), trunc, int, frac, ceil, floor, pow(x, y), min(a, b, ...), max(a, b, ...).
class CExpressionParser
{
public:
    /// Resolves a name (given in upper case); false when no variable has that name.
    using Resolver = std::function<bool(const QString& upperName, long double& value)>;

    struct Result
    {
        bool ok = false;
        long double value = 0;
        QString error;
    };

    /// Parses the text; a text with a syntax error gives a parser whose every evaluation fails.
    explicit CExpressionParser(const QString& text);

    /// The parsed form of a text, shared: texts are evaluated many times with new values.
    static std::shared_ptr<const CExpressionParser> Cached(const QString& text);

    bool IsValid() const { return m_error.isEmpty(); }
    const QString& Error() const { return m_error; }
    /// The distinct names the text uses as variables, in upper case.
    const std::vector<QString>& Names() const { return m_names; }

    /// Fails for a syntax error, an undefined name, a division by zero or a function outside its domain.
    Result Evaluate(const Resolver& resolve) const;

    enum class Op : uint8_t
    {
        Number,
        Variable,
        Negate,
        Not,
        Add,
        Sub,
        Mul,
        Div,
        Mod,
        Pow,
        Eq,
        Ne,
        Lt,
        Gt,
        Le,
        Ge,
        And,
        Or,
        Call
    };
    enum class Function : uint8_t
    {
        Abs,
        Sign,
        Sqrt,
        Exp,
        Ln,
        Log,
        Sin,
        Cos,
        Tan,
        Atan,
        Round,
        Trunc,
        Int,
        Frac,
        Ceil,
        Floor,
        Pow,
        Min,
        Max
    };
    struct Instruction
    {
        Op op;
        Function function = Function::Abs;
        uint32_t index = 0; // variable index, or argument count of a call
        long double number = 0;
    };

private:
    class Compiler;

    std::vector<Instruction> m_program; // postfix order
    std::vector<QString> m_names;
    QString m_error;
    size_t m_maxStack = 0;
};
