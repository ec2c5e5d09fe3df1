// The configuration screen: the pages of the current device built from its interface description
// (Basic, Resources, Cycles, Favorites), the tab-button strip, the page workers and the register
// presence. Created by the main window, which calls LoadDevice with the value cache already filled,
// then places it. Main thread; the workers prepare list pages without touching controls.
#pragma once

#include <atomic>
#include <memory>
#include <vector>

#include <QtCore/QPointer>
#include <QtCore/QStringList>

#include "logic/TTimerThread.h"
#include "logic/TTimerThreadOwner.h"
#include "model/InterfaceStructure.h"
#include "session/CModuleMap.h"
#include "ui/editor/CRegisterPresence.h"
#include "ui/editor/CTabStructure.h"
#include "ui/main/TScreenFrame.h"
#include "ui/pages/TConfigurationPagesHost.h"

class QFrame;
class QLabel;
class QStackedWidget;
class QTabBar;
class QTimer;
class QToolButton;
class CSlots;
class TFormMain;
class TFrameCyclesConfiguration;
class TFrameListConfiguration;
class TFrameResourcesConfiguration;
class TFrameScreenPager;

class TFrameConfigurationScreen : public TScreenFrame,
                                  public TTimerThreadOwner,
                                  public TConfigurationPagesHost
{
    Q_OBJECT

public:
    /// The four pages of tabPagerConfig.
    enum Page
    {
        kBasicPage = 0,
        kResourcesPage = 1,
        kCyclesPage = 2,
        kFavoritesPage = 3,
    };

    /// owner: the main window; variantScreens: the screens of the device's hardware variant (empty:
    /// every screen); offline: the configuration did not come from a device just read.
    TFrameConfigurationScreen(TFormMain* owner, const QStringList& variantScreens, bool offline);
    ~TFrameConfigurationScreen() override;

    /// Registers this screen as the one the main window creates for the configuration state.
    static void RegisterFactory();

    /// The registers of the page filled or shown last.
    static SharedList<RegisterIdentification> DisplayableBasicRegisters();
    /// The interface screen of the list page shown last on Resources or Cycles.
    static void SetDisplayableBasicRegisters(SharedList<RegisterIdentification> registers);
    static std::shared_ptr<InterfaceScreen> CurrentInterfaceScreen();
    static void SetCurrentInterfaceScreen(std::shared_ptr<InterfaceScreen> screen);

    // The main window's calls.
    void LoadDevice() override;
    void SetPageEventsEnabled(bool enabled) override { pageEventsEnabled = enabled; }
    void SetHardwareVariantText(const QString& text) override { hardwareVariantText = text; }
    void SetOpenMode(int mode) override { openMode = mode; }
    int GetFirmwareUpdateAllowed() const override { return openMode; }
    void ShowFirmwareUpdate() override;
    void ResizePages() override;
    bool IsOffline() const override { return offline; }
    void FrameExit() override;
    bool GetExitCancelled() const override { return exitCancelled; }
    void SetExitCancelled(bool cancelled) override { exitCancelled = cancelled; }
    int CurrentConfigPage() const override { return activeConfigPage; }
    void ResourcesConfigurationShow() override;
    void CyclesConfigurationShow() override;
    /// Sending and saving come with editing: until then they say so.
    void SendToDevice() override;
    void SaveConfiguration(bool automatic, bool toApplicationData) override;

    void StopWorkers();
    int GetSelectedModuleTile() const { return selectedModuleTile; }
    void SetSelectedModuleTile(int tile) { selectedModuleTile = tile; }

    // Tab structure.
    void CollectTabs(const InterfaceStructure& interfaceStructure);
    void BuildTabs(const std::vector<Tab_Config>& tabRecords);
    void UpdateTabVisibility(bool keepButtons);

    // Register presence, filters and messages.
    void FillRegisterPresence(TTimerThread& thread);
    SharedList<RegisterIdentification>
    FilterAvailableRegisters(const SharedList<RegisterIdentification>& list);
    SharedList<RegisterIdentification>
    FilterDisplayableRegisters(const SharedList<RegisterIdentification>& list);
    SharedList<RegisterIdentification>
    GetRegistersWithoutValue(const SharedList<RegisterIdentification>& list);
    void ReadMissingValues(const SharedList<RegisterIdentification>& list);
    bool ShowResultMessage(unsigned code);
    void ShowMessage(const QString& text, const QString& mnemonic);
    std::vector<int64_t> SaveRegisterValues(const SharedList<RegisterIdentification>& list);
    void RestoreRegisterValues(const SharedList<RegisterIdentification>& list,
                               const std::vector<int64_t>& values);
    void btnSearchClick(int rowIndex);
    /// The modules that start in a slot of the rack and whose description the map holds (by the
    /// module key of identifier and version), each with its slot counted from 1.
    static QList<CRegisterPresence::TPluggedModule> PluggedModulesOf(const CSlots& rack,
                                                                     const TModuleMap& descriptions);

    // Filling list pages.
    void FillRegisterList(const SharedList<RegisterIdentification>& registers, bool favorite) override;
    void BuildResourcePage(int index);
    void BuildCyclePage(int index);
    void RescaleForDecimalPoint(int change) { (void)change; }

    // Page switching and tab buttons.
    /// The user chose page p of tabPagerConfig.
    void SelectConfigPage(int page);
    void tabPagerConfigChanging(int page);
    void tabButtonShow(int buttonIndex);
    void MirrorTabButtons(TFrameScreenPager& pager);
    void HideTabButtons();
    void TranslateFavoritesCaption();
    void TimerProgressoTimer();

    // The pages' host.
    void SetCurrentListPage(TFrameListConfiguration* page, std::shared_ptr<InterfaceScreen> screen) override;
    void ShowRampSoakButton(bool show) override;
    void ShowEditModulesButton(bool show) override;
    bool HasRack() const override { return hasRack; }
    bool IsOfflineScreen() const override { return offline; }

    // State the tests and the main window read.
    TFrameListConfiguration* CurrentListPage() const { return currentListPage; }
    TFrameResourcesConfiguration* ResourcesPage() const { return resourcesPage; }
    TFrameCyclesConfiguration* CyclesPage() const { return cyclesPage; }
    const std::vector<Tab_Config>& Tabs() const { return tabs; }
    const CRegisterPresence& RegisterPresence() const { return registerPresence; }
    bool IsRegisterPresenceReady() const { return registerPresenceReady; }
    bool AreListPagesBuilt() const;
    int DeviceFamily() const { return deviceFamily; }
    int ResourcesProgramsPage() const { return resourcesProgramsPage; }
    int CyclesProgramsPage() const { return cyclesProgramsPage; }
    QStringList ShownRegisterNames() const { return shownRegisterNames; }
    QStringList ResourceScreenIds() const { return resourceScreenIds; }

    // Controls.
    QFrame* pnlTabButtons = nullptr;
    QTabBar* tabPagerButtons = nullptr;
    QToolButton* btnPlus = nullptr;
    QTabBar* tabPagerFavorites = nullptr;
    QFrame* pnlPageTabs = nullptr;
    QToolButton* BasicConfiguration = nullptr;
    QToolButton* ResourcesConfiguration = nullptr;
    QToolButton* CyclesConfiguration = nullptr;
    QToolButton* FavoriteConfiguration = nullptr;
    QFrame* pnlSelectedConfigurationPage = nullptr;
    QStackedWidget* tabPagerConfig = nullptr;
    QFrame* pnlBasic = nullptr;
    QFrame* pnlResources = nullptr;
    QFrame* pnlCycles = nullptr;
    QFrame* pnlFavorites = nullptr;
    QTimer* TimerProgresso = nullptr;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();
    /// The modules plugged in the main window's rack with their descriptions.
    QList<CRegisterPresence::TPluggedModule> PluggedModules() const;
    void CreateListPages(TFrameScreenPager& pager, const QList<std::shared_ptr<InterfaceScreen>>& screens,
                         const QString& prefix, const InterfaceStructure& interfaceStructure,
                         int& programsPage);
    void StartPageWorkers();
    void PreparePages(TFrameScreenPager& pager, int programsPage, bool programsOnly);
    void BuildPages(TFrameScreenPager& pager, int programsPage, bool programsOnly);
    void BuildListPage(TFrameScreenPager& pager, int index);
    void AdvanceProgress();
    void RefreshRows(TFrameListConfiguration& page, const SharedList<RegisterIdentification>& list,
                     bool favorite);
    void SetBusy(bool busy, const QString& text);
    void LogLine(const QString& text);
    void PageTabMouse(QToolButton* tab, bool hovered);
    TFrameScreenPager* ShownPager() const;
    QToolButton* PageTab(int page) const;
    void UpdatePageTabPictures();

    QPointer<TFormMain> mainForm;
    QStringList variantScreens;
    bool offline = false;
    std::vector<Tab_Config> tabs;
    SharedList<RegisterIdentification> basicRegisters;
    SharedList<PAInformation> hardwareVariants;
    SharedList<PAInformation> modelConversions;
    QStringList programNames;
    QStringList resourceScreenIds;
    QStringList shownRegisterNames;
    CRegisterPresence registerPresence;
    QList<CRegisterPresence::TPluggedModule> pluggedModules;
    int rackSlotCount = 0;
    std::unique_ptr<TTimerThread> registerPresenceWorker;
    std::unique_ptr<TTimerThread> resourcesWorker;
    std::unique_ptr<TTimerThread> cyclesWorker;
    std::unique_ptr<TTimerThread> resourcesProgramsWorker;
    std::unique_ptr<TTimerThread> cyclesProgramsWorker;
    std::atomic<bool> registerPresenceReady{false};
    std::atomic<bool> resourcesReady{false};
    std::atomic<bool> cyclesReady{false};
    std::atomic<bool> resourcesProgramsReady{false};
    std::atomic<bool> cyclesProgramsReady{false};
    std::atomic<bool> presenceWorkerSet{true};
    int pagesBuilt = 0;
    int pagesToBuild = 0;
    int resourcesProgramsPage = -1;
    int cyclesProgramsPage = -1;
    double progressStep = 0;
    double progressPosition = 0;
    TFrameResourcesConfiguration* resourcesPage = nullptr;
    TFrameCyclesConfiguration* cyclesPage = nullptr;
    TFrameListConfiguration* currentListPage = nullptr;
    int activeConfigPage = -1;
    int tickCount = 0;
    bool changingPage = false;
    bool favoritesShown = false;
    bool exitCancelled = false;
    bool pageEventsEnabled = false;
    bool idle = true;
    bool hasRack = false;
    int deviceFamily = 2;
    int selectedModuleTile = 99;
    int openMode = 0;
    QString hardwareVariantText;
    QString fontName;
};
