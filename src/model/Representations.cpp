/*
 * Constructs the option and decimal representations that a register's formatting refers to.
 * Association and case lists given as null are replaced by new ones, so the getters have a list to
 * return. Values and exponents are kept as texts; nothing is parsed or validated here.
 */
#include "model/Representations.h"

#include <utility>

DecimalFormatting::DecimalFormatting(const QString& exponent)
    : m_exponent(exponent)
{
}

Association::Association(const QString& value, const QString& representation)
    : m_value(value)
    , m_representation(representation)
{
}

Enumeration::Enumeration()
    : m_associations(MakeSharedList<Association>())
{
}

Enumeration::Enumeration(SharedList<Association> associations)
    : m_associations(associations ? std::move(associations) : MakeSharedList<Association>())
{
}

// Unlike the lists in this unit, a null condition or branch is stored as null, so users of the
// getters have to allow for it.
EnumerationIfConditional::EnumerationIfConditional(std::shared_ptr<Expression> condition,
                                                   std::shared_ptr<Enumeration> thenOptions,
                                                   std::shared_ptr<Enumeration> elseOptions)
    : m_condition(std::move(condition))
    , m_then(std::move(thenOptions))
    , m_else(std::move(elseOptions))
{
}

EnumerationConditionalStatement::EnumerationConditionalStatement()
    : m_items(MakeSharedList<Association>())
{
}

EnumerationConditionalStatement::EnumerationConditionalStatement(SharedList<Association> items)
    : m_items(items ? std::move(items) : MakeSharedList<Association>())
{
}

EnumerationConditionalCase::EnumerationConditionalCase(const QString& value,
                                                       const EnumerationConditionalStatement& statement)
    : m_value(value)
    , m_statement(statement)
{
}

// Selector and default options are copied, while the case list is taken over from the argument.
EnumerationSwitchConditional::EnumerationSwitchConditional(
    const Expression& selector, const EnumerationConditionalStatement& defaultOptions,
    SharedList<EnumerationConditionalCase> cases)
    : m_selector(selector)
    , m_default(defaultOptions)
    , m_cases(cases ? std::move(cases) : MakeSharedList<EnumerationConditionalCase>())
{
}
