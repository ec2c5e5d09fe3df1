// The model selection without its window: one model per device identifier (the newest firmware), the
// search filter over names and variants, the rows the tiles fall into and the variant list of a
// model. Stateless functions; main thread (they read the catalogue and the translations).
#pragma once

#include <vector>

#include <QtCore/QString>
#include <QtCore/QStringList>

#include "model/Device.h"
#include "model/InterfaceStructure.h"

namespace CModelSelection {
inline constexpr int kTileWidth = 200;
inline constexpr int kTileHeight = 200;
/// A row takes another tile while at least this much width is left.
inline constexpr int kRowSpace = 210;
/// Words that find the models with ramp/soak programs, in the four languages.
inline constexpr char kRampSoakKeywords[] = "RAS Rampas Patamares Mesetas Ramps Soaks";

/// One description per device identifier, in the input's order: of equal identifiers standing
/// together, the one with the highest firmware version (the first of equal versions).
SharedList<Device> KeepNewestVersions(const SharedList<Device>& descriptions);

/// True for an expansion module (module type and size both non-zero): no tile among the maker's models.
bool IsExpansionModule(const Device& description);

/// The searchable text of a model: its translated commercial name, its variants' identifications and
/// descriptions and, when it has ramp/soak programs, the keywords.
QString SearchText(const Device& description, const InterfaceStructure& interface);
/// The filter: upper case, blanks removed on both sides, substring. An empty search matches all.
bool MatchesSearch(const QString& search, const Device& description, const InterfaceStructure& interface);

/// The row of each tile (0-based) for the width of the tile area: a row is started before a tile when
/// less than kRowSpace is left; only visible tiles take room. Row 0 always exists, even empty.
std::vector<int> TileRows(int width, const std::vector<bool>& visible);

/// Items of the variant list ("identification - description") and the hardware-type values, in order.
struct TVariants
{
    QStringList items;
    QStringList hardwareTypeValues;
};
TVariants Variants(const InterfaceStructure& interface);
} // namespace CModelSelection
