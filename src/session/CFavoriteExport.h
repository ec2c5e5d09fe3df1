// The favourite export file: one favourite's name, the model's identification and its registers'
// values, as another installation reads it back. Widget-free; main thread (one file at a time).
#pragma once

#include <cstdint>
#include <optional>

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include "model/DeviceIdentification.h"

namespace CFavoriteExport {
/// One register of the favourite and the value it goes out with (none: no key is written).
struct TExportValue
{
    QString uniqueIdentifier;
    std::optional<int64_t> value;
};

/// The file keeps the low 32 bits of a value as a signed number.
int32_t Low32(int64_t value);
/// A value read from the file: an unsigned register's negative number stands for its low 32 bits.
int64_t ImportedValue(int64_t fileValue, bool isSigned);

/// Writes the three sections; REGISTERS is written whole (an earlier export's keys go), other sections
/// of an existing file stay. False with a reason when the file cannot be written.
[[nodiscard]] bool WriteExport(const QString& path, const QString& name, const DeviceIdentification& device,
                               const QList<TExportValue>& values, QString* error);

/// The REGISTERS values of an export file, key and text, in file order.
QList<std::pair<QString, QString>> ReadExportValues(const QString& path);

/// Stores imported values into the value cache by register key: only keys among `allowed` (when it is
/// not null), whole numbers within the register's limits, and only when they differ from the cache.
/// Each value left out gets a line in logLines. Returns how many were stored.
int StoreImportedValues(const QList<std::pair<QString, QString>>& values, const QStringList* allowed,
                        QStringList* logLines);
} // namespace CFavoriteExport
