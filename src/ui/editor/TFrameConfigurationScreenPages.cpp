// Page switching, the tab-button strip and the page sizes of the configuration screen.
#include <QtCore/QCoreApplication>
#include <QtCore/QEvent>
#include <QtCore/QSignalBlocker>
#include <QtCore/QTimer>
#include <QtGui/QFontInfo>
#include <QtGui/QResizeEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLayout>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QTabBar>
#include <QtWidgets/QToolButton>

#include "ui/dialogs/CAppearance.h"
#include "ui/editor/CTabButtons.h"
#include "ui/editor/TFrameConfigurationScreen.h"
#include "ui/editor/TFrameFavoriteConfiguration.h"
#include "ui/main/TFormMain.h"
#include "ui/pages/TFrameCyclesConfiguration.h"
#include "ui/pages/TFrameListConfiguration.h"
#include "ui/pages/TFrameResourcesConfiguration.h"

namespace {
// The page number is the index, so the order here has to follow the page constants that PageTab
// switches on.
const char* const kPagePictures[] = {"icon_basica", "icon_recursos", "icon_ciclos", "icon_favoritos"};
// A tab's padding on each side, and the gap after it: the tab width leaves out the gap, so that the
// tabs and their gaps fill the strip.
constexpr int kTabPadding = 4;
constexpr int kTabGap = 4;

// The main window's tool bar stays disabled while a page switch or a tab button's handler runs, so
// that no tool-bar action starts in the middle of one.
class TToolBarHold
{
public:
    // Switches the bar off and keeps the state the call hands back, for the destructor to restore.
    // Holds can therefore nest: an inner one finds the bar disabled and leaves it disabled, and
    // the outermost one gives back the first state. Without a main window both ends do nothing.
    explicit TToolBarHold(TFormMain* mainForm)
        : m_mainForm(mainForm)
    {
        if (m_mainForm != nullptr) {
            m_wasEnabled = m_mainForm->SetToolBarEnabled(false);
        }
    }
    ~TToolBarHold()
    {
        if (m_mainForm != nullptr) {
            (void)m_mainForm->SetToolBarEnabled(m_wasEnabled);
        }
    }
    // A copy would restore the tool bar a second time, possibly while the first hold still runs.
    TToolBarHold(const TToolBarHold&) = delete;
    TToolBarHold& operator=(const TToolBarHold&) = delete;

private:
    TFormMain* m_mainForm;
    bool m_wasEnabled = true;
};

// Builds the file name of a tab's picture: page 1 with orange set gives
// "icon_recursos_orange_50px.png". The page is not range-checked, so it has to be 0 to 3.
QString PagePicture(int page, bool orange)
{
    return QString::fromLatin1(kPagePictures[page]) +
           (orange ? QStringLiteral("_orange_50px.png") : QStringLiteral("_white_50px.png"));
}
} // namespace

// Any number without a case of its own, -1 included, yields the favourites tab. Callers that may
// hold no page yet have to test for that first, as SelectConfigPage does.
QToolButton* TFrameConfigurationScreen::PageTab(int page) const
{
    switch (page) {
    case kBasicPage:
        return BasicConfiguration;
    case kResourcesPage:
        return ResourcesConfiguration;
    case kCyclesPage:
        return CyclesConfiguration;
    default:
        return FavoriteConfiguration;
    }
}

// Goes by activeConfigPage alone, so the result changes as soon as that field does. It is null on
// the basic and favourites pages, and also while the Resources or Cycles page does not exist, as
// during a rebuild of the module pages; callers have to test it.
TFrameScreenPager* TFrameConfigurationScreen::ShownPager() const
{
    if (activeConfigPage == kResourcesPage) {
        return resourcesPage;
    }
    return activeConfigPage == kCyclesPage ? cyclesPage : nullptr;
}

void TFrameConfigurationScreen::UpdatePageTabPictures()
{
    for (int p = 0; p < 4; ++p) {
        QToolButton* tab = PageTab(p);
        tab->setIcon(CAppearance::Icon(PagePicture(p, tab->underMouse() || tab->isDown())));
    }
}

