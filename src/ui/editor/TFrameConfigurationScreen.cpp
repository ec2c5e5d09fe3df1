/*
 * Builds the editor's page tabs, button strip and page stack, then fills them for the current
 * device. LoadDevice runs the main chain: CollectTabs gathers the tab records, BuildTabs creates
 * the pager pages and their list pages on the main thread, and StartPageWorkers lets worker
 * threads run each page's Setup. When a worker ends, a queued handler returns to the main thread
 * and builds the controls of the pages it prepared. Atomic ready flags carry the end of
 * preparation to the waiting main thread, and plain counters, touched on the main thread, follow
 * the building and the progress bar.
 */
#include "ui/editor/TFrameConfigurationScreen.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QEventLoop>
#include <QtCore/QLoggingCategory>
#include <QtCore/QThread>
#include <QtCore/QTimer>
#include <QtGui/QResizeEvent>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QTabBar>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include "comm/CCommunicationController.h"
#include "logic/CComposedRegisters.h"
#include "logic/CConstraintChecks.h"
#include "logic/CRegisterLookup.h"
#include "logic/CValueToText.h"
#include "model/CRegisterValueCache.h"
#include "model/readers/CDescriptionsController.h"
#include "services/CConfigurationController.h"
#include "services/CFilesControllerUsage.h"
#include "services/CLogController.h"
#include "services/CTranslationController.h"
#include "session/CSlots.h"
#include "ui/dialogs/CAppearance.h"
#include "ui/main/TFormMain.h"
#include "ui/pages/TFrameCyclesConfiguration.h"
#include "ui/pages/TFrameEdit.h"
#include "ui/pages/TFrameListConfiguration.h"
#include "ui/pages/TFrameRegisterList.h"
#include "ui/pages/TFrameResourcesConfiguration.h"
#include "ui/tools/TFExternalModules.h"

namespace {
Q_LOGGING_CATEGORY(lcConfigurationScreen, "orvalis.editor.TFrameConfigurationScreen")

constexpr int kTextFavorites = 67;
// Used for the initial resize in the constructor; the layouts take over from there.
constexpr int kDesignWidth = 1135;
constexpr int kDesignHeight = 482;
constexpr int kPageTabWidth = 100;
constexpr int kPageTabHeight = 105;

// Both values belong to the process and not to one screen: they outlive the screen that set them
// and stay until replaced. There is no lock around them, so they belong to the main thread.
SharedList<RegisterIdentification> s_displayableBasicRegisters = MakeSharedList<RegisterIdentification>();
std::shared_ptr<InterfaceScreen> s_currentInterfaceScreen;

} // namespace

TFrameConfigurationScreen::TFrameConfigurationScreen(TFormMain* owner, const QStringList& variantScreens_,
                                                     bool offline_)
    : TScreenFrame(QStringLiteral("TFrameConfigurationScreen"))
    , mainForm(owner)
    , variantScreens(variantScreens_)
    , offline(offline_)
{
    // The controls come first because TranslateFavoritesCaption below writes to a button that
    // BuildControls creates.
    BuildControls();
    registerPresence.Clear();
    registerPresence.MarkFilling();
    // The rack is read here, on the main thread; the worker reads only this copy.
    pluggedModules = PluggedModules();
    // The presence worker is created with its callback here, but no Start is called in the
    // constructor. The callback holds a plain this, so the worker must end before the screen does;
    // the destructor sees to that.
    registerPresenceWorker = std::make_unique<TTimerThread>(false, this, 0);
    registerPresenceWorker->SetCallback([this](TTimerThread& thread) { FillRegisterPresence(thread); });
    TranslateFavoritesCaption();
    resize(kDesignWidth, kDesignHeight);
}

TFrameConfigurationScreen::~TFrameConfigurationScreen()
{
    // The workers' callbacks use this object's members, so they are ended here explicitly. Left to
    // the implicit member destruction, which runs in reverse order of declaration, the ready flags
    // would be gone before the workers that set them.
    presenceWorkerSet = false;
    // Each worker's destructor requests its end and waits for its loop.
    registerPresenceWorker.reset();
    resourcesWorker.reset();
    cyclesWorker.reset();
    resourcesProgramsWorker.reset();
    cyclesProgramsWorker.reset();
    basicWorker.reset();
}

