// Result codes of the user data files (known devices, networks, groups, favourites, program names,
// usage queues). 0 is success; every file is opened anew for each operation.
#pragma once

#include <QtCore/QString>

namespace CFilesController {
inline constexpr int kFilesOk = 0;
inline constexpr int kFilesWriteFailed = 1; // the file could not be written (folder missing, no rights)
inline constexpr int kFilesInvalidName = 2; // a name that cannot be an INI section name
inline constexpr int kFilesListFull = 3;    // seven groups or favourites already exist
inline constexpr int kFilesQueueFull = 4;   // 255 usage records are queued; the new one is dropped
inline constexpr int kFilesTooFewNames = 5; // fewer than ten program names were given
inline constexpr int kFilesNotFound = 6;    // the section to change does not exist

/// Text number of the message shown when a model already has seven favourites.
inline constexpr int kTextSevenFavorites = 264;

/// True when name can stand between the brackets of a section header and be read back the same.
bool IsValidSectionName(const QString& name);
} // namespace CFilesController