// Switches pages in a fixed order: commit the value being typed, settle an unapplied favourites
// edit, prepare the strip and tool bar, turn the pager, then run the show handler of the new page.
// Choosing the page already shown does none of this, so its pending edit stays open.
void TFrameConfigurationScreen::SelectConfigPage(int page)
{
    if (page != activeConfigPage && !CommitPendingEdit()) {
        // The clicked tab checked itself: the page the user stays on is marked again.
        if (activeConfigPage >= 0) {
            PageTab(activeConfigPage)->setChecked(true);
        }
        return;
    }
    // Asked while the favourites are still the active page, before anything on the screen has
    // changed.
    if (page != activeConfigPage && activeConfigPage == kFavoritesPage && favoritesPage != nullptr) {
        favoritesPage->AskToApplyUnappliedEdit();
    }
    if (page != activeConfigPage) {
        tabPagerConfigChanging(page);
        // Needed although tabPagerConfigChanging may have set it already: that method does so only
        // for Resources and Cycles, not for the basic and favourites pages.
        activeConfigPage = page;
        tabPagerConfig->setCurrentIndex(page);
        PageTab(page)->setChecked(true);
        // The page's show event.
        if (page == kBasicPage) {
            BasicConfigurationShow();
        } else if (page == kResourcesPage) {
            ResourcesConfigurationShow();
        } else if (page == kCyclesPage) {
            CyclesConfigurationShow();
        } else if (page == kFavoritesPage) {
            FavoriteConfigurationShow();
        }
    }
}

// Prepares everything around the pager for the page about to be shown. The page workers are paused
// for the whole change and resumed by the loop at the end, so an early return added in between
// would leave them paused and changingPage set.
void TFrameConfigurationScreen::tabPagerConfigChanging(int page)
{
    for (auto* worker : {resourcesWorker.get(), cyclesWorker.get(), resourcesProgramsWorker.get(),
                         cyclesProgramsWorker.get()}) {
        if (worker != nullptr) {
            worker->SetPaused(true);
        }
    }
    const TToolBarHold toolBarHold(mainForm);
    // While this is set, tabButtonShow neither commits an edit nor changes the page, so a signal
    // from the strip during its rebuild has no such effect.
    changingPage = true;
    UpdatePageTabPictures();
    const bool showExport = page == kFavoritesPage;
    btnPlus->setVisible(page == kFavoritesPage);
    tabPagerFavorites->setVisible(page == kFavoritesPage);
    tabPagerButtons->setVisible(page != kFavoritesPage);
    HideTabButtons();
    if (page == kBasicPage) {
        // Before the basic registers are known an empty list is passed, not a null pointer.
        SetDisplayableBasicRegisters(basicRegisters ? basicRegisters
                                                    : MakeSharedList<RegisterIdentification>());
        pnlTabButtons->hide();
    } else if (page == kResourcesPage || page == kCyclesPage) {
        // The strip mirrors the pager of the page entered.
        activeConfigPage = page;
        pnlTabButtons->show();
        // ShownPager reads activeConfigPage, which is why that is set above and not left to
        // SelectConfigPage; otherwise the strip would mirror the page being left.
        TFrameScreenPager* pager = ShownPager();
        if (pager != nullptr) {
            MirrorTabButtons(*pager);
        }
    } else {
        // The favourites' editors have no right-hand column: their strip spans the page.
        pnlTabButtons->layout()->setContentsMargins(0, 0, 0, 0);
        EnterFavoritesPage();
        pnlTabButtons->show();
        favoritesShown = true;
    }
    if (mainForm) {
        mainForm->SetToolBarPanelVisible(QStringLiteral("pnlBtnExportFavorite"), showExport);
    }
    // The marker's height depends on which tabs are hidden. isHidden reports only tabs hidden
    // explicitly, so the result is also right while the screen itself is not shown yet.
    pnlSelectedConfigurationPage->move(pnlSelectedConfigurationPage->x(),
                                       CTabButtons::MarkerTop(page, BasicConfiguration->isHidden(),
                                                              ResourcesConfiguration->isHidden(),
                                                              CyclesConfiguration->isHidden()));
    pnlSelectedConfigurationPage->show();
    pnlSelectedConfigurationPage->raise();
    changingPage = false;
    for (auto* worker : {resourcesWorker.get(), cyclesWorker.get(), resourcesProgramsWorker.get(),
                         cyclesProgramsWorker.get()}) {
        if (worker != nullptr) {
            worker->SetPaused(false);
        }
    }
}

// Tabs are hidden, not removed, so tab i of the strip keeps standing for page i of whichever pager
// is mirrored. Hiding the current tab makes QTabBar select another one and signal it; the blocker
// keeps that from passing as a user's choice.
void TFrameConfigurationScreen::HideTabButtons()
{
    const QSignalBlocker blocker(tabPagerButtons);
    for (int i = 0; i < tabPagerButtons->count(); ++i) {
        tabPagerButtons->setTabVisible(i, false);
    }
}