void TFrameConfigurationScreen::RegisterFactory()
{
    TScreenFrames::SetConfigurationFactory(
        [](TFormMain& owner, const QStringList& variantScreens, bool offline) -> TScreenFrame* {
            // No parent is passed, so the caller receives a plain pointer to a screen that no
            // widget owns yet.
            return new TFrameConfigurationScreen(&owner, variantScreens, offline);
        });
}

SharedList<RegisterIdentification> TFrameConfigurationScreen::DisplayableBasicRegisters()
{
    return s_displayableBasicRegisters;
}

void TFrameConfigurationScreen::SetDisplayableBasicRegisters(SharedList<RegisterIdentification> registers)
{
    s_displayableBasicRegisters = std::move(registers);
}

void TFrameConfigurationScreen::SetCurrentInterfaceScreen(std::shared_ptr<InterfaceScreen> screen)
{
    s_currentInterfaceScreen = std::move(screen);
}

std::shared_ptr<InterfaceScreen> TFrameConfigurationScreen::CurrentInterfaceScreen()
{
    return s_currentInterfaceScreen;
}

void TFrameConfigurationScreen::BuildControls()
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    pnlPageTabs = new QFrame(this);
    pnlPageTabs->setObjectName(QStringLiteral("pnlPageTabs"));
    pnlPageTabs->setFixedWidth(kPageTabWidth);
    auto* tabsLayout = new QVBoxLayout(pnlPageTabs);
    tabsLayout->setContentsMargins(0, 0, 0, 0);
    tabsLayout->setSpacing(0);
    // The order of this list, of the placeholders and of the pointer array must match the Page
    // enum: the loop index names the button, fills the member and is the page number handed to
    // SelectConfigPage.
    const QStringList tabNames = {
        QStringLiteral("BasicConfiguration"), QStringLiteral("ResourcesConfiguration"),
        QStringLiteral("CyclesConfiguration"), QStringLiteral("FavoriteConfiguration")};
    const QStringList placeholders = {QStringLiteral("Basic"), QStringLiteral("Resources"),
                                      QStringLiteral("Cycles"), QStringLiteral("Favorites")};
    QToolButton** pageTabs[] = {&BasicConfiguration, &ResourcesConfiguration, &CyclesConfiguration,
                                &FavoriteConfiguration};
    for (int p = 0; p < 4; ++p) {
        auto* tab = new QToolButton(pnlPageTabs);
        tab->setObjectName(tabNames.at(p));
        tab->setText(placeholders.at(p));
        tab->setCheckable(true);
        // Exclusive among the buttons of the same parent, so checking one page tab unchecks the
        // one before.
        tab->setAutoExclusive(true);
        tab->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        tab->setIconSize(QSize(50, 50));
        tab->setFixedSize(kPageTabWidth, kPageTabHeight);
        tab->installEventFilter(this);
        // The signal is clicked and not toggled: checking a tab from code then changes its look
        // without choosing the page a second time.
        connect(tab, &QToolButton::clicked, this, [this, p] { SelectConfigPage(p); });
        tabsLayout->addWidget(tab);
        *pageTabs[p] = tab;
    }
    tabsLayout->addStretch(1);
    // The marker is a child of the tab panel but not in its layout, so its place is set by hand: x
    // = 100 - 4 = 96, 4 wide, and 105 - 2 = 103 high, which is the right edge of the first tab.
    pnlSelectedConfigurationPage = new QFrame(pnlPageTabs);
    pnlSelectedConfigurationPage->setObjectName(QStringLiteral("pnlSelectedConfigurationPage"));
    pnlSelectedConfigurationPage->setGeometry(kPageTabWidth - 4, 1, 4, kPageTabHeight - 2);
    pnlSelectedConfigurationPage->hide();
    UpdatePageTabPictures();

    auto* right = new QWidget(this);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(2, 0, 0, 0);
    rightLayout->setSpacing(0);

    pnlTabButtons = new QFrame(right);
    pnlTabButtons->setObjectName(QStringLiteral("pnlTabButtons"));
    auto* strip = new QHBoxLayout(pnlTabButtons);
    strip->setContentsMargins(0, 0, 0, 0);
    tabPagerButtons = new QTabBar(pnlTabButtons);
    tabPagerButtons->setObjectName(QStringLiteral("tabPagerButtons"));
    tabPagerButtons->setExpanding(false);
    tabPagerButtons->setUsesScrollButtons(true);
    tabPagerButtons->setElideMode(Qt::ElideRight);
    tabPagerButtons->setDrawBase(false);
    // One button for each possible pager page is made up front and hidden. Later code shows or
    // hides buttons instead of adding or removing them, so a button's index stays equal to its
    // page index.
    for (int i = 0; i < TFrameScreenPager::kPageCount; ++i) {
        tabPagerButtons->addTab(QStringLiteral("Button%1").arg(i + 1));
        tabPagerButtons->setTabData(i, i);
        tabPagerButtons->setTabVisible(i, false);
    }
    // Connected after the loop on purpose: QTabBar emits currentChanged as soon as its first tab
    // is added, and tabButtonShow would then run before the pagers exist.
    connect(tabPagerButtons, &QTabBar::currentChanged, this, &TFrameConfigurationScreen::tabButtonShow);
    tabPagerFavorites = new QTabBar(pnlTabButtons);
    tabPagerFavorites->setObjectName(QStringLiteral("tabPagerFavorites"));
    for (int i = 0; i < 7; ++i) {
        tabPagerFavorites->addTab(QStringLiteral("Favorite%1").arg(i + 1));
        tabPagerFavorites->setTabVisible(i, false);
    }
    tabPagerFavorites->hide();
    btnPlus = new QToolButton(pnlTabButtons);
    btnPlus->setObjectName(QStringLiteral("btnPlus"));
    btnPlus->setText(QStringLiteral("+"));
    btnPlus->hide();
    strip->addWidget(tabPagerButtons, 1);
    strip->addWidget(tabPagerFavorites, 1);
    strip->addWidget(btnPlus);
    pnlTabButtons->hide();

    tabPagerConfig = new QStackedWidget(right);
    tabPagerConfig->setObjectName(QStringLiteral("tabPagerConfig"));
    // Same order as the Page enum, so a panel's index in the stack is its page number. Each panel
    // gets a layout here because BuildTabs adds the pager pages through layout().
    QFrame** pagePanels[] = {&pnlBasic, &pnlResources, &pnlCycles, &pnlFavorites};
    const QStringList panelNames = {QStringLiteral("pnlBasic"), QStringLiteral("pnlResources"),
                                    QStringLiteral("pnlCycles"), QStringLiteral("pnlFavorites")};
    for (int p = 0; p < 4; ++p) {
        auto* panel = new QFrame(tabPagerConfig);
        panel->setObjectName(panelNames.at(p));
        auto* panelLayout = new QVBoxLayout(panel);
        panelLayout->setContentsMargins(0, 0, 0, 0);
        tabPagerConfig->addWidget(panel);
        *pagePanels[p] = panel;
    }
    rightLayout->addWidget(pnlTabButtons);
    rightLayout->addWidget(tabPagerConfig, 1);

    layout->addWidget(pnlPageTabs);
    layout->addWidget(right, 1);

    TimerProgresso = new QTimer(this);
    TimerProgresso->setObjectName(QStringLiteral("TimerProgresso"));
    connect(TimerProgresso, &QTimer::timeout, this, &TFrameConfigurationScreen::TimerProgressoTimer);
}

