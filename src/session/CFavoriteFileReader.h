// Opening an exported favourite (".orvf" with a FAVORITE IDENTIFICATION section): the matching model
// becomes the current device, the favourite joins that model's favourites file, and the value cache
// gets the model's default values with the favourite's values over them. The main window shows the
// result. No state; main thread.
#pragma once

#include <functional>

#include <QtCore/QString>
#include <QtCore/QStringList>

#include "model/Device.h"
#include "model/SharedList.h"

class IniFile;

namespace CFavoriteFileReader {
inline constexpr int kFavoriteOk = 0;
inline constexpr int kFavoriteNotExported = 1;  // no FAVORITE IDENTIFICATION: nothing to do
inline constexpr int kFavoriteNoModel = 2;      // no catalogued model matches the identity
inline constexpr int kFavoriteListFull = 3;     // the model has seven favourites
inline constexpr int kFavoriteImportFailed = 4; // the favourites file could not be written

struct ImportedFavorite
{
    Device device;      ///< the model, now the current device
    QStringList values; ///< the exported value texts of the favourite's registers, in order
    QStringList keys;   ///< the register identifiers of those values
};

bool IsExportedFavorite(const IniFile& file);
/// <favourites folder>/<product name>.orvf
QString FavoritesFileOf(const QString& favoritesFolder, const Device& device);

/// The checks of OpenFavoriteFile alone: kFavoriteOk when the favourite would be imported as far as
/// can be told before writing, else the code it would be refused with. Nothing is changed.
[[nodiscard]] int CheckFavoriteFile(const QString& path, const SharedList<Device>& catalogue,
                                    const QString& favoritesFolder, QStringList* logLines);

/// Imports the favourite. Only kFavoriteOk changes anything: the current device, the model's
/// favourites file and the value cache (every register but the password register at its default
/// value, then the favourite's values, all as current values). A default or favourite value that is
/// not a number leaves its register without a new value, with a line in logLines. On a rack model
/// addModuleRegisters (when given) runs once the model is current and before the import, so that the
/// favourite's module registers are found; a failed import takes them out again.
[[nodiscard]] int OpenFavoriteFile(const QString& path, const SharedList<Device>& catalogue,
                                   const QString& favoritesFolder, ImportedFavorite* imported,
                                   QStringList* logLines,
                                   const std::function<void(const Device&)>& addModuleRegisters = {});
} // namespace CFavoriteFileReader
