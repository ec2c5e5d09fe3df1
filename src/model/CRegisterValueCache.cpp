/*
 * Keeps current values, read values and the texts of statements already run as process-wide state
 * behind one mutex. A value read from the device goes into both tables and a plain store only into
 * the current one, so the two differ once a value is changed after reading. Snapshots copy both
 * tables out in sorted form and later replace them whole; the statement list takes no part in
 * that.
 */
#include "model/CRegisterValueCache.h"

#include <map>

#include <QtCore/QHash>
#include <QtCore/QMutex>
#include <QtCore/QMutexLocker>

namespace CRegistersLogicController {
namespace {
// Hashed, not ordered: an evaluation reads a value for every name it holds, and an ordered search over
// thousands of identifiers compares a dozen texts each time. Only a snapshot shows the entries, and it
// gives them in ordinal order (QString's operator<, code unit by code unit).
using TValues = QHash<QString, int64_t>;

// Guards the three containers below. It is not recursive, so a function holding it must not call
// another public function of this file; the helpers take no lock and leave that to their caller.
QMutex s_mutex;
TValues s_currentValues;
TValues s_readValues;
QStringList s_rulesChanged;

int64_t Lookup(const TValues& values, const QString& uniqueIdentifier)
{
    const auto it = values.constFind(uniqueIdentifier);
    // An absent identifier and one stored with NoValue give the same answer, and a miss adds no
    // entry.
    return it == values.constEnd() ? NoValue : it.value();
}

std::map<QString, int64_t> Ordered(const TValues& values)
{
    std::map<QString, int64_t> ordered;
    for (auto it = values.constBegin(); it != values.constEnd(); ++it) {
        ordered.emplace(it.key(), it.value());
    }
    return ordered;
}

TValues Hashed(const std::map<QString, int64_t>& values)
{
    TValues hashed;
    hashed.reserve(static_cast<qsizetype>(values.size()));
    for (const auto& [identifier, value] : values) {
        hashed.insert(identifier, value);
    }
    return hashed;
}
} // namespace

void SetValue(const QString& uniqueIdentifier, int64_t value)
{
    const QMutexLocker locker(&s_mutex);
    s_currentValues.insert(uniqueIdentifier, value);
}

void SetReadValue(const QString& uniqueIdentifier, int64_t value)
{
    const QMutexLocker locker(&s_mutex);
    s_readValues.insert(uniqueIdentifier, value);
    s_currentValues.insert(uniqueIdentifier, value);
}

int64_t GetValue(const QString& uniqueIdentifier)
{
    const QMutexLocker locker(&s_mutex);
    return Lookup(s_currentValues, uniqueIdentifier);
}

int64_t GetReadValue(const QString& uniqueIdentifier)
{
    const QMutexLocker locker(&s_mutex);
    return Lookup(s_readValues, uniqueIdentifier);
}

void ClearValues()
{
    const QMutexLocker locker(&s_mutex);
    s_currentValues.clear();
    s_readValues.clear();
}

CacheSnapshot TakeSnapshot()
{
    const QMutexLocker locker(&s_mutex);
    // Both copies are made under the one lock, so a SetReadValue shows in both maps or in neither.
    return CacheSnapshot{Ordered(s_currentValues), Ordered(s_readValues)};
}

void RestoreSnapshot(const CacheSnapshot& snapshot)
{
    const QMutexLocker locker(&s_mutex);
    s_currentValues = Hashed(snapshot.currentValues);
    s_readValues = Hashed(snapshot.readValues);
}

bool AddRuleChanged(const QString& statementText)
{
    const QMutexLocker locker(&s_mutex);
    // Test and append share one lock, so when two threads add the same text just one of them gets
    // true.
    if (s_rulesChanged.contains(statementText)) {
        return false;
    }
    s_rulesChanged.append(statementText);
    return true;
}

bool IsRuleChanged(const QString& statementText)
{
    const QMutexLocker locker(&s_mutex);
    return s_rulesChanged.contains(statementText);
}

void ClearRulesChanged()
{
    const QMutexLocker locker(&s_mutex);
    s_rulesChanged.clear();
}

QStringList GetRulesChanged()
{
    const QMutexLocker locker(&s_mutex);
    return s_rulesChanged;
}
} // namespace CRegistersLogicController