void TFrameConfigurationScreen::TranslateFavoritesCaption()
{
    // Replaces the placeholder from BuildControls. The other three captions come from the device's
    // tab records in BuildTabs.
    FavoriteConfiguration->setText(CTranslationController::GetText(kTextFavorites));
}

void TFrameConfigurationScreen::LoadDevice()
{
    const Device device = CConfigurationController::GetCurrentDevice();
    // Taken before anything below composes a register, so the base for detecting edits is the
    // cache as it stood on opening.
    openedValues = CRegistersLogicController::TakeSnapshot().currentValues;
    // Program names are filed per device under its serial number, whose register has to be
    // composed before its display text is read. An offline configuration has one fixed key
    // instead.
    if (offline) {
        programNames = CFilesController::LoadProgramNames(QStringLiteral("OFFLINE"));
    } else {
        const QString serialRegister = device.GetAbout().GetSerialNumberRegister();
        CRegistersLogicController::ComposeValue(serialRegister);
        programNames = CFilesController::LoadProgramNames(
            CRegistersLogicController::GetDisplayText(serialRegister, false, false));
    }
    hasRack = device.HasRack();
    deviceFamily = CTabStructure::DeviceFamilyOf(device.GetIdentification().GetDeviceIdentifier());
    const InterfaceStructure interfaceStructure = CDescriptionsController::GetInterfaceStructure(device);
    fontName = device.GetIdentification().GetSpecialFontName();
    CollectTabs(interfaceStructure);
    // Runs after CollectTabs because it walks the list pages created there. With true, the button
    // strip is not mirrored again at this point.
    UpdateTabVisibility(true);
    QCoreApplication::processEvents();
    hardwareVariants = interfaceStructure.GetPAS();
    modelConversions = interfaceStructure.GetModelConversion();
    if (mainForm) {
        mainForm->SetChangeModelAvailable(CTabStructure::IsChangeModelAvailable(hardwareVariants));
    }
    // The value is -1 until a page has been chosen. Events are processed during the load, so the
    // user may already have picked one, and that choice is kept.
    if (activeConfigPage < 0) {
        SelectConfigPage(kBasicPage);
    }
}

