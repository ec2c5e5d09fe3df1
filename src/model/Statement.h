// Statement trees of the descriptions: expressions and IF/SWITCH conditionals. Built by the readers,
// shared by every copy of the records that refer to them, evaluated by the register logic.
#pragma once

#include <memory>

#include <QtCore/QString>

#include "model/SharedList.h"

class Case;
class Enumeration;

/// The empty statement: prints as an empty text and evaluates to 0.
class Statement
{
public:
    Statement() = default;
    Statement(const Statement&) = default;
    Statement& operator=(const Statement&) = default;
    virtual ~Statement() = default;

    /// Printed form; the register logic searches it for the register identifiers a statement mentions.
    virtual QString ToString() const;
};

class Expression : public Statement
{
public:
    Expression() = default;
    explicit Expression(QString text);

    QString GetText() const { return m_text; }
    /// The same text without a new reference to it; valid while the expression is.
    const QString& Text() const { return m_text; }
    /// Block-array expansion renames the template register inside the text.
    void SetText(const QString& text) { m_text = text; }
    QString ToString() const override;

private:
    QString m_text;
};

/// Common base of the two conditionals; a bare one is a conditional element that held neither kind.
class Conditional : public Statement
{
};

class IfConditional : public Conditional
{
public:
    IfConditional(Expression condition, std::shared_ptr<Statement> thenStatement,
                  std::shared_ptr<Statement> elseStatement);

    Expression GetCondition() const { return m_condition; }
    /// The same condition without a copy; valid while the conditional is.
    const Expression& Condition() const { return m_condition; }
    std::shared_ptr<Statement> GetThen() const { return m_then; }
    std::shared_ptr<Statement> GetElse() const { return m_else; }
    QString ToString() const override;

private:
    Expression m_condition;
    std::shared_ptr<Statement> m_then;
    std::shared_ptr<Statement> m_else;
};

class SwitchConditional : public Conditional
{
public:
    SwitchConditional(Expression selector, std::shared_ptr<Statement> defaultStatement,
                      SharedList<Case> cases);

    Expression GetSelector() const { return m_selector; }
    /// The same selector without a copy; valid while the conditional is.
    const Expression& Selector() const { return m_selector; }
    std::shared_ptr<Statement> GetDefault() const { return m_default; }
    SharedList<Case> GetCases() const { return m_cases; }
    QString ToString() const override;

private:
    Expression m_selector;
    std::shared_ptr<Statement> m_default;
    SharedList<Case> m_cases;
};

/// One case of a SWITCH. The enumeration (options that go with the case) is carried as read.
class Case
{
public:
    Case(QString value, std::shared_ptr<Statement> statement, std::shared_ptr<Enumeration> enumeration);

    QString GetValue() const { return m_value; }
    std::shared_ptr<Statement> GetStatement() const { return m_statement; }

private:
    QString m_value;
    std::shared_ptr<Statement> m_statement;
    std::shared_ptr<Enumeration> m_enumeration;
};

/// Limit check of another register; no reader builds one, the register logic still evaluates it.
class ExternalDependency : public Statement
{
public:
    ExternalDependency() = default;
    ExternalDependency(const QString& name, const QString& registerId);

    QString GetName() const { return m_name; }
    QString GetRegister() const { return m_register; }

private:
    QString m_name;
    QString m_register;
};
