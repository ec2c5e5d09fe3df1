/*
 * Evaluates the conditions and limits that a register's constraints carry as statements. The
 * checks go through Holds, which turns a result into yes or no and a failed conversion into no.
 * Access conditions are given the cached value, limits the value under test.
 * HiddenValueReplacement combines these answers to decide whether a send needs another value,
 * while InstantiateConstraints evaluates nothing and builds the constraints of a module slot from
 * a template.
 */
#include "logic/CConstraintChecks.h"

#include "logic/CEvaluationError.h"
#include "logic/CLimitValues.h"
#include "logic/CRegisterLookup.h"
#include "logic/CStatementEvaluation.h"
#include "model/CRegisterValueCache.h"
#include "model/RegisterInformation.h"
#include "services/CLogController.h"

namespace CRegistersLogicController {
namespace {
bool Holds(const std::shared_ptr<Statement>& statement, int64_t value)
{
    try {
        return EvaluateStatement(statement, value) != 0;
    } catch (const CEvaluationError& error) {
        CLogController::Log(error.Message());
        return false;
    }
}

Access AccessOf(const QString& uniqueIdentifier)
{
    return FindRegister(uniqueIdentifier)->GetConstraints().GetAccess();
}
} // namespace

bool IsDisplayable(const QString& uniqueIdentifier)
{
    return Holds(AccessOf(uniqueIdentifier).GetDisplayable(), GetValue(uniqueIdentifier));
}

bool IsWritable(const QString& uniqueIdentifier)
{
    return Holds(AccessOf(uniqueIdentifier).GetWritable(), GetValue(uniqueIdentifier));
}

bool IsDynamic(const QString& uniqueIdentifier)
{
    return Holds(AccessOf(uniqueIdentifier).GetDynamic(), GetValue(uniqueIdentifier));
}

int64_t GetViolatedLimit(const QString& uniqueIdentifier, int64_t value)
{
    const Range range = FindRegister(uniqueIdentifier)->GetConstraints().GetRange();
    // A limit that is not evaluable is skipped and cannot be violated. One whose text does not
    // convert makes Holds answer false and so counts as violated.
    if (IsEvaluable(range.GetLowerLimit()) && !Holds(range.GetLowerLimit(), value)) {
        return GetLimitValue(range.GetLowerLimit());
    }
    if (IsEvaluable(range.GetUpperLimit()) && !Holds(range.GetUpperLimit(), value)) {
        return GetLimitValue(range.GetUpperLimit());
    }
    // A violated bound that is itself 0 gives this same result, so it cannot serve as a yes-or-no
    // test.
    return 0;
}

bool FitsItsWord(const QString& uniqueIdentifier, int64_t value)
{
    constexpr int64_t kLowestWord = -32768;
    constexpr int64_t kHighestWord = 65535;
    if (!std::dynamic_pointer_cast<PhysicalInformation>(FindRegister(uniqueIdentifier)->GetInformation())) {
        return true;
    }
    return value >= kLowestWord && value <= kHighestWord;
}

TWordRange WordRange(const QString& uniqueIdentifier)
{
    // Narrower than FitsItsWord: 40000 fits the word of a signed register there but lies outside
    // its range here.
    return IsSigned(*FindRegister(uniqueIdentifier)) ? TWordRange{-32768, 32767} : TWordRange{0, 65535};
}

std::optional<int64_t> HiddenValueReplacement(const QString& uniqueIdentifier, int64_t value)
{
    // Both answers depend on the cached value, whereas the tests below judge the value passed in.
    if (!IsWritable(uniqueIdentifier) || IsDisplayable(uniqueIdentifier)) {
        return std::nullopt;
    }
    if (value != NoValue && IsWithinLimits(uniqueIdentifier, value) && FitsItsWord(uniqueIdentifier, value)) {
        return std::nullopt;
    }
    bool numeric = false;
    const qlonglong fallback =
        FindRegister(uniqueIdentifier)->GetInformation()->GetDefaultValue().toLongLong(&numeric);
    // A default that is empty or not whole, such as "12.5", does not parse and gives 0. A numeric
    // default is returned without a test against the limits.
    return numeric ? fallback : 0;
}

Constraints InstantiateConstraints(const Constraints& constraints, uint8_t index)
{
    const Access access = constraints.GetAccess();
    const Range range = constraints.GetRange();
    return Constraints(InstantiateStatement(access.GetWritable(), index),
                       InstantiateStatement(access.GetDisplayable(), index), access.GetDynamic(),
                       InstantiateStatement(range.GetLowerLimit(), index),
                       InstantiateStatement(range.GetUpperLimit(), index));
}
} // namespace CRegistersLogicController