void TFrameConfigurationScreen::CollectTabs(const InterfaceStructure& interfaceStructure)
{
    // The collected parts are copied into members first; on a rack device AddModuleScreens then
    // extends tabs in place, which is why BuildTabs comes last.
    CTabStructure::TCollectedTabs collected = CTabStructure::CollectTabRecords(interfaceStructure);
    resourceScreenIds = collected.resourceScreenIds;
    hasRack = CConfigurationController::GetCurrentDevice().HasRack();
    tabs = collected.tabs;
    afterModulesScreens = collected.afterModules;
    if (hasRack) {
        AddModuleScreens(tabs, afterModulesScreens);
    }
    BuildTabs(tabs);
}

void TFrameConfigurationScreen::BuildTabs(const std::vector<Tab_Config>& tabRecords)
{
    const Device device = CConfigurationController::GetCurrentDevice();
    const InterfaceStructure interfaceStructure = CDescriptionsController::GetInterfaceStructure(device);
    // A category the device lacks yields an empty record, so the code below can treat its screens
    // as an empty list without checking the size each time.
    const auto recordAt = [&tabRecords](size_t i) {
        return i < tabRecords.size() ? tabRecords[i] : Tab_Config();
    };
    const Tab_Config basic = recordAt(CTabStructure::kBasicCategory);
    const Tab_Config resources = recordAt(CTabStructure::kResourcesCategory);
    const Tab_Config cycles = recordAt(CTabStructure::kCyclesCategory);
    // Without a basic record the placeholder captions from BuildControls stay.
    if (tabRecords.size() > CTabStructure::kBasicCategory) {
        BasicConfiguration->setText(basic.caption);
        ResourcesConfiguration->setText(resources.caption);
        CyclesConfiguration->setText(cycles.caption);
    }
    // A model without a second or third category has no such page: no blank tab leads to an empty one.
    ResourcesConfiguration->setVisible(tabRecords.size() > CTabStructure::kResourcesCategory);
    CyclesConfiguration->setVisible(tabRecords.size() > CTabStructure::kCyclesCategory);

    resourcesPage = new TFrameResourcesConfiguration(pnlResources);
    pnlResources->layout()->addWidget(resourcesPage);
    resourcesPage->SetConfigurationScreen(this);
    cyclesPage = new TFrameCyclesConfiguration(pnlCycles);
    pnlCycles->layout()->addWidget(cyclesPage);
    cyclesPage->SetConfigurationScreen(this);

    // The Basic page is made from the first screen of its category; without a screen it gets an
    // empty list, so the pointer can be used below without a check.
    basicRegisters = basic.screens.isEmpty() ? MakeSharedList<RegisterIdentification>()
                                             : basic.screens.first()->GetRegisters();
    QProgressBar* bar = mainForm ? mainForm->ProgressBar() : nullptr;
    const qsizetype items = resources.screens.size() + basicRegisters->size() + cycles.screens.size();
    // One step per resource screen, basic register and cycle screen. With a bar maximum of 100 and
    // 4 + 12 + 4 = 20 items, a step is 5. No items or no bar gives 0, which also avoids a division
    // by zero.
    progressStep = items > 0 && bar != nullptr ? static_cast<double>(bar->maximum()) / items : 0;
    progressPosition = 0;
    if (bar != nullptr) {
        bar->setValue(0);
        bar->show();
    }
    StartBasicPage(basic.screens.isEmpty() ? nullptr : basic.screens.first());

    // The list pages are widgets, so they are created here on the main thread, and both lists are
    // complete before the workers start to walk them.
    CreateListPages(*resourcesPage, resources.screens, QStringLiteral("Frame_Resource_"), interfaceStructure,
                    resourcesProgramsPage);
    CreateListPages(*cyclesPage, cycles.screens, QStringLiteral("Frame_Cycle_"), interfaceStructure,
                    cyclesProgramsPage);
    StartPageWorkers();
    // Waits for the two general workers and not for the programs workers, whose pages may be
    // finished later. Processing events keeps the window alive, but it also means that queued page
    // builds and clicks can run in the middle of this function.
    while (!(resourcesReady && cyclesReady)) {
        QThread::msleep(1);
        QCoreApplication::processEvents();
    }
    // The control work of the preparation: each pager arms its first page.
    for (TFrameScreenPager* pager :
         {static_cast<TFrameScreenPager*>(resourcesPage), static_cast<TFrameScreenPager*>(cyclesPage)}) {
        pager->SetActivePageIndex(0);
        pager->tabChanges = true;
    }
    AdvanceProgress();

    // Filled as a new list and put in place when complete, so the shared list is not seen half
    // filled. The order of the basic registers is kept.
    auto displayable = MakeSharedList<RegisterIdentification>();
    for (const auto& entry : std::as_const(*basicRegisters)) {
        if (CRegistersLogicController::IsDisplayable(entry->GetUniqueIdentifier())) {
            displayable->append(entry);
        }
    }
    s_displayableBasicRegisters = displayable;
    BuildFavoritesPage(interfaceStructure);
}

