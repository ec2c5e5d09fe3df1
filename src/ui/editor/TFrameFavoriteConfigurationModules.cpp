// The register trees of the favourite editors and the matching of favourites against the rack.
#include <QtCore/QCoreApplication>
#include <QtWidgets/QLayout>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QTabBar>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QTreeWidget>

#include "logic/CRegisterLookup.h"
#include "model/Category.h"
#include "model/Register.h"
#include "model/RegisterInformation.h"
#include "model/readers/CDescriptionsController.h"
#include "services/CConfigurationController.h"
#include "services/CFilesControllerFavorites.h"
#include "services/CTranslationController.h"
#include "session/CModuleMap.h"
#include "session/CSlots.h"
#include "ui/editor/TFrameConfigurationScreen.h"
#include "ui/editor/TFrameFavorite.h"
#include "ui/editor/TFrameFavoriteConfiguration.h"

namespace {
// The category of a module description whose screens a module adds.
constexpr int kModuleCategory = 2;

// Reads the flag that LoadDeviceScreens sets on the copies it makes for plugged modules; FillTrees
// uses it to decide whether a screen is captioned from the rack.
bool IsModuleScreenOf(const InterfaceScreen& screen)
{
    return screen.GetScreenInformation().GetModuleScreen();
}
} // namespace

// Rebuilds deviceScreens from the current device's description, adding copies of the screens that
// each plugged module's own description offers. When the description has no categories the list
// stays empty, and FillTrees then leaves both trees empty. FillTrees reads what is stored here, so
// after a module change this has to run before the trees are filled again.
void TFrameFavoriteConfiguration::LoadDeviceScreens()
{
    deviceScreens.clear();
    const Device device = CConfigurationController::GetCurrentDevice();
    const auto categories = CDescriptionsController::GetInterfaceStructure(device).GetCategories();
    if (!categories) {
        return;
    }
    const CSlots* rack = configurationScreen != nullptr ? configurationScreen->RackSlots() : nullptr;
    const TModuleMap* descriptions =
        configurationScreen != nullptr ? configurationScreen->ModuleDescriptions() : nullptr;
    // Category 0 is skipped, so category c ends up at deviceScreens[c - 1]. FillTrees pairs its
    // trees with entries by position: category 1 fills the first tree and category 2 the second.
    for (qsizetype c = 1; c < categories->size(); ++c) {
        const auto& category = categories->at(c);
        Device_Screen entry;
        entry.name = CTranslationController::Translate(category->GetCategoryInformation().GetExpandedName());
        if (category->GetScreens()) {
            // This copies the list, so the module screens appended below go into the entry and not
            // into the device description's own list.
            entry.screens = *category->GetScreens();
        }
        if (c == 2 && HasRack() && rack != nullptr && descriptions != nullptr) {
            for (int s = 0; s < static_cast<int>(rack->GetSlotCount()); ++s) {
                const CSlot slot = rack->GetSlot(s);
                // Each module contributes once, through the slot it starts in. That slot's number
                // then identifies it in captions and register names.
                if (!slot.IsModuleStart()) {
                    continue;
                }
                const CModule module = slot.GetModule();
                const auto found =
                    descriptions->find(CModuleMap::ModuleKey(module.GetId(), module.GetVersion()));
                if (found == descriptions->end() || !found->second) {
                    continue; // no description: the module offers no screens
                }
                const auto moduleCategories =
                    CDescriptionsController::GetInterfaceStructure(*found->second).GetCategories();
                if (!moduleCategories || moduleCategories->size() <= kModuleCategory ||
                    !moduleCategories->at(kModuleCategory)->GetScreens()) {
                    continue;
                }
                for (const auto& screen :
                     std::as_const(*moduleCategories->at(kModuleCategory)->GetScreens())) {
                    // Flag and slot number are set on a local copy, because two modules of the
                    // same kind share one description but need different slot numbers. The number
                    // counts from one: slot index 0 is stored as 1.
                    ScreenInformation information = screen->GetScreenInformation();
                    information.SetModuleScreen(true);
                    information.SetModuleNumber(s + 1);
                    auto registers = MakeSharedList<RegisterIdentification>();
                    // For example, a register R of a module starting at slot index 2 becomes
                    // R_EXT_MOD_3. FillTrees looks registers up by this full name, so the suffix
                    // has to match the names under which the module registers can be found.
                    for (const auto& reg : std::as_const(*screen->GetRegisters())) {
                        // Each copy is named after its own register, with the slot it sits in.
                        registers->append(std::make_shared<RegisterIdentification>(
                            reg->GetUniqueIdentifier() + QStringLiteral("_EXT_MOD_") +
                            QString::number(s + 1)));
                    }
                    entry.screens.append(
                        std::make_shared<InterfaceScreen>(information, CustomProperties(), registers));
                }
            }
        }
        // The entry is stored even when its category has no screens; leaving it out would shift
        // the later categories to the wrong tree.
        deviceScreens.push_back(entry);
    }
}

