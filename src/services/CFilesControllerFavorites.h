// Favourites files ("*.orvf" in Favorite_Files of the user data folder): up to seven named register
// lists per model. Free functions without state, main thread. The rack the writers record comes from
// the installed rack provider (the expansion-modules window).
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include <QtCore/QString>
#include <QtCore/QStringList>

#include "services/CFilesControllerResults.h"
#include "services/strFavorite.h"

namespace CFilesController {
inline constexpr int kMaxFavorites = 7;

/// One slot of the current rack, as the favourites writers need it.
struct RackSlot
{
    bool IsModuleStart = false;
    int32_t ModuleId = 0;
};
using RackProvider = std::function<std::vector<RackSlot>()>;

/// Installs the source of the current rack; without one the rack is empty.
void SetRackProvider(RackProvider provider);
/// "<id>(<slot>)," for each slot that starts a module, slot counted from 1, repeats left out.
QString BuildModuleText(const std::vector<RackSlot>& rack);

/// <user data folder>/Favorite_Files/
QString GetFavoritesFolder();

std::vector<strFavorite> ReadFavorites(const QString& path);
/// Rewrites favourite k (0 to 6).
[[nodiscard]] int SaveFavorite(const QString& path, int index, const QString& name,
                               const QStringList& entries);
/// Writes a new favourite into the first free section; kFilesListFull (message kTextSevenFavorites)
/// when seven exist.
[[nodiscard]] int AddFavorite(const QString& path, const QString& name, const QStringList& entries);
/// Removes favourite k (0 to 6) and moves the later ones down.
[[nodiscard]] int DeleteFavorite(const QString& path, int index);
bool IsFavoriteNameFree(const QString& name, const QString& path);
bool HasFavorites(const QString& path);
/// Adds the favourite of an export file under a free name; values receives the exported values of the
/// entries written (and keys, when given, their register identifiers). Registers the current device does
/// not have are left out; a module register's entry keeps its slot, and on a rack device the favourite
/// records the current rack as AddFavorite does. False when seven exist.
bool ImportFavorite(const QString& exportPath, const QString& path, QStringList& values,
                    QStringList* keys = nullptr);
/// Favourites of all favourites files of the folder, in 8 bits as the usage record counts them.
uint8_t CountFavoriteLists(const QString& folder);
/// Full paths of the folder's files matching "*.<extension>".
QStringList ListFiles(const QString& folder, const QString& extension);
} // namespace CFilesController