void TFrameConfigurationScreen::CreateListPages(TFrameScreenPager& pager,
                                                const QList<std::shared_ptr<InterfaceScreen>>& screens,
                                                const QString& prefix,
                                                const InterfaceStructure& interfaceStructure,
                                                int& programsPage)
{
    const QList<int> shown = CTabStructure::ShownScreenPositions(screens, variantScreens);
    // p is the position among the device's screens, k the position among those shown. If screens
    // 0, 2 and 3 of four are shown, screen 2 lands on page 1 and screen 3 on page 2. The pager,
    // its buttons and programsPage all count in k.
    int k = -1;
    for (int p = 0; p < screens.size() && p < TFrameScreenPager::kPageCount; ++p) {
        const auto& screen = screens.at(p);
        const ScreenInformation information = screen->GetScreenInformation();
        // Collected before the check for shown screens, so shownRegisterNames also holds the
        // registers of screens that get no page here.
        for (const auto& entry : std::as_const(*screen->GetRegisters())) {
            shownRegisterNames.append(entry->GetUniqueIdentifier());
        }
        if (!shown.contains(p)) {
            continue;
        }
        ++k;
        // The decorations follow the page the screen is shown on.
        TFrameScreenPager::TPage& page = pager.Page(k);
        page.badge = CTabStructure::ScreenBadge(information);
        page.badgeVisible = information.GetModuleScreen();
        page.picture = CTabStructure::IsScreenLocked(information, offline) ? QStringLiteral("lock_20x20.png")
                                                                           : QString();
        page.tabVisible = true;
        page.caption = CTranslationController::Translate(information.GetExpandedName());

        auto* listPage = new TFrameListConfiguration(page.page, deviceFamily);
        // Both lists grow together, so index k finds the same page in listPages, in screens and in
        // pager.Page(k). Appending to one alone would break that match.
        pager.listPages.append(listPage);
        pager.screens.append(screen);
        listPage->setObjectName(prefix + QString::number(k));
        page.page->layout()->addWidget(listPage);
        listPage->interfaceScreen = screen;
        listPage->customProperties = screen->GetCustomProperties();
        // A channel screen swaps the usual table titles for the channel panel; exactly one of the
        // two is set visible.
        const bool channels =
            listPage->customProperties.GetCustomScreenType() == QLatin1String("MQTTCHANNELS");
        listPage->pnlTableTitles->setVisible(!channels);
        listPage->pnlMQTTChannels->setVisible(channels);
        listPage->moduleNumber = information.GetModuleNumber();
        listPage->hideMnemonic = information.GetHideMnemonic();
        listPage->SetFontName(fontName);
        listPage->SetRegisterFilter([this](const SharedList<RegisterIdentification>& list) {
            return FilterAvailableRegisters(list);
        });
        listPage->SetLogSink([this](const QString& line) { LogLine(line); });
        listPage->SetSearchHandler([this](int row) { btnSearchClick(row); });
        ConnectListPageTools(*listPage);
        listPage->SetConfigurationScreen(this);

        ShowCustomInfo(*listPage);
        if (CTabStructure::IsProgramsScreen(information)) {
            listPage->rampSoakButton =
                CTabStructure::OffersRampSoak(interfaceStructure.GetRAS().GetTotalPrograms());
            // Stored as the shown position k, because the workers compare it with an index into
            // listPages. If several screens qualify the last one counts; if none does, the value
            // stays as it was, initially -1.
            programsPage = k;
        }
        listPage->show();
    }
}

