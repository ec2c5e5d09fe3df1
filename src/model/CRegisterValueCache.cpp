#include "model/CRegisterValueCache.h"

#include <map>

#include <QtCore/QMutex>
#include <QtCore/QMutexLocker>

namespace CRegistersLogicController {
namespace {
// QString's operator< is ordinal (code unit by code unit), the order the identifiers are kept in.
QMutex s_mutex;
std::map<QString, int64_t> s_currentValues;
std::map<QString, int64_t> s_readValues;
QStringList s_rulesChanged;

int64_t Lookup(const std::map<QString, int64_t>& values, const QString& uniqueIdentifier)
{
    const auto it = values.find(uniqueIdentifier);
    return it == values.end() ? NoValue : it->second;
}
} // namespace

void SetValue(const QString& uniqueIdentifier, int64_t value)
{
    const QMutexLocker locker(&s_mutex);
    s_currentValues.insert_or_assign(uniqueIdentifier, value);
}

void SetReadValue(const QString& uniqueIdentifier, int64_t value)
{
    const QMutexLocker locker(&s_mutex);
    s_readValues.insert_or_assign(uniqueIdentifier, value);
    s_currentValues.insert_or_assign(uniqueIdentifier, value);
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
    return CacheSnapshot{s_currentValues, s_readValues};
}

void RestoreSnapshot(const CacheSnapshot& snapshot)
{
    const QMutexLocker locker(&s_mutex);
    s_currentValues = snapshot.currentValues;
    s_readValues = snapshot.readValues;
}

bool AddRuleChanged(const QString& statementText)
{
    const QMutexLocker locker(&s_mutex);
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