// Copies captions, badges, pictures and the active page of a pager to the strip, index for index.
// Everything is hidden first, so tabs of a previous pager with more pages do not linger. It has to
// run again whenever the pager's pages or the strip's width change.
void TFrameConfigurationScreen::MirrorTabButtons(TFrameScreenPager& pager)
{
    HideTabButtons();
    const int visible = pager.VisiblePageCount();
    // The strip spans the register table only, not the list page's right-hand column.
    constexpr int kRightColumn =
        TFrameListConfiguration::kRightColumnWidth + TFrameListConfiguration::kColumnSpacing +
        TFrameListConfiguration::kRightMargin;
    // Also undoes the zero margins that entering the favourites leaves on this layout.
    pnlTabButtons->layout()->setContentsMargins(0, 0, kRightColumn, 0);
    // Before the first layout pass the strip takes the width of the page area.
    const int stripWidth =
        (pnlTabButtons->testAttribute(Qt::WA_WState_Created) && pnlTabButtons->width() > 100
             ? pnlTabButtons->width()
             : tabPagerConfig->width()) -
        kRightColumn;
    // The width of the previous pass is kept in a dynamic property of the strip and goes into the
    // calculation; before the first pass it reads as 0.
    int tabWidth =
        CTabButtons::MirrorTabWidth(stripWidth, visible, tabPagerButtons->property("tabWidth").toInt());
    const QSignalBlocker blocker(tabPagerButtons);
    for (int i = 0; i < pager.PageCount(); ++i) {
        TFrameScreenPager::TPage& page = pager.Page(i);
        if (!page.tabVisible) {
            continue;
        }
        tabPagerButtons->setTabVisible(i, true);
        if (page.caption.isEmpty()) {
            page.tabVisible = false;
        }
        QString text = page.caption;
        if (page.badgeVisible) {
            // A page with caption "Pump" and badge "2" shows as "Pump [2]"; the tooltip keeps the
            // caption alone.
            text += QStringLiteral(" [") + page.badge + QLatin1Char(']');
        }
        tabPagerButtons->setTabText(i, text);
        tabPagerButtons->setTabToolTip(i, page.caption);
        // The page index travels with the tab; tabButtonShow reads it back to know which page to
        // open.
        tabPagerButtons->setTabData(i, i);
        tabPagerButtons->setTabIcon(i, page.picture.isEmpty() ? QIcon() : CAppearance::Icon(page.picture));
        if (!page.picture.isEmpty()) {
            // All tabs share one width, so a picture on a single tab adjusts the width of the
            // whole strip, and each further picture adjusts it again.
            tabWidth = CTabButtons::WidthAfterPicture(tabWidth, visible);
        }
    }
    if (visible >= 1) {
        tabPagerButtons->setProperty("tabWidth", tabWidth);
        // The style's width is the text area: the tab's padding and border come on top.
        tabPagerButtons->setStyleSheet(
            QStringLiteral(
                "QTabBar::tab { width: %1px; padding: 6px %2px; margin-right: %3px; font-size: %4px; }")
                .arg(std::max(tabWidth - 2 * kTabPadding, 1))
                .arg(kTabPadding)
                .arg(kTabGap)
                .arg(CTabButtons::TabFontPixels(tabWidth, QFontInfo(QApplication::font()).pixelSize())));
    }
    if (pager.ActivePageIndex() >= 0) {
        tabPagerButtons->setCurrentIndex(pager.ActivePageIndex());
    }
}

// Opens the page behind a tab of the strip. QTabBar reports -1 when it has no current tab, which
// is ignored here. Past this first test, each path has to reach the end, where the cursor is
// restored and the workers resume.
void TFrameConfigurationScreen::tabButtonShow(int buttonIndex)
{
    if (!pageEventsEnabled || buttonIndex < 0) {
        return;
    }
    for (auto* worker : {resourcesWorker.get(), cyclesWorker.get(), resourcesProgramsWorker.get(),
                         cyclesProgramsWorker.get()}) {
        if (worker != nullptr) {
            worker->SetPaused(true);
        }
    }
    // Override cursors stack in Qt, so this call needs exactly one restoreOverrideCursor.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const TToolBarHold toolBarHold(mainForm);
    if (!changingPage && !CommitPendingEdit()) {
        // Refused on the page shown: its tab is marked again.
        if (const TFrameScreenPager* pager = ShownPager(); pager != nullptr && pager->ActivePageIndex() >= 0) {
            // Without the blocker, marking the tab again would signal a tab change of its own.
            const QSignalBlocker keep(tabPagerButtons);
            tabPagerButtons->setCurrentIndex(pager->ActivePageIndex());
        }
    } else if (!changingPage) {
        const int tag = tabPagerButtons->tabData(buttonIndex).toInt();
        if (activeConfigPage == kResourcesPage && resourcesPage != nullptr) {
            resourcesPage->SetActivePageIndex(tag);
        } else if (activeConfigPage == kCyclesPage && cyclesPage != nullptr) {
            (void)cyclesPage->ChangeToTab(tag);
        }
        // The strip marks the page shown: the commit above redrew it on the page left, and a refused
        // change keeps the old page.
        if (const TFrameScreenPager* pager = ShownPager();
            pager != nullptr && pager->ActivePageIndex() >= 0) {
            const QSignalBlocker keep(tabPagerButtons);
            tabPagerButtons->setCurrentIndex(pager->ActivePageIndex());
        }
    }
    QApplication::restoreOverrideCursor();
    for (auto* worker : {resourcesWorker.get(), cyclesWorker.get(), resourcesProgramsWorker.get(),
                         cyclesProgramsWorker.get()}) {
        if (worker != nullptr) {
            worker->SetPaused(false);
        }
    }
}