void TFrameConfigurationScreen::ShowCustomInfo(TFrameListConfiguration& page)
{
    // Without a screen or custom registers the page is left untouched, so its panel is not opened.
    const auto customInfo =
        page.interfaceScreen ? page.interfaceScreen->GetScreenInformation().GetCustomInfo() : nullptr;
    if (!customInfo || customInfo->isEmpty()) {
        return;
    }
    page.pnlCustomInfo->show();
    QLabel* names[] = {page.lblCustom1, page.lblCustom2};
    QLabel* values[] = {page.lblCustomInfo1, page.lblCustomInfo2};
    // The page has room for two entries; further custom registers are ignored, and with a single
    // one the second pair of labels keeps its text.
    for (int i = 0; i < 2 && i < customInfo->size(); ++i) {
        const QString id = customInfo->at(i)->GetUniqueIdentifier();
        names[i]->setText(CTranslationController::Translate(
            CRegistersLogicController::FindRegister(id)->GetInformation()->GetExpandedName()));
        // The value has to be composed before its display text is asked for.
        CRegistersLogicController::ComposeValue(id);
        values[i]->setText(
            CTranslationController::Translate(CRegistersLogicController::GetDisplayText(id, true, false)));
    }
    const ParametersCommunication connection = CConfigurationController::GetCommunicationParameters();
    // Must follow the loop, because the link is built partly from the text just written into
    // lblCustomInfo2. An empty result hides the label.
    const QString link = CTabStructure::UpgradeLinkText(connection.ProtocolType == 1, connection.IpUrl,
                                                        connection.TcpPort, page.lblCustomInfo2->text());
    page.lblLink->setText(link);
    page.lblLink->setVisible(!link.isEmpty());
}

