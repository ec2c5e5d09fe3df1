// Program names per device (program_names.ini) and the two usage-record queues (orvalisData.ini,
// deviceData.ini) in the user data folder. Free functions without state; main thread (writers) and the
// upload worker (readers) are kept apart by the screen flow.
#pragma once

#include <cstdint>

#include <QtCore/QString>
#include <QtCore/QStringList>

#include "services/CFilesControllerResults.h"

namespace CFilesController {
inline constexpr int kProgramNameCount = 10;
inline constexpr int kUsageQueueCapacity = 255;

QString GetProgramNamesFileName();     // <user data folder>/program_names.ini
QString GetUsageQueueFileName();       // <user data folder>/orvalisData.ini
QString GetDeviceUsageQueueFileName(); // <user data folder>/deviceData.ini

/// Writes PROG1 to PROG10 of the device's section from the first ten names. Fewer names: those given
/// are written and kFilesTooFewNames is returned. A device key that cannot be a section name is
/// refused (kFilesInvalidName) and nothing is written.
[[nodiscard]] int SaveProgramNames(const QString& deviceKey, const QStringList& names);
/// Always ten names: stored ones, "Prog n" for each one missing.
QStringList LoadProgramNames(const QString& deviceKey);

/// Queues a program record (VERSION, DATA) in the first free section "1" to "255"; kFilesQueueFull
/// when all are taken (the record is dropped).
[[nodiscard]] int QueueUsageRecord(const QString& data, uint16_t version);
/// The same for a device record (ID, DATA) in deviceData.ini.
[[nodiscard]] int QueueDeviceUsageRecord(const QString& data, uint16_t deviceTypeCode);
} // namespace CFilesController
