// Access and range statements of a register or channel. Value records: copies share the statements.
#pragma once

#include <memory>

#include "model/Statement.h"

// The three statements are stored here, not evaluated; whoever asks for one evaluates it.
class Access
{
public:
    Access();
    Access(std::shared_ptr<Statement> writable, std::shared_ptr<Statement> displayable,
           std::shared_ptr<Statement> dynamic);

    // The result shares ownership, so the statement stays alive even when the record is gone.
    std::shared_ptr<Statement> GetWritable() const { return m_writable; }
    std::shared_ptr<Statement> GetDisplayable() const { return m_displayable; }
    std::shared_ptr<Statement> GetDynamic() const { return m_dynamic; }

private:
    std::shared_ptr<Statement> m_writable;
    std::shared_ptr<Statement> m_displayable;
    std::shared_ptr<Statement> m_dynamic;
};

// The limits are statements, not numbers, so nothing here can check that the lower one lies below
// the upper one.
class Range
{
public:
    Range();
    Range(std::shared_ptr<Statement> lowerLimit, std::shared_ptr<Statement> upperLimit);

    std::shared_ptr<Statement> GetLowerLimit() const { return m_lowerLimit; }
    std::shared_ptr<Statement> GetUpperLimit() const { return m_upperLimit; }

private:
    std::shared_ptr<Statement> m_lowerLimit;
    std::shared_ptr<Statement> m_upperLimit;
};

class Constraints
{
public:
    // Defaulted, yet without nulls: the default constructors of Access and Range supply the empty
    // statements.
    Constraints() = default;
    Constraints(std::shared_ptr<Statement> writable, std::shared_ptr<Statement> displayable,
                std::shared_ptr<Statement> dynamic, std::shared_ptr<Statement> lowerLimit,
                std::shared_ptr<Statement> upperLimit);
    Constraints(Access access, Range range);

    Access GetAccess() const { return m_access; }
    Range GetRange() const { return m_range; }
    /// The same parts without copies; valid while this record is.
    const Access& AccessPart() const { return m_access; }
    // Do not keep the reference when the record is a temporary; it dangles once the full
    // expression ends.
    const Range& RangePart() const { return m_range; }

private:
    Access m_access;
    Range m_range;
};
