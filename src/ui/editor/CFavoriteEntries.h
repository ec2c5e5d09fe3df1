// The texts and matches of favourites decided without a window: a register's list entry, the entry a
// tree node gives, which candidate register an entry names, the Module text of a favourite and
// whether a favourite's modules match the rack. Pure functions, any thread.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include <QtCore/QString>
#include <QtCore/QStringList>

/// One module of a rack layout: the module starting in a slot (from 1); (0, 0) stands for no module.
struct Modules_Position
{
    int32_t moduleId = 0;
    int32_t slot = 0;
    QString favoriteName;
};

namespace CFavoriteEntries {
/// Positions of "_EXT_MOD_" that mark a module register; later ones are part of a name.
inline constexpr int kModuleMarkerLimit = 99;

/// The slot of a module register's identifier (the number after its first "_MOD_"), -1 for a register
/// of the device itself or an identifier whose slot is no number.
int SlotOfIdentifier(const QString& uniqueIdentifier);
/// "(mnemonic) name", followed by " (Slot n)" for a module register.
QString EntryText(const QString& mnemonic, const QString& translatedName, const QString& uniqueIdentifier);
/// The entry text of a register of the current device (mnemonic and translated name from its
/// description); empty for an identifier the device does not have.
QString EntryOf(const QString& uniqueIdentifier);

/// The mnemonic of an entry: from its second character to before its first ")".
QString MnemonicOfEntry(const QString& entry);
/// The whole slot number after "(Slot " in an entry, -1 when it has none.
int SlotOfEntry(const QString& entry);
/// The entry a register node gives: its text, and for a node under a module screen node (captioned
/// "<module> (Slot n)") the same " (Slot n)" suffix.
QString TreeNodeEntry(const QString& nodeText, const QString& parentText);
/// The caption of a module screen node.
QString ModuleNodeCaption(const QString& moduleName, int slot);

/// The candidate an entry names: the first whose own entry text is the whole entry; failing that the
/// first with the entry's mnemonic (and, when both are module ones, the same slot). -1 for none.
int MatchEntry(const QString& entry, const QStringList& candidates,
               const std::function<QString(const QString&)>& mnemonicOf,
               const std::function<QString(const QString&)>& entryOf);

/// The positions of a favourite's Module text ("12(1),20(3),"): one per item, slot read whole; an
/// item without its closing "," is left out; an empty text gives (0, 0).
std::vector<Modules_Position> ParseModuleText(const QString& moduleText, const QString& favoriteName);
/// A rack layout from the modules starting in its slots (module id, slot from 1); (0, 0) without any.
std::vector<Modules_Position> LayoutOf(const std::vector<std::pair<int32_t, int32_t>>& plugged);
/// Same modules in the same slots, entry by entry (the names are not compared).
bool PositionsMatch(const std::vector<Modules_Position>& positions,
                    const std::vector<Modules_Position>& layout);

/// How favourites line up against the rack: the new order of the editors (indices into the old order),
/// which of them (in the new order) match, and the names of those that do not.
struct TModuleMatch
{
    std::vector<int> order;
    std::vector<bool> matched;
    QStringList unmatchedNames;
};
/// Matching favourites first and unmatched ones after, each in their previous order. A favourite without
/// positions (not stored yet) matches; with modules plugged it keeps its place.
TModuleMatch MatchFavorites(const std::vector<std::vector<Modules_Position>>& favorites,
                            const std::vector<Modules_Position>& layout);
} // namespace CFavoriteEntries