void TFrameConfigurationScreen::StartPageWorkers()
{
    // Set before a worker starts, so AreListPagesBuilt compares against the full number from the
    // first finished page on.
    pagesToBuild = static_cast<int>(resourcesPage->listPages.size() + cyclesPage->listPages.size());
    const auto makeWorker = [this](std::unique_ptr<TTimerThread>& worker, std::function<void()> prepare,
                                   std::function<void()> build) {
        worker = std::make_unique<TTimerThread>(true, this, 0);
        // The callback stops its own thread after one pass, so a worker does its preparation once
        // and ends, and that end triggers the build step. The signal is connected before Start, so
        // even a very short run cannot be missed.
        worker->SetCallback([prepare = std::move(prepare)](TTimerThread& thread) {
            prepare();
            (void)thread.Stop();
        });
        // The end handler runs on the main thread once the worker's loop has ended.
        connect(worker.get(), &QThread::finished, this, std::move(build), Qt::QueuedConnection);
        worker->Start();
    };
    // Each pager is split between two workers: this one takes the pages other than the programs
    // page, the programs worker takes that page alone. No page is prepared by two threads.
    makeWorker(
        resourcesWorker,
        [this] {
            PreparePages(*resourcesPage, resourcesProgramsPage, false);
            // pagesReady is written before the atomic flag, so when BuildTabs sees resourcesReady
            // as true, it also sees this write.
            resourcesPage->pagesReady = true;
            resourcesReady = true;
        },
        [this] { BuildPages(*resourcesPage, resourcesProgramsPage, false); });
    makeWorker(
        cyclesWorker,
        [this] {
            PreparePages(*cyclesPage, cyclesProgramsPage, false);
            cyclesPage->pagesReady = true;
            cyclesReady = true;
        },
        [this] { BuildPages(*cyclesPage, cyclesProgramsPage, false); });
    // BuildTabs does not wait for this flag, so a slow programs page does not hold up the opening
    // of the screen.
    makeWorker(
        resourcesProgramsWorker,
        [this] {
            PreparePages(*resourcesPage, resourcesProgramsPage, true);
            resourcesProgramsReady = true;
        },
        [this] { BuildPages(*resourcesPage, resourcesProgramsPage, true); });
    makeWorker(
        cyclesProgramsWorker,
        [this] {
            PreparePages(*cyclesPage, cyclesProgramsPage, true);
            cyclesProgramsReady = true;
        },
        [this] { BuildPages(*cyclesPage, cyclesProgramsPage, true); });
}

void TFrameConfigurationScreen::PreparePages(TFrameScreenPager& pager, int programsPage, bool programsOnly)
{
    for (int i = 0; i < pager.listPages.size(); ++i) {
        // Skips the pages of the other worker. With programsPage 2, programsOnly true keeps page 2
        // alone and false keeps the rest. With programsPage -1 no index matches, so the programs
        // pass does nothing and the general pass takes all pages.
        if ((i == programsPage) != programsOnly) {
            continue;
        }
        // Caught page by page, so one failure is logged while the remaining pages are still
        // prepared and the worker still reaches the line that sets its ready flag, for which the
        // main thread waits.
        try {
            pager.listPages.at(i)->Setup();
        } catch (const std::exception& error) {
            qCWarning(lcConfigurationScreen) << "preparing list page" << i << "failed:" << error.what();
        }
    }
}

void TFrameConfigurationScreen::BuildPages(TFrameScreenPager& pager, int programsPage, bool programsOnly)
{
    for (int i = 0; i < pager.listPages.size(); ++i) {
        // The same split as in PreparePages, so a worker's end handler builds exactly the pages
        // that worker went through, including one whose preparation failed.
        if ((i == programsPage) != programsOnly) {
            continue;
        }
        BuildListPage(pager, i);
    }
}

// Builds a single page by its shown index. It goes through the same counting as the first build,
// so a repeated call raises pagesBuilt further.
void TFrameConfigurationScreen::BuildResourcePage(int index) { BuildListPage(*resourcesPage, index); }

void TFrameConfigurationScreen::BuildCyclePage(int index) { BuildListPage(*cyclesPage, index); }

void TFrameConfigurationScreen::BuildListPage(TFrameScreenPager& pager, int index)
{
    // Creates the page's controls, so it belongs on the main thread. The mnemonic setting is
    // applied before the rows are built.
    try {
        TFrameListConfiguration* listPage = pager.listPages.at(index);
        listPage->ApplyHideMnemonic();
        listPage->BuildPage();
    } catch (const std::exception& error) {
        qCWarning(lcConfigurationScreen) << "building list page" << index << "failed:" << error.what();
    }
    // Counted outside the try block: a page that failed to build still counts, otherwise
    // AreListPagesBuilt would not become true.
    ++pagesBuilt;
    AdvanceProgress();
    // Lets the window repaint between pages. The build handler of another worker can run inside
    // this call, so builds of the two pagers may nest.
    QCoreApplication::processEvents();
}

bool TFrameConfigurationScreen::AreListPagesBuilt() const
{
    // The pointer check is needed because before BuildTabs both counters are 0 and the comparison
    // alone would report success. The test is >= since rebuilding single pages can push the count
    // past the target.
    return resourcesPage != nullptr && pagesBuilt >= pagesToBuild;
}