void TFrameConfigurationScreen::ResourcesConfigurationShow()
{
    if (pageEventsEnabled && resourcesPage != nullptr) {
        resourcesPage->ShowActivePage();
    }
}

void TFrameConfigurationScreen::CyclesConfigurationShow()
{
    if (pageEventsEnabled && cyclesPage != nullptr) {
        cyclesPage->ShowActivePage();
    }
}

// The page and its screen are recorded together, before the module tiles are brought in line with
// them.
void TFrameConfigurationScreen::SetCurrentListPage(TFrameListConfiguration* page,
                                                   std::shared_ptr<InterfaceScreen> screen)
{
    currentListPage = page;
    SetCurrentInterfaceScreen(std::move(screen));
    ShowModuleTilesOf(page);
}

void TFrameConfigurationScreen::ShowRampSoakButton(bool show)
{
    if (mainForm) {
        mainForm->SetToolBarPanelVisible(QStringLiteral("pnlBtnRAS"), show);
    }
}

void TFrameConfigurationScreen::ShowEditModulesButton(bool show)
{
    if (mainForm) {
        mainForm->SetToolBarPanelVisible(QStringLiteral("pnlBtnEditModules"), show);
    }
}

void TFrameConfigurationScreen::ResizePages()
{
    const int width = tabPagerConfig->width();
    const int height = tabPagerConfig->height();
    // The page areas follow the pager through its layout; the sizes are the pager's less the strip.
    pnlResources->setMinimumSize(0, 0);
    Q_UNUSED(width);
    Q_UNUSED(height);
    // Tab widths and the font size derive from the strip's width, so a resize means mirroring
    // again.
    if (ShownPager() != nullptr) {
        MirrorTabButtons(*ShownPager());
    }
}

void TFrameConfigurationScreen::resizeEvent(QResizeEvent* event)
{
    TScreenFrame::resizeEvent(event);
    if (pageEventsEnabled) {
        ResizePages();
    }
}

// A negative progress value means the run is over: the bar is filled to its maximum and the timer
// stops, even without a main window to show it.
void TFrameConfigurationScreen::TimerProgressoTimer()
{
    ++tickCount;
    const int progress = CTabButtons::ProgressAtTick(tickCount);
    if (mainForm) {
        QProgressBar* bar = mainForm->ProgressBar();
        bar->setValue(progress < 0 ? bar->maximum() : progress);
    }
    if (progress < 0) {
        TimerProgresso->stop();
    }
    // Lets the bar repaint during long work, but other waiting events are delivered too, so their
    // handlers can run inside this call.
    QCoreApplication::processEvents();
}

void TFrameConfigurationScreen::PageTabMouse(QToolButton* tab, bool hovered)
{
    for (int p = 0; p < 4; ++p) {
        if (PageTab(p) == tab) {
            tab->setIcon(CAppearance::Icon(PagePicture(p, hovered)));
        }
    }
}

// Only watches the page tabs' enter and leave events to swap their pictures; the event still goes
// on to the base class, so the buttons keep their normal behaviour.
bool TFrameConfigurationScreen::eventFilter(QObject* watched, QEvent* event)
{
    if (auto* tab = qobject_cast<QToolButton*>(watched); tab != nullptr && tab->parent() == pnlPageTabs) {
        if (event->type() == QEvent::Enter || event->type() == QEvent::Leave) {
            PageTabMouse(tab, event->type() == QEvent::Enter);
        }
    }
    return TScreenFrame::eventFilter(watched, event);
}
