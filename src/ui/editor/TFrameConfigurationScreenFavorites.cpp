// The Favorites page of the configuration screen: building it, filling a favourite's list page, the
// favourites strip and the main window's favourite actions.
#include <QtCore/QSignalBlocker>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLayout>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QTabBar>
#include <QtWidgets/QToolButton>

#include "logic/CRegisterLookup.h"
#include "model/CRegisterValueCache.h"
#include "model/Category.h"
#include "model/Register.h"
#include "model/RegisterInformation.h"
#include "model/readers/CDescriptionsController.h"
#include "services/CConfigurationController.h"
#include "ui/editor/TFrameConfigurationScreen.h"
#include "ui/editor/TFrameFavoriteConfiguration.h"
#include "ui/main/TFormMain.h"
#include "ui/pages/TFrameListConfiguration.h"
#include "ui/tools/TFExternalModules.h"

// Builds the Favorites page once and routes the favourite actions of the screen and the main
// window to it. BuildFavoritesPage has to run first: until favoritesPage exists, the forwarding
// methods do nothing. A click on the favourites strip reaches tabFavoriteShow, which commits the
// open edit before it lets the page switch, while FillFavoriteRegisterList works on the shared
// currentListPage and supplies its registers with values before the rows are built.
void TFrameConfigurationScreen::BuildFavoritesPage(const InterfaceStructure& interfaceStructure)
{
    // A second call must stop here, as it would create another page and connect the button and the
    // strip twice.
    if (favoritesPage != nullptr) {
        return;
    }
    favoritesPage = new TFrameFavoriteConfiguration(pnlFavorites);
    favoritesPage->SetConfigurationScreen(this);
    // The screens of the rack's modules are known now that the page knows its screen.
    favoritesPage->LoadDeviceScreens();
    pnlFavorites->layout()->addWidget(favoritesPage);
    const auto categories = interfaceStructure.GetCategories();
    // The checks run from left to right, so a missing or empty category list, or a first category
    // without screens, just leaves the page without a home screen.
    if (categories && !categories->isEmpty() && categories->first()->GetScreens() &&
        !categories->first()->GetScreens()->isEmpty()) {
        favoritesPage->SetHomeScreen(categories->first()->GetScreens()->first());
    }
    // One tab per favourite, each as wide as its name (at least a tab's width), from the left.
    tabPagerFavorites->setExpanding(false);
    tabPagerFavorites->setDrawBase(false);
    tabPagerFavorites->setStyleSheet(QStringLiteral("QTabBar::tab { min-width: 130px; }"));
    connect(btnPlus, &QToolButton::clicked, favoritesPage, &TFrameFavoriteConfiguration::AddFavoriteTab);
    connect(tabPagerFavorites, &QTabBar::currentChanged, this, &TFrameConfigurationScreen::tabFavoriteShow);
}

// Points into the external modules form, which keeps ownership. The result is null without a main
// window or that form, so callers test it before use and don't hold it longer than the form lives.
const CSlots* TFrameConfigurationScreen::RackSlots() const
{
    return mainForm && mainForm->FormExternalModules() != nullptr ? &mainForm->FormExternalModules()->Rack()
                                                                  : nullptr;
}

// Follows the same rules as RackSlots: a borrowed pointer, null while the form isn't there.
const TModuleMap* TFrameConfigurationScreen::ModuleDescriptions() const
{
    return mainForm && mainForm->FormExternalModules() != nullptr
               ? &mainForm->FormExternalModules()->moduleDescriptions
               : nullptr;
}

void TFrameConfigurationScreen::EnterFavoritesPage()
{
    if (favoritesPage == nullptr || !CConfigurationController::GetCurrentDevice().HasRack()) {
        return;
    }
    favoritesPage->SetNewFavoriteDiscarded(false);
    // Loaded again on each entry, not just when the page is built, so a rack changed in between is
    // taken into account.
    favoritesPage->LoadDeviceScreens();
    // Opening the pending editor and updating the module positions both wait until the favourites
    // have been shown; before that, only the device screens are loaded.
    if (favoritesShown) {
        if (favoritesPage->GetNewFavoritePending()) {
            favoritesPage->OpenNewFavoriteEditor();
        }
        favoritesPage->UpdateModulePositions();
    }
}

// Uses registers only while there is no list page; an existing page supplies its own pageRegisters
// instead. Unlike FillRegisterList, it doesn't filter the list when online, so a stored favourite
// keeps its full set of rows.
void TFrameConfigurationScreen::FillFavoriteRegisterList(const SharedList<RegisterIdentification>& registers,
                                                         bool editable)
{
    // Reading values can open a message dialog, whose event loop may deliver another request to
    // fill the list. The flag turns that nested call away while the outer one is still at work.
    if (fillingFavoriteList) {
        return;
    }
    fillingFavoriteList = true;
    setEnabled(false);
    SharedList<RegisterIdentification> list =
        currentListPage != nullptr ? currentListPage->pageRegisters : registers;
    if (offline) {
        // Filtering comes before the defaults, so registers that aren't displayable don't get a
        // value written for them.
        list = FilterDisplayableRegisters(list);
        // Held for the loop: the list is made anew by the call.
        const SharedList<RegisterIdentification> withoutValue = GetRegistersWithoutValue(list);
        for (const auto& entry : std::as_const(*withoutValue)) {
            const QString id = entry->GetUniqueIdentifier();
            // Offline there is no device to ask, so the default stands in for the value. A default
            // that doesn't parse as a number becomes 0.
            CRegistersLogicController::SetValue(id, CRegistersLogicController::FindRegister(id)
                                                        ->GetInformation()
                                                        ->GetDefaultValue()
                                                        .toLongLong());
        }
    } else {
        ReadMissingValues(list);
    }
    if (currentListPage == nullptr) {
        currentListPage = new TFrameListConfiguration(this, deviceFamily);
        currentListPage->interfaceScreen = CurrentInterfaceScreen();
        currentListPage->noRefill = true;
        currentListPage->hide();
    }
    currentListPage->SetFontName(fontName);
    currentListPage->BuildRows(list, true);
    // A favourite stored with another module layout is shown, not edited.
    currentListPage->pnlFrames->setEnabled(editable);
    fillingFavoriteList = false;
    // Takes one cursor off Qt's override stack. None is set here, so this ends a wait cursor set
    // by the caller; with an empty stack the call does nothing.
    QApplication::restoreOverrideCursor();
    setEnabled(true);
}

