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

#include "logic/CWorkerCall.h"
#include "logic/TTimerThread.h"
#include "logic/TTimerThreadOwner.h"
#include "model/InterfaceStructure.h"
#include "session/CBatchSend.h"
#include "session/CLeaveDecision.h"
#include "session/CModuleMap.h"
#include "session/CModuleSessions.h"
#include "session/CParameterSummary.h"
#include "ui/editor/CConfigReport.h"
#include "ui/editor/CRegisterPresence.h"
#include "ui/editor/CTabStructure.h"
#include "ui/main/TScreenFrame.h"
#include "ui/pages/TConfigurationPagesHost.h"
#include "ui/pages/TPopupEditorOwner.h"

class QDateTime;
class QFrame;
class QLabel;
class QStackedWidget;
class QTabBar;
class QTextDocument;
class QTimer;
class QToolButton;
class CSlot;
class CSlots;
class TFExternalModules;
class TFormMain;
class TFrameBasicConfiguration;
class TFrameChangeModel;
class TFrameCyclesConfiguration;
class TFrameFavoriteConfiguration;
class TFrameListConfiguration;
class TFrameResourcesConfiguration;
class TFrameScreenPager;

class TFrameConfigurationScreen : public TScreenFrame,
                                  public TTimerThreadOwner,
                                  public TConfigurationPagesHost,
                                  public TPopupEditorOwner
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
    bool ShowChangeModel() override;
    /// After ShowChangeModel: offers only the newest loaded firmware of the product, chosen; false
    /// when there is no conversion frame or no newer description.
    bool ShowNewestFirmware() override;
    /// The batch set-up frame into the pop-up host; its Apply runs SendToDevices.
    bool ShowBatchConfiguration() override;
    /// Writes the configuration into one device after another on the current connection until an end
    /// of the batch; returns that end.
    CBatchSend::End SendToDevices(int mode, bool validatePassword, const QString& password,
                                  const QList<uint8_t>& addresses);
    bool IsBatchShown() const { return batchShown; }
    CBatchSend::End LastBatchEnd() const { return lastBatchEnd; }
    void ResizePages() override;
    bool IsOffline() const override { return offline; }
    /// Tool-bar buttons and page tabs take no focus, so a typed value is not left before they act: each
    /// action that reads the values calls this first.
    bool CommitPendingEdit() override;
    void FrameExit() override;
    bool GetExitCancelled() const override { return exitCancelled; }
    void SetExitCancelled(bool cancelled) override { exitCancelled = cancelled; }
    int CurrentConfigPage() const override { return activeConfigPage; }
    void ResourcesConfigurationShow() override;
    void CyclesConfigurationShow() override;
    /// Sending comes with editing: until then it says so.
    void SendToDevice() override;
    void SaveConfiguration(bool automatic, bool toApplicationData) override;
    void KeepFileValues(std::vector<CConfigurationFileWriter::FileValue> values) override
    {
        fileValuesKept = std::move(values);
    }
    bool IsLeaveCheckArmed() const override { return leaveCheckArmed; }
    void SetLeaveCheckArmed(bool armed) override { leaveCheckArmed = armed; }

    // Saving, the usage record and leaving.
    /// Writes the registers' values: automatic to the work folder without a word, else to a file the
    /// user chooses, confirmed by a message. True when the file was written.
    bool WriteConfigurationFile(const SharedList<RegisterIdentification>& registers, bool automatic);
    /// The usage record of the device (slot 0) or of the module in slot; keep: into usageCounters, else
    /// queued at once.
    void SummarizeParameters(int16_t typeCode, bool keep, int slot, const InterfaceStructure& structure);
    /// The configuration holds edits not yet saved or sent: marked so (a conversion, the basic page), or
    /// a value of the cache differs from the value read and from the value saved.
    bool GetValuesChanged() const override;
    void SetValuesChanged(bool changed) { valuesChanged = changed; }
    bool GetWrittenToDevice() const { return writtenToDevice; }
    void SetWrittenToDevice(bool written) { writtenToDevice = written; }
    const CParameterSummary::Record& UsageCounters() const { return usageCounters; }

    // The basic page.
    void BuildBasicPage() override;
    void BasicConfigurationShow();
    /// A row's value: stored when within the register's limits, else refused with a message (false).
    bool SetBasicValue(const std::shared_ptr<RegisterIdentification>& row, int64_t value);
    /// A text-mode row's text, split into the registers it is composed of; false when refused.
    bool SetBasicText(const std::shared_ptr<RegisterIdentification>& row, const QString& text);
    TFrameBasicConfiguration* BasicPage() const { return basicPage; }
    bool IsBasicPageBuilt() const { return basicBuilt; }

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
    /// A message in a modal dialog over owner (the screen when null), also logged.
    void ShowMessage(const QString& text, const QString& mnemonic, QWidget* owner = nullptr);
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

    // Pop-up editors of the list pages (their own part of the class).
    void UpdateProgram(int programIndex, const QString& name, const QList<Step_Info>& steps) override;
    void UpdateMqttChannel(int channelIndex, const MQTT_Channel& channel) override;
    void CloseAuxForm() override;
    void HideAuxForm();
    void ShowProgramEditor(int programIndex, const QString& name, const QList<Step_Info>& steps) override;
    void ShowNewProgramEditor(int programIndex) override;
    void ShowMqttChannelEditor(int channelIndex, const MQTT_Channel& channel) override;
    void ShowNewMqttChannelEditor(int channelIndex, const CustomProperties& properties) override;
    QStringList ProgramNames() const override { return programNames; }
    void SetProgramName(int programIndex, const QString& name) override;
    void btnAddProgramClick();
    void btnAddChannelClick();
    void btnDeleteAllChannelsClick();
    /// The list page's editors open through this screen; its tools reach the main window and the pages.
    void ConnectListPageTools(TFrameListConfiguration& listPage);
    /// A module tile's slot: the Cycles page and its module page of that slot (the first page without one).
    void ShowModuleSlotPage(int slot);
    /// The rack's module tiles on the page's tools column (rack devices only).
    void ShowModuleTilesOf(TFrameListConfiguration* page);
    // Favourites and the configuration report.
    void FillFavoriteRegisterList(const SharedList<RegisterIdentification>& registers, bool editable);
    void LoadFavorites() override;
    void ReloadFavorites(bool keepPositions) override;
    void ShowFirstPage(bool hasFavorites) override;
    void FavoriteConfigurationShow();
    void tabFavoriteShow(int index);
    void ExportFavorite() override;
    void SelectLastFavorite() override;
    void ApplyFavoriteValues(const QStringList& values, const QStringList& keys) override;
    bool btnReportConfigClick() override;
    /// The report's rows and title texts for the current device and rack (rows kept in reportRows),
    /// stamped now or at the given moment.
    std::unique_ptr<CConfigReport::CReportDocument> BuildConfigReport();
    std::unique_ptr<CConfigReport::CReportDocument> BuildConfigReport(const QDateTime& when);
    /// The PDF file the user chooses for the report, starting in the work folder; empty when cancelled.
    QString AskReportPdfPath(QWidget* owner);
    /// Writes the report to the PDF file, whole or not at all; a failure is told over owner.
    void SaveReportPdf(const CConfigReport::CReportDocument& document, const QString& path,
                       const QPageRanges& pages, QWidget* owner);
    /// The main window's rack and its module descriptions; null without the modules window.
    const CSlots* RackSlots() const;
    const TModuleMap* ModuleDescriptions() const;
    TFrameFavoriteConfiguration* FavoritesPage() const { return favoritesPage; }
    std::vector<Config_Report_Data> reportRows;
    // Sending, and the pages' editing.
    /// Whether the modules fitted in the device may receive the configuration.
    enum class ModuleCheck
    {
        Fit,
        Differ,
        NotRead, // the device gave no module identity
    };
    ModuleCheck CheckExpansionModules();
    bool CheckDevicePassword();
    void SetApplying(bool applying) override { idle = !applying; }
    void ShowPageMessage(const QString& text, const QString& mnemonic) override;
    void ClearConfirmedMarks() override;
    void SetPageBusy(bool busy, const QString& text) override { SetBusy(busy, text); }
    void ShowResultCode(int code) override { (void)ShowResultMessage(static_cast<unsigned>(code)); }
    void UpdateTabs() override { UpdateTabVisibility(false); }
    bool PassPasswordGate() override;
    QString AcceptedPassword() const override { return acceptedPassword; }
    /// The module sessions and the device's session around a send; 0 when they are open.
    int OpenModuleSessions() override;
    int CloseModuleSessions() override;
    int CloseModuleSessionsAfterAddress(int busAddress) override;
    int WriteModuleBlocks(bool offline) override;
    QString KeepProgramNames(bool offline) override;
    bool HasModuleBlockChanges(bool offline) const override;
    /// The registers of the blocks the fitted modules write.
    QStringList ModuleBlockRegisters() const override;
    void EditModules() override;
    void ShowRampSoakEditor() override;
    void MarkValuesChanged() override { valuesChanged = true; }
    void MarkWrittenToDevice() override;
    void ReturnAfterSend() override;
    void RunCommunication(const std::function<void()>& call) override { communicationWorker.Run(call); }
    bool IsIdle() const { return idle; }
    // Expansion modules: their pages, their registers after a module edit, their write sessions and
    // the protected pages.
    void RebuildTabs() override;
    void AddModuleScreens(std::vector<Tab_Config>& tabRecords,
                          const QList<std::shared_ptr<InterfaceScreen>>& afterModules);
    int CompareSlots(std::vector<bool>& changed, const CSlots& oldRack, const CSlots& newRack);
    void RemoveSlotRegisters(int slotNumber, const CSlots& oldRack);
    void AddSlotRegisters(int slotNumber, const CSlot& slot);
    bool CheckProtectedPage(TFrameListConfiguration* page) override;
    bool ProtectedPagesLocked() const { return protectedPagesLocked; }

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
    /// Shows the editor frame in a new pop-up window, modally; returns when the window closes.
    void RunPopupEditor(QWidget* frame);
    void RunProgramEditor(int programIndex, const QString& name, const QList<Step_Info>& steps,
                          bool existing);
    void BuildFavoritesPage(const InterfaceStructure& interfaceStructure);
    /// What entering the Favorites page does on a rack device.
    void EnterFavoritesPage();
    void StartBasicPage(std::shared_ptr<InterfaceScreen> basicScreen);
    void BuildBasicRows();
    void ReleaseBasicRows();
    void RefreshBasicRows();
    CLeaveDecision::TAnswer AskSaveOrSend();
    void QueueUsageRecords();
    void RemoveModuleAdditions();
    QString AskConfigurationPath();
    /// The modules plugged in the main window's rack with their descriptions.
    QList<CRegisterPresence::TPluggedModule> PluggedModules() const;
    void CreateListPages(TFrameScreenPager& pager, const QList<std::shared_ptr<InterfaceScreen>>& screens,
                         const QString& prefix, const InterfaceStructure& interfaceStructure,
                         int& programsPage);
    /// The page's custom information (names and values of its screen's custom registers) and the link
    /// built from them, as the cache holds them now.
    void ShowCustomInfo(TFrameListConfiguration& page);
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
    QPointer<TFrameChangeModel> changeModelFrame;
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
    std::unique_ptr<TTimerThread> basicWorker;
    /// Where the device operations of sends, batches and session ends run (the window keeps answering).
    CWorkerCall communicationWorker;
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
    TFrameFavoriteConfiguration* favoritesPage = nullptr;
    bool fillingFavoriteList = false;
    TFrameBasicConfiguration* basicPage = nullptr;
    QList<QWidget*> basicRowPanels;
    QList<QWidget*> basicRowFrames;
    QStringList basicRowRegisters;
    bool basicBuilding = false;
    bool basicShowing = false;
    bool basicBuilt = false;
    bool valuesChanged = false;
    /// The values as the last file written or the last successful send took them: an edit kept there is
    /// no longer one to lose (a block write leaves the values read as they were).
    CLeaveDecision::TKeptValues keptValues;
    std::vector<CConfigurationFileWriter::FileValue> fileValuesKept;
    /// The cache as the screen opened, the base of the edits of registers never read (an offline
    /// configuration's defaults).
    CLeaveDecision::TKeptValues openedValues;
    bool writtenToDevice = false;
    bool leaveCheckArmed = true;
    CParameterSummary::Record usageCounters{};
    int activeConfigPage = -1;
    int tickCount = 0;
    bool changingPage = false;
    bool favoritesShown = false;
    bool exitCancelled = false;
    bool pageEventsEnabled = false;
    bool idle = true;
    QString acceptedPassword;
    bool hasRack = false;
    int deviceFamily = 2;
    int selectedModuleTile = 99;
    int openMode = 0;
    QString hardwareVariantText;
    QString fontName;
    bool protectedPagesLocked = true;
    QList<std::shared_ptr<InterfaceScreen>> afterModulesScreens;
    TFExternalModules* ModulesWindow() const;
    CModuleSessions::TSessionContext SessionContext();
    /// The dialogs and device operations of a batch send.
    class BatchSide;
    bool batchShown = false;
    CBatchSend::End lastBatchEnd = CBatchSend::End::None;
    void RebuildModulePages();
};
