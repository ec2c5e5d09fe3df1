// How a raw register value maps to shown options or decimals: the representation classes that a
// VisualFormatting refers to. Built by the readers and shared by every copy; the register logic tells
// the kinds apart by dynamic type.
#pragma once

#include <memory>

#include <QtCore/QString>

#include "model/SharedList.h"
#include "model/Statement.h"

/// A bare object means the register has no complex representation.
class ComplexRepresentation
{
public:
    ComplexRepresentation() = default;
    ComplexRepresentation(const ComplexRepresentation&) = default;
    ComplexRepresentation& operator=(const ComplexRepresentation&) = default;
    virtual ~ComplexRepresentation() = default;
};

/// A bare object means the register has no string representation.
class StringRepresentation
{
public:
    StringRepresentation() = default;
    StringRepresentation(const StringRepresentation&) = default;
    StringRepresentation& operator=(const StringRepresentation&) = default;
    virtual ~StringRepresentation() = default;
};

class DecimalFormatting : public ComplexRepresentation
{
public:
    explicit DecimalFormatting(const QString& exponent);

    QString GetExponent() const { return m_exponent; }

private:
    QString m_exponent;
};

class Association
{
public:
    Association() = default;
    Association(const QString& value, const QString& representation);

    QString GetValue() const { return m_value; }
    QString GetRepresentation() const { return m_representation; }

private:
    QString m_value;
    QString m_representation;
};

/// Fixed options; one object may serve as both the complex and the string representation.
class Enumeration : public ComplexRepresentation, public StringRepresentation
{
public:
    Enumeration();
    explicit Enumeration(SharedList<Association> associations);

    SharedList<Association> GetAssociations() const { return m_associations; }

private:
    SharedList<Association> m_associations;
};

/// Common base of the conditional enumerations; a bare one held neither kind.
class EnumerationConditional : public ComplexRepresentation, public StringRepresentation
{
};

class EnumerationIfConditional : public EnumerationConditional
{
public:
    EnumerationIfConditional(std::shared_ptr<Expression> condition, std::shared_ptr<Enumeration> thenOptions,
                             std::shared_ptr<Enumeration> elseOptions);

    std::shared_ptr<Expression> GetCondition() const { return m_condition; }
    std::shared_ptr<Enumeration> GetThen() const { return m_then; }
    std::shared_ptr<Enumeration> GetElse() const { return m_else; }

private:
    std::shared_ptr<Expression> m_condition;
    std::shared_ptr<Enumeration> m_then;
    std::shared_ptr<Enumeration> m_else;
};

class EnumerationConditionalStatement
{
public:
    EnumerationConditionalStatement();
    explicit EnumerationConditionalStatement(SharedList<Association> items);

    SharedList<Association> GetItems() const { return m_items; }

private:
    SharedList<Association> m_items;
};

class EnumerationConditionalCase
{
public:
    EnumerationConditionalCase(const QString& value, const EnumerationConditionalStatement& statement);

    QString GetValue() const { return m_value; }
    EnumerationConditionalStatement GetStatement() const { return m_statement; }

private:
    QString m_value;
    EnumerationConditionalStatement m_statement;
};

/// The default options are carried as read; nothing reads them.
class EnumerationSwitchConditional : public EnumerationConditional
{
public:
    EnumerationSwitchConditional(const Expression& selector,
                                 const EnumerationConditionalStatement& defaultOptions,
                                 SharedList<EnumerationConditionalCase> cases);

    Expression GetSelector() const { return m_selector; }
    SharedList<EnumerationConditionalCase> GetCases() const { return m_cases; }

private:
    Expression m_selector;
    EnumerationConditionalStatement m_default;
    SharedList<EnumerationConditionalCase> m_cases;
};
