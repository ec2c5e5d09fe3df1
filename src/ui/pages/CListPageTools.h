// What the tools column of a list page decides without a window: the faceplate of a device family,
// the module tiles of a rack and their slots, and the device's web link. Pure functions.
#pragma once

#include <optional>

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QUrl>

namespace CListPageTools {
inline constexpr int kFaceplateCount = 13;
inline constexpr int kMinimumTiles = 8;
inline constexpr int kTileColumns = 2;
inline constexpr char kContinuationText[] = "- - - - -";

/// The faceplate shown for a device family and which of its displays preview a register.
struct TFaceplate
{
    int panel = 8;
    /// The display that shows the mnemonic; empty: none.
    QString upperLabel;
    /// The display that shows the value.
    QString lowerLabel;
    bool copyModuleButton = false;
};
TFaceplate ChooseFaceplate(int kind);

/// Tiles of a rack: two columns of at least four rows, one tile per slot.
int TileCount(int slotCount);
/// The tile (0-based, reading order) of a slot index: the left column holds the first half of the
/// slots, the right column the rest.
int TileOfSlot(int slotIndex, int tileCount);
/// The slot number (from 1) of a tile's tag (tile index + 1).
int SlotOfTileTag(int tag, int tileCount);
/// The first slot (from 1) of the module that occupies the slot: continuation slots go back to it.
/// continuation[i] tells whether slot i + 1 continues a module begun before it.
int FirstSlotOfModule(const QList<bool>& continuation, int slot);

/// The address the web link opens: "http://" and the caption, only when the caption is a host name or
/// IPv4 address with an optional port and path; anything else opens nothing.
std::optional<QUrl> DeviceWebLink(const QString& caption);
} // namespace CListPageTools