// Fills both register trees from deviceScreens: one top-level node per screen, with one child for
// each of its registers that the lookup finds. The trees are cleared first, so calling this again
// leaves no duplicates.
void TFrameFavoriteConfiguration::FillTrees(TFrameFavorite& editor)
{
    QTreeWidget* trees[] = {editor.treeRegistersRecursos, editor.treeRegistersCiclos};
    const CSlots* rack = configurationScreen != nullptr ? configurationScreen->RackSlots() : nullptr;
    for (size_t t = 0; t < 2; ++t) {
        trees[t]->clear();
        // With fewer than two entries the remaining tree is left empty and its tab keeps the
        // caption it had.
        if (t >= deviceScreens.size()) {
            continue;
        }
        editor.tabPagerRegisters->setTabText(static_cast<int>(t), deviceScreens[t].name);
        for (const auto& screen : deviceScreens[t].screens) {
            const ScreenInformation information = screen->GetScreenInformation();
            QString text = CTranslationController::Translate(information.GetExpandedName());
            if (IsModuleScreenOf(*screen) && rack != nullptr) {
                // Each module screen is captioned with the module of its own slot.
                const int slot = information.GetModuleNumber();
                // The stored number counts from one while the rack is indexed from zero, so number
                // 3 reads slot index 2. A number outside the rack keeps the screen's translated
                // name.
                if (slot >= 1 && slot <= static_cast<int>(rack->GetSlotCount())) {
                    text = CFavoriteEntries::ModuleNodeCaption(rack->GetSlot(slot - 1).GetModule().GetName(),
                                                               slot);
                }
            }
            auto* node = new QTreeWidgetItem(trees[t], QStringList{text});
            const auto registers = screen->GetRegisters();
            // A screen without a register list still gets its node, just without children.
            if (!registers) {
                continue;
            }
            for (const auto& entry : std::as_const(*registers)) {
                const QString id = entry->GetUniqueIdentifier();
                const auto reg = CRegistersLogicController::FindRegister(id);
                const auto info = reg ? reg->GetInformation() : nullptr;
                if (!info || info->GetUniqueIdentifier().isEmpty()) {
                    continue; // a register this model does not have
                }
                new QTreeWidgetItem(
                    node, QStringList{CFavoriteEntries::EntryText(
                              info->GetMnemonic(), CTranslationController::Translate(info->GetExpandedName()),
                              QString())});
            }
        }
    }
}

// Turns the rack into pairs of module id and one-based slot number and lets LayoutOf build the
// positions. Modules starting at slot indexes 0 and 2 are passed as slots 1 and 3; without a rack
// the pair list is empty.
std::vector<Modules_Position> TFrameFavoriteConfiguration::CurrentLayout() const
{
    std::vector<std::pair<int32_t, int32_t>> plugged;
    const CSlots* rack = configurationScreen != nullptr ? configurationScreen->RackSlots() : nullptr;
    if (rack != nullptr) {
        for (int s = 0; s < static_cast<int>(rack->GetSlotCount()); ++s) {
            const CSlot slot = rack->GetSlot(s);
            if (slot.IsModuleStart()) {
                plugged.emplace_back(static_cast<int32_t>(slot.GetModule().GetId()), s + 1);
            }
        }
    }
    return CFavoriteEntries::LayoutOf(plugged);
}

// Reads the favourites file again, so listIndex counts the lists as they are in the file now. An
// index out of range leaves the editor's positions as they were, though a bad listIndex is noticed
// after the favorites member has been replaced.
void TFrameFavoriteConfiguration::LoadFavoriteModules(int editorIndex, int listIndex)
{
    if (editorIndex < 0 || editorIndex >= editors.size()) {
        return;
    }
    favorites = CFilesController::ReadFavorites(favoritesFilePath);
    if (listIndex < 0 || listIndex >= static_cast<int>(favorites.size())) {
        return;
    }
    const strFavorite& favorite = favorites[static_cast<size_t>(listIndex)];
    editors.at(editorIndex)->modulePositions =
        CFavoriteEntries::ParseModuleText(favorite.Module, favorite.Name);
}

// Compares each editor's stored module positions with the rack's present layout, then brings
// editors, pages, tags and tabs into the order the match gives. The editors' positions must be
// loaded beforehand, as LoadFavoriteModules does. Tab indexes taken before this call may belong to
// another favourite afterwards.
void TFrameFavoriteConfiguration::UpdateModulePositions()
{
    modulePositions = CurrentLayout();
    std::vector<std::vector<Modules_Position>> positions;
    for (const TFrameFavorite* editor : std::as_const(editors)) {
        positions.push_back(editor->modulePositions);
    }
    const CFavoriteEntries::TModuleMatch match = CFavoriteEntries::MatchFavorites(positions, modulePositions);
    unmatchedFavorites = match.unmatchedNames;
    QList<TFrameFavorite*> ordered;
    // The indexes refer to the old order: {2, 0, 1} puts the third editor first. Each editor has
    // to appear exactly once, since one left out would drop from the list.
    for (const int index : match.order) {
        ordered.append(editors.at(index));
    }
    editors = ordered;
    for (int j = 0; j < editors.size(); ++j) {
        TFrameFavorite* editor = editors.at(j);
        QWidget* page = tabPagerFavorites->widget(j);
        // Just the editors whose page changed are moved. During the loop a page may briefly hold
        // two editors, until the earlier one reaches its own turn. Changing a widget's parent
        // hides it in Qt, hence the show afterwards.
        if (editor->parentWidget() != page) {
            editor->parentWidget()->layout()->removeWidget(editor);
            editor->setParent(page);
            page->layout()->addWidget(editor);
            editor->show();
        }
        editor->SetTag(j);
        // The flags are read by new position, not by the old index. An unmatched favourite keeps
        // its tab, but its edit and delete buttons are hidden and its tab on the screen's strip is
        // disabled.
        const bool matched = match.matched[static_cast<size_t>(j)];
        editor->btnEdit->setVisible(matched);
        editor->btnDelete->setVisible(matched);
        SetTab(j, true, editor->edtName->text());
        if (configurationScreen != nullptr) {
            configurationScreen->tabPagerFavorites->setTabEnabled(j, matched);
        }
    }
    // When the second tab is disabled the first one becomes active. Pending events are handled
    // before returning, so other handlers may run inside this call.
    if (configurationScreen != nullptr && editors.size() > 1 &&
        !configurationScreen->tabPagerFavorites->isTabEnabled(1)) {
        SetActiveIndex(0);
        QCoreApplication::processEvents();
    }
}
