/*
 * Builds the statement tree and prints it. ToString walks down through the branches, each node
 * adding its own keywords around the text of its children.
 */
#include "model/Statement.h"

#include <utility>

namespace {
QString PrintedText(const std::shared_ptr<Statement>& statement)
{
    // A branch may be null, as the conditionals store their branches unchecked; it prints like the
    // empty statement.
    return statement ? statement->ToString() : QString();
}
} // namespace

QString Statement::ToString() const { return QString(); }

Expression::Expression(QString text)
    : m_text(std::move(text))
{
}

QString Expression::ToString() const { return m_text; }

IfConditional::IfConditional(Expression condition, std::shared_ptr<Statement> thenStatement,
                             std::shared_ptr<Statement> elseStatement)
    : m_condition(std::move(condition))
    , m_then(std::move(thenStatement))
    , m_else(std::move(elseStatement))
{
}

QString IfConditional::ToString() const
{
    // Condition A, then-branch B and a null else-branch print as " IF A", " THEN B" and " ELSE "
    // on lines of their own; the ELSE keyword stays even with nothing after it.
    return QStringLiteral("\n IF ") + m_condition.GetText() + QStringLiteral("\n\t THEN ") +
           PrintedText(m_then) + QStringLiteral("\n\t ELSE ") + PrintedText(m_else);
}

// The case list is never left null here, because ToString dereferences it directly.
SwitchConditional::SwitchConditional(Expression selector, std::shared_ptr<Statement> defaultStatement,
                                     SharedList<Case> cases)
    : m_selector(std::move(selector))
    , m_default(std::move(defaultStatement))
    , m_cases(cases ? std::move(cases) : MakeSharedList<Case>())
{
}

QString SwitchConditional::ToString() const
{
    QString text = QStringLiteral("\n SWITCH ") + m_selector.GetText();
    for (const std::shared_ptr<Case>& oneCase : *m_cases) {
        if (!oneCase) {
            continue;
        }
        text += QStringLiteral("\n\t CASE ") + oneCase->GetValue() + QStringLiteral(" : ") +
                PrintedText(oneCase->GetStatement());
    }
    // The default comes after the cases and is printed even when null.
    text += QStringLiteral("\n\t DEFAULT: ") + PrintedText(m_default);
    return text;
}

Case::Case(QString value, std::shared_ptr<Statement> statement, std::shared_ptr<Enumeration> enumeration)
    : m_value(std::move(value))
    , m_statement(std::move(statement))
    , m_enumeration(std::move(enumeration))
{
}

// ToString is not overridden, so neither text appears in the printed form.
ExternalDependency::ExternalDependency(const QString& name, const QString& registerId)
    : m_name(name)
    , m_register(registerId)
{
}
