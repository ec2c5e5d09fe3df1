// The register value cache: for every register identifier the value the program works with and the
// value last read from the device, plus the list of set-value statements already run in a rule chain.
// Module-level state of the register logic; every operation holds one lock for its duration, so
// workers and the main thread may call them at the same time.
#pragma once

#include <cstdint>
#include <limits>
#include <map>

#include <QtCore/QString>
#include <QtCore/QStringList>

namespace CRegistersLogicController {
/// The value of a register that has none; storing it is the same as having no value.
inline constexpr int64_t NoValue = std::numeric_limits<int64_t>::max();

// Identifiers are exact texts: case-sensitive, the empty text included.
void SetValue(const QString& uniqueIdentifier, int64_t value);
/// Stores the value as last read from the device, then as the current value.
void SetReadValue(const QString& uniqueIdentifier, int64_t value);
int64_t GetValue(const QString& uniqueIdentifier);
int64_t GetReadValue(const QString& uniqueIdentifier);
/// Empties the current and the read values; the rule list is left alone.
void ClearValues();

/// Every current and read value at one moment, for an operation that must be undone as a whole.
struct CacheSnapshot
{
    std::map<QString, int64_t> currentValues;
    std::map<QString, int64_t> readValues;
};
CacheSnapshot TakeSnapshot();
/// Puts back exactly the values of the snapshot (values stored since are dropped).
void RestoreSnapshot(const CacheSnapshot& snapshot);

// The set-value statements run since the list was last emptied (compared as exact texts).
/// Adds the text unless present; true when it was added, false when it had already run.
bool AddRuleChanged(const QString& statementText);
bool IsRuleChanged(const QString& statementText);
void ClearRulesChanged();
QStringList GetRulesChanged();
} // namespace CRegistersLogicController