void TFrameConfigurationScreen::AdvanceProgress()
{
    // The position is kept as a double and cut to an integer just for display. With 30 items and a
    // maximum of 100 the step is 3.33; two steps show 6, yet the full run still comes to about
    // 100, where a whole step of 3 would end at 90.
    progressPosition += progressStep;
    if (mainForm) {
        mainForm->ProgressBar()->setValue(static_cast<int>(progressPosition));
    }
}

void TFrameConfigurationScreen::UpdateTabVisibility(bool keepButtons)
{
    // Does nothing for a pager that does not exist yet, so the function may be called before the
    // pages are built.
    const auto apply = [this](TFrameScreenPager* pager, int configPage) {
        if (pager == nullptr) {
            return;
        }
        for (int p = 0; p < pager->listPages.size(); ++p) {
            const QString displayRegister =
                pager->listPages.at(p)->interfaceScreen->GetScreenInformation().GetRegDisplayable();
            // A screen that names no such register keeps the visibility it already had.
            if (displayRegister.isEmpty()) {
                continue;
            }
            const bool visible =
                CTabStructure::IsPageShownByValue(CRegistersLogicController::GetValue(displayRegister));
            pager->Page(p).tabVisible = visible;
            // Resources and Cycles share one button strip, so a button is changed directly just
            // when its own pager is the active page. Otherwise the new state waits in the pager's
            // page record.
            if (activeConfigPage == configPage) {
                tabPagerButtons->setTabVisible(p, visible);
            }
        }
    };
    apply(resourcesPage, kResourcesPage);
    apply(cyclesPage, kCyclesPage);
    // Comes after both pagers are updated, because the strip is copied from their page records.
    if (!keepButtons && ShownPager() != nullptr) {
        MirrorTabButtons(*ShownPager());
    }
}

void TFrameConfigurationScreen::StopWorkers()
{
    presenceWorkerSet = false;
    for (std::unique_ptr<TTimerThread>* worker : {&resourcesWorker, &cyclesWorker, &resourcesProgramsWorker,
                                                  &cyclesProgramsWorker, &basicWorker, &registerPresenceWorker}) {
        // A worker that already ended keeps its object; one still running is stopped, waited for
        // and released.
        if (*worker && (*worker)->IsRunning()) {
            (void)(*worker)->Stop();
            // Unlike the destructor, which blocks, this wait keeps processing events in slices of
            // up to 10 ms. End handlers already queued by finished workers can therefore run
            // during it.
            while ((*worker)->IsRunning()) {
                QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            }
            worker->reset();
        }
    }
}

bool TFrameConfigurationScreen::CommitPendingEdit()
{
    // The window's focus field, also when another window is active: the edit keeps it until left.
    QWidget* focused = window()->focusWidget();
    // With no focus, or focus outside this screen, there is no edit to apply, and the caller may
    // go on.
    if (focused == nullptr || !isAncestorOf(focused)) {
        return true;
    }
    // The row that holds the field applies it through its own exit, as leaving the field would; the
    // favourites' list pages hold the same rows as the others.
    for (QWidget* holder = focused->parentWidget(); holder != nullptr && holder != this;
         holder = holder->parentWidget()) {
        // The walk goes from the field outwards and the nearest holder decides. Its result goes
        // straight to the caller, where false means the typed value was not accepted and the
        // action should not proceed.
        if (auto* row = qobject_cast<TFrameRegisterList*>(holder)) {
            return row->CommitEdit();
        }
        if (auto* edit = qobject_cast<TFrameEdit*>(holder)) {
            // Just the value field has something to apply: with the focus on another control of
            // the edit frame this is true at once, without running the exit.
            return focused != edit->edtValue || edit->edtValueExit();
        }
    }
    // The focused control belongs to no editing row, so nothing is pending.
    return true;
}

void TFrameConfigurationScreen::LogLine(const QString& text)
{
    // Falls back to the log controller when the main window is gone or has no log form, so the
    // line is not dropped.
    if (mainForm && mainForm->FormLog() != nullptr) {
        mainForm->WriteLog(text);
    } else {
        CLogController::Log(text);
    }
}
