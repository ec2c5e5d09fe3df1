/*
 * Fills the access and range records so that each statement pointer is set after construction. The
 * five-statement constructor of Constraints only deals its arguments out to Access and Range,
 * whose constructors replace the missing ones; the two-part constructor takes records that were
 * completed in the same way.
 */
#include "model/Constraints.h"

#include <utility>

namespace {
// A missing statement reads as the empty one, so evaluators never meet a null.
std::shared_ptr<Statement> OrEmpty(std::shared_ptr<Statement> statement)
{
    // Each null gets a new Statement, so two missing statements are separate objects.
    return statement ? std::move(statement) : std::make_shared<Statement>();
}
} // namespace

Access::Access()
    : m_writable(std::make_shared<Statement>())
    , m_displayable(std::make_shared<Statement>())
    , m_dynamic(std::make_shared<Statement>())
{
}

Access::Access(std::shared_ptr<Statement> writable, std::shared_ptr<Statement> displayable,
               std::shared_ptr<Statement> dynamic)
    : m_writable(OrEmpty(std::move(writable)))
    , m_displayable(OrEmpty(std::move(displayable)))
    , m_dynamic(OrEmpty(std::move(dynamic)))
{
}

Range::Range()
    : m_lowerLimit(std::make_shared<Statement>())
    , m_upperLimit(std::make_shared<Statement>())
{
}

Range::Range(std::shared_ptr<Statement> lowerLimit, std::shared_ptr<Statement> upperLimit)
    : m_lowerLimit(OrEmpty(std::move(lowerLimit)))
    , m_upperLimit(OrEmpty(std::move(upperLimit)))
{
}

// All five arguments have one type, so a swapped pair compiles; the first three go to Access, the
// last two to Range.
Constraints::Constraints(std::shared_ptr<Statement> writable, std::shared_ptr<Statement> displayable,
                         std::shared_ptr<Statement> dynamic, std::shared_ptr<Statement> lowerLimit,
                         std::shared_ptr<Statement> upperLimit)
    : m_access(std::move(writable), std::move(displayable), std::move(dynamic))
    , m_range(std::move(lowerLimit), std::move(upperLimit))
{
}

Constraints::Constraints(Access access, Range range)
    : m_access(std::move(access))
    , m_range(std::move(range))
{
}