void TFrameConfigurationScreen::LoadFavorites()
{
    if (favoritesPage == nullptr) {
        return;
    }
    favoritesPage->ReloadFavorites();
    // On another page only the data is reloaded, and the active favourite isn't drawn.
    if (tabPagerConfig->currentIndex() == kFavoritesPage) {
        favoritesPage->FavoriteShow(favoritesPage->ActiveIndex());
    }
}

// Does the work of LoadFavorites and, unless keepPositions is set, also updates the module
// positions. That happens between reloading and showing, so the favourite is drawn with the
// updated positions.
void TFrameConfigurationScreen::ReloadFavorites(bool keepPositions)
{
    if (favoritesPage == nullptr) {
        return;
    }
    favoritesPage->ReloadFavorites();
    if (!keepPositions) {
        favoritesPage->UpdateModulePositions();
    }
    if (tabPagerConfig->currentIndex() == kFavoritesPage) {
        favoritesPage->FavoriteShow(favoritesPage->ActiveIndex());
    }
}

// Online with favourites, the Favorites page opens; without favourites, the model's default page
// does. Offline with favourites neither branch applies, and the page selected before stays.
void TFrameConfigurationScreen::ShowFirstPage(bool hasFavorites)
{
    const ViewModeIdentification viewMode =
        CDescriptionsController::GetInterfaceStructure(CConfigurationController::GetCurrentDevice())
            .GetViewMode();
    if (hasFavorites && !offline) {
        SelectConfigPage(kFavoritesPage);
        if (mainForm) {
            mainForm->SetToolBarPanelVisible(QStringLiteral("pnlBtnExportFavorite"), true);
        }
    } else if (!hasFavorites) {
        // Keeps the model's number within the four pages 0 to 3: 7 becomes 3 and -1 becomes 0.
        // With no negative left, the cast to size_t below can't wrap round.
        int page = std::clamp(static_cast<int>(viewMode.GetViewModeDefault()), 0, 3);
        // A model without the category of that page would open on an empty page without a caption.
        if ((page == kResourcesPage || page == kCyclesPage) && static_cast<size_t>(page) >= tabs.size()) {
            page = kBasicPage;
        }
        SelectConfigPage(page);
    }
    // Without the view icons the two page buttons go, and the panel moves up to y = 1 while
    // keeping its x.
    if (!viewMode.GetViewIconVisible()) {
        BasicConfiguration->hide();
        ResourcesConfiguration->hide();
        pnlSelectedConfigurationPage->move(pnlSelectedConfigurationPage->x(), 1);
    }
    if (offline) {
        tabPagerFavorites->hide();
    }
}

// pageEventsEnabled holds back only the drawing of the favourite; the two tool bar panels are
// hidden either way.
void TFrameConfigurationScreen::FavoriteConfigurationShow()
{
    if (favoritesPage != nullptr && pageEventsEnabled) {
        favoritesPage->FavoriteShow(favoritesPage->ActiveIndex());
    }
    if (mainForm) {
        mainForm->SetToolBarPanelVisible(QStringLiteral("pnlBtnRAS"), false);
        mainForm->SetToolBarPanelVisible(QStringLiteral("pnlBtnEditModules"), false);
    }
}

void TFrameConfigurationScreen::tabFavoriteShow(int index)
{
    // QTabBar reports -1 when its last tab is removed, and it also signals changes made by code,
    // which pageEventsEnabled mutes.
    if (!pageEventsEnabled || favoritesPage == nullptr || index < 0) {
        return;
    }
    // The commit has to come before the switch, while the edited row still belongs to the
    // favourite shown.
    if (!CommitPendingEdit()) {
        // Refused on the favourite shown: its tab is marked again.
        const QSignalBlocker keep(tabPagerFavorites);
        tabPagerFavorites->setCurrentIndex(favoritesPage->ActiveIndex());
        return;
    }
    // The tool bar is off while the favourite changes. The returned state is handed back
    // afterwards, so a bar that was already disabled isn't switched on here.
    const bool toolBar = mainForm ? mainForm->SetToolBarEnabled(false) : true;
    favoritesPage->SelectFavorite(index);
    if (mainForm) {
        (void)mainForm->SetToolBarEnabled(toolBar);
    }
}

void TFrameConfigurationScreen::ExportFavorite()
{
    if (favoritesPage != nullptr) {
        favoritesPage->ExportFavorite();
    }
}

void TFrameConfigurationScreen::SelectLastFavorite()
{
    if (favoritesPage != nullptr) {
        favoritesPage->ShowLastFavorite();
    }
}

void TFrameConfigurationScreen::ApplyFavoriteValues(const QStringList& values, const QStringList& keys)
{
    if (favoritesPage != nullptr) {
        favoritesPage->SetActiveFavoriteValues(values, keys);
    }
}
