/*
 * Builds the text that names a register in a favourites list and reads such texts back, then lines
 * stored favourites up against the modules in the rack. An entry made by EntryText is taken apart
 * by MnemonicOfEntry and SlotOfEntry, and MatchEntry uses both to find the register again. On the
 * rack side ParseModuleText and LayoutOf give the same kind of position list, which PositionsMatch
 * compares and MatchFavorites turns into an editor order. No state is kept between calls; the
 * wording depends on the translation tables and EntryOf also looks up registers.
 */
#include "ui/editor/CFavoriteEntries.h"

#include "logic/CRegisterLookup.h"
#include "model/Register.h"
#include "model/RegisterInformation.h"
#include "services/CTranslationController.h"
#include "session/CSlots.h"

namespace CFavoriteEntries {
namespace {
const QString kModuleMarker = QStringLiteral("_EXT_MOD_");
// Number of the translated text whose part before "%1" opens a slot suffix; SlotOfEntry reads it
// in each language.
constexpr int kTextSlot = 3877;

bool IsModuleIdentifier(const QString& uniqueIdentifier)
{
    const qsizetype at = uniqueIdentifier.indexOf(kModuleMarker);
    // A marker starting at position 98 still counts, one at 99 does not.
    return at >= 0 && at < kModuleMarkerLimit;
}
} // namespace

int SlotOfIdentifier(const QString& uniqueIdentifier)
{
    if (!IsModuleIdentifier(uniqueIdentifier)) {
        return -1;
    }
    const qsizetype at = uniqueIdentifier.indexOf(QStringLiteral("_MOD_"));
    bool ok = false;
    // The whole rest must be a number: "HR_ID_EXT_MOD_3" has "_MOD_" at 9, so the text from 14,
    // "3", gives slot 3, while a tail such as "3_A" gives -1.
    const int slot = uniqueIdentifier.mid(at + 5).toInt(&ok);
    return ok ? slot : -1;
}

QString EntryText(const QString& mnemonic, const QString& translatedName, const QString& uniqueIdentifier)
{
    QString entry = QLatin1Char('(') + mnemonic + QStringLiteral(") ") + translatedName;
    if (IsModuleIdentifier(uniqueIdentifier)) {
        entry +=
            QStringLiteral(" (") +
            CSlots::Caption(uniqueIdentifier.mid(uniqueIdentifier.indexOf(QStringLiteral("_MOD_")) + 5)) +
            QLatin1Char(')');
    }
    return entry;
}

QString EntryOf(const QString& uniqueIdentifier)
{
    const std::shared_ptr<CRegister> reg = CRegistersLogicController::FindRegister(uniqueIdentifier);
    const auto information = reg ? reg->GetInformation() : nullptr;
    // An unknown register and one whose description has no identifier both give an empty entry.
    if (!information || information->GetUniqueIdentifier().isEmpty()) {
        return {};
    }
    return EntryText(information->GetMnemonic(),
                     CTranslationController::Translate(information->GetExpandedName()), uniqueIdentifier);
}

QString MnemonicOfEntry(const QString& entry)
{
    const qsizetype close = entry.indexOf(QLatin1Char(')'));
    // In "(P01) Speed" the first ")" is at 4, so three characters from position 1 give "P01".
    // Without a ")", or with one at the very start, the result is empty, which MatchEntry takes as
    // no match.
    return close < 1 ? QString() : entry.mid(1, close - 1);
}

int SlotOfEntry(const QString& entry)
{
    // Entries come from the trees in the program's language and from favourite files written in any
    // language (and with the English word by earlier versions): each spelling of "(Slot n)" counts.
    QStringList openings{QStringLiteral("(Slot ")};
    for (int language = 0; language < CTranslationController::kLanguageCount; ++language) {
        const QString pattern = CTranslationController::GetTextInLanguage(kTextSlot, language);
        const qsizetype marker = pattern.indexOf(QStringLiteral("%1"));
        // A pattern without "%1", or starting with it, has no text to search for and adds no
        // opening.
        if (marker > 0) {
            openings << QLatin1Char('(') + pattern.left(marker);
        }
    }
    qsizetype start = -1;
    for (const QString& opening : std::as_const(openings)) {
        // The suffix stands at the end of an entry, so the last occurrence is taken and, among the
        // spellings, the one ending furthest right; similar words inside the name do not win over
        // it.
        const qsizetype at = entry.lastIndexOf(opening);
        if (at >= 0 && at + opening.size() > start) {
            start = at + opening.size();
        }
    }
    if (start < 0) {
        return -1;
    }
    const qsizetype close = entry.indexOf(QLatin1Char(')'), start);
    bool ok = false;
    // In "(P01) Speed (Slot 12)" start is 18 and close is 20, so "12" is read whole. Without a
    // closing bracket the rest of the entry is read.
    const int slot = entry.mid(start, close < 0 ? -1 : close - start).trimmed().toInt(&ok);
    return ok ? slot : -1;
}

QString TreeNodeEntry(const QString& nodeText, const QString& parentText)
{
    const int slot = SlotOfEntry(parentText);
    if (slot < 0) {
        return nodeText;
    }
    return nodeText + QStringLiteral(" (") + CSlots::Caption(slot) + QLatin1Char(')');
}

QString ModuleNodeCaption(const QString& moduleName, int slot)
{
    return moduleName + QStringLiteral(" (") + CSlots::Caption(slot) + QLatin1Char(')');
}

int MatchEntry(const QString& entry, const QStringList& candidates,
               const std::function<QString(const QString&)>& mnemonicOf,
               const std::function<QString(const QString&)>& entryOf)
{
    const QString mnemonic = MnemonicOfEntry(entry);
    if (mnemonic.isEmpty()) {
        return -1;
    }
    const int entrySlot = SlotOfEntry(entry);
    int byMnemonic = -1;
    for (int i = 0; i < candidates.size(); ++i) {
        const QString& id = candidates.at(i);
        if (mnemonicOf(id) != mnemonic) {
            continue;
        }
        // A whole match ends the search even when an earlier candidate was already noted by
        // mnemonic.
        if (entryOf(id) == entry) {
            return i;
        }
        const int candidateSlot = SlotOfIdentifier(id);
        // A slot of -1 on either side agrees with anything; slots 2 and 3 do not. This lets an
        // entry whose translated name differs still be found by its mnemonic without landing on
        // another slot's module.
        const bool slotsAgree = entrySlot < 0 || candidateSlot < 0 || entrySlot == candidateSlot;
        if (byMnemonic < 0 && slotsAgree) {
            byMnemonic = i;
        }
    }
    return byMnemonic;
}

std::vector<Modules_Position> ParseModuleText(const QString& moduleText, const QString& favoriteName)
{
    std::vector<Modules_Position> positions;
    // The same (0, 0) that LayoutOf gives for an empty rack, so such a favourite matches when
    // nothing is plugged.
    if (moduleText.isEmpty()) {
        positions.push_back({0, 0, favoriteName});
        return positions;
    }
    QStringList items = moduleText.split(QLatin1Char(','));
    items.removeLast(); // what follows the last "," is no finished item
    for (const QString& item : std::as_const(items)) {
        const qsizetype open = item.indexOf(QLatin1Char('('));
        const qsizetype close = item.indexOf(QLatin1Char(')'), open + 1);
        Modules_Position position;
        // For "20(3)" the bracket is at 2, giving module 20 and slot 3. Without a bracket the
        // whole item is the module id and the slot stays 0; text that is no number reads as 0.
        position.moduleId = item.left(open < 0 ? item.size() : open).trimmed().toInt();
        if (open >= 0) {
            position.slot = item.mid(open + 1, close < 0 ? -1 : close - open - 1).trimmed().toInt();
        }
        position.favoriteName = favoriteName;
        positions.push_back(position);
    }
    return positions;
}

std::vector<Modules_Position> LayoutOf(const std::vector<std::pair<int32_t, int32_t>>& plugged)
{
    std::vector<Modules_Position> layout;
    for (const auto& [moduleId, slot] : plugged) {
        layout.push_back({moduleId, slot, QString()});
    }
    if (layout.empty()) {
        layout.push_back({0, 0, QString()});
    }
    return layout;
}

// The comparison goes by index, so both lists must be in the same order.
bool PositionsMatch(const std::vector<Modules_Position>& positions,
                    const std::vector<Modules_Position>& layout)
{
    if (positions.size() != layout.size()) {
        return false;
    }
    for (size_t i = 0; i < positions.size(); ++i) {
        if (positions[i].moduleId != layout[i].moduleId || positions[i].slot != layout[i].slot) {
            return false;
        }
    }
    return true;
}

TModuleMatch MatchFavorites(const std::vector<std::vector<Modules_Position>>& favorites,
                            const std::vector<Modules_Position>& layout)
{
    // LayoutOf marks a rack without modules by a single entry with module id 0.
    const bool modulesPlugged = !(layout.size() == 1 && layout.front().moduleId == 0);
    TModuleMatch result;
    std::vector<int> order;
    for (size_t i = 0; i < favorites.size(); ++i) {
        order.push_back(static_cast<int>(i));
    }
    std::vector<bool> matched(favorites.size(), false);
    size_t front = 0;
    for (size_t i = 0; i < order.size(); ++i) {
        const std::vector<Modules_Position>& positions = favorites[static_cast<size_t>(order[i])];
        const bool unstored = positions.empty();
        const bool matches = unstored || PositionsMatch(positions, layout);
        if (!matches) {
            // The first position is enough for the name, as ParseModuleText gives each position of
            // a favourite the same one.
            if (!result.unmatchedNames.contains(positions.front().favoriteName)) {
                result.unmatchedNames.append(positions.front().favoriteName);
            }
            continue;
        }
        matched[static_cast<size_t>(order[i])] = true;
        // Marked as matching but not moved, and front stays put, so a later match is inserted
        // ahead of it.
        if (unstored && modulesPlugged) {
            continue;
        }
        const int moved = order[i];
        // As front is never beyond i, the move shifts only entries already visited and the loop
        // skips none. With favourites 1 and 2 matching out of 0, 1, 2, the order goes from 0,1,2
        // to 1,0,2 and then 1,2,0.
        order.erase(order.begin() + static_cast<std::ptrdiff_t>(i));
        order.insert(order.begin() + static_cast<std::ptrdiff_t>(front), moved);
        ++front;
    }
    result.order = order;
    // The flags were set by old index; reading them through order puts them in the new one.
    for (const int index : order) {
        result.matched.push_back(matched[static_cast<size_t>(index)]);
    }
    return result;
}
} // namespace CFavoriteEntries
