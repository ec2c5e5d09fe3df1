// The main window: the home layout and its actions, the screen states with Home and Back, the tool bar
// per state, the busy overlay over the client area, the start-up loading of the descriptions, the
// hand-over of files from later starts, and closing. Lives on the main thread; Log may be called
// from any thread.
#pragma once

#include <array>
#include <functional>
#include <memory>

#include <QtCore/QPointer>
#include <QtCore/QStringList>
#include <QtWidgets/QMainWindow>

#include "logic/CWorkerCall.h"
#include "logic/TTimerThread.h"
#include "model/Device.h"
#include "session/CUsageCounters.h"
#include "ui/main/TScreenFrame.h"

class BleLink;
class QDialog;
class QFrame;
class QLabel;
class QLineEdit;
class QProgressBar;
class QStackedLayout;
class QStackedWidget;
class QTimer;
class QToolButton;
class TFExternalModules;
class TFadePanel;
class TDialogAbout;
class TFormLog;
namespace CConfigurationFileReader {
struct FileModule;
struct LoadedConfiguration;
}
class THomeBackground;

class TFormMain : public QMainWindow
{
    Q_OBJECT

public:
    /// What a file named on the command line or handed over names, by its extension.
    enum class HandedOverFile
    {
        None,
        Configuration, ///< ".orvc"
        Favorite,      ///< ".orvf"
    };
    Q_ENUM(HandedOverFile)

    static constexpr int kClientWidth = 1274;
    static constexpr int kClientHeight = 691;

    explicit TFormMain(QWidget* parent = nullptr);
    ~TFormMain() override;

    /// The program's version text (major.minor.release.build, the build two digits).
    static QString VersionText();

    // Log lines.
    /// A line of the log service: shown in the log window (folding repeats); dropped while the log
    /// window does not exist yet. Safe from any thread: other threads' lines are queued.
    void Log(const QString& text);
    /// A line of the main window's own handlers, as it stands (no date and time).
    void WriteLog(const QString& text);

    // Start-up and hand-over.
    /// The first command-line argument; opened once the descriptions are loaded.
    void SetCommandLineFile(const QString& path);
    /// Receiver of the single-instance hand-over (the path as 8-bit text).
    void HandOverReceived(const QByteArray& text);

    // Ending on the system's request (log-out, interrupt).
    /// Unwinds every event loop: what runs (a send) finishes and ends its session, open dialogs return
    /// unanswered, and the main event loop ends. Nothing when the window is closing already.
    void RequestEnd(int signalNumber);
    /// After the main event loop: a run ended by RequestEnd closes as the window's closing does, without
    /// its question; the closing's own questions return unanswered. Nothing after a closed window.
    void EndRun();
    /// The kind of an existing handed-over file by its extension (any letter case); None otherwise.
    static HandedOverFile ClassifyHandedOverPath(const QString& path);
    /// The kind of an existing command-line file: ".orvf" or ".orvc" anywhere in the path (exact case),
    /// the favourite first; None otherwise.
    static HandedOverFile ClassifyCommandLinePath(const QString& path);
    bool IsDescriptionsLoaded() const { return descriptionsLoaded; }
    /// The log window's reload request: loads the descriptions again on the loader's worker, only in
    /// the home layout with no screen open; otherwise a log line says why not.
    void ReloadDescriptions();
    /// The update check (also asked for by the preferences screen).
    void CheckForNewVersion(bool reportNoUpdate);
    /// Updates the loading percentage label (runs every 300 ms while loading).
    void TimerGetDescriptorMessagesTimer();

    // Screens and navigation.
    void ShowHomeLayout(bool home);
    void OpenScanScreen(bool sendMode);
    void ShowSelectDeviceScreen();
    void OpenRampSoakScreen();
    void CloseConfigurationScreen();
    /// Makes frame the configuration screen and shows it (state 4); the previous state becomes the
    /// old state unless that already was 4.
    void HostConfigurationScreen(TScreenFrame* frame);
    /// Shows the configuration screen of the current device built without a device (state 4): the
    /// description's after-read rule runs on the value cache, the model selection is released after
    /// the event that called this, and the caption stands above the screen.
    void ShowOfflineConfigurationScreen(const QString& caption);
    /// The caption above the model selection (the chosen model or variant).
    void SetSelectDeviceCaption(const QString& caption);
    /// Makes frame the monitoring screen and shows it (state 6, previous 1).
    void HostMonitoringScreen(TScreenFrame* frame);
    /// Closes the pop-up host that is open.
    void CloseAuxForm();
    int GetHardwareSet() const { return hardwareSet; }
    int ScreenState() const { return screenState; }
    int PreviousScreenState() const { return previousScreenState; }
    int ScanTarget() const { return scanTarget; }
    TScreenFrame* DeviceScanScreen() const { return deviceScanScreen; }
    TScreenFrame* SelectDeviceScreen() const { return selectDeviceScreen; }
    TScreenFrame* ConfigurationScreen() const { return configurationScreen; }
    TScreenFrame* RampSoakScreen() const { return rampSoakScreen; }
    TScreenFrame* MonitoringFrame() const { return monitoringFrame; }
    /// The frame shown in the frame panel; null in the home layout.
    QWidget* ShownFrame() const;
    /// The device the scan found in send mode receives the open configuration when it suits it;
    /// otherwise a message, and the scan stays in send mode.
    void CheckFoundDeviceForSend();
    /// Makes the configuration's description current again, keeping the cached values.
    void RestoreConfigurationDevice();
    /// The strip shows the configuration's caption again when its screen comes back from a scan.
    void RestoreConfigurationCaption();
    /// Copy of the device last opened from the scan screen or a file; Back restores it.
    void SetCurrentDeviceCopy(const Device& device) { currentDevice = device; }
    Device CurrentDeviceCopy() const { return currentDevice; }
    void SetChangeModelAvailable(bool available) { changeModelAvailable = available; }
    void SetRampSoakOpen(bool open) { rampSoakOpen = open; }
    /// The entry the model conversion chose (empty after Cancel).
    void SetConversionTarget(const QByteArray& target) { conversionTarget = target; }
    /// What a conversion did not carry over as it was, one line each: told once the converted
    /// configuration is on the screen.
    void SetConversionNotice(const QStringList& lines) { conversionNotice = lines; }
    /// One notice of a header and at most eight of the lines (then how many more); every line goes to
    /// the log.
    void ShowValuesNotice(const QString& header, const QStringList& lines);
    void SetNewerFirmwareAvailable(bool available) { newerFirmwareAvailable = available; }
    bool IsRampSoakOpen() const { return rampSoakOpen; }

    // Opening a device or configuration.
    /// Reads the current device (unless offline) into the value cache, checks its password, and shows
    /// its configuration screen; on a failure the previous screen comes back with the message.
    void ShowConfigurationScreen(bool applyAfterReadRule, bool offline, uint8_t mode,
                                 const QString& descriptionName);
    /// The device password check of opening a device; the new access flag.
    bool CheckDevicePassword(Device device);
    /// Asks for the device password until it is typed right (true) or the user cancels (false).
    /// acceptStored: the stored password, when it is the device's, passes without asking.
    bool AskDevicePassword(const QString& devicePassword, bool acceptStored = true);
    bool IsPasswordRuleCountry() const;
    bool IsPasswordAccepted() const { return passwordAccepted; }
    void SetPasswordAccepted(bool accepted) { passwordAccepted = accepted; }
    /// The hardware-variant text of the device (read from it); sets the hardware set.
    QString ReadHardwareVariant();
    QStringList GetVariantScreens() const;
    /// Whether the convert-model action stays offered for the open device.
    bool IsModelChangeAvailable();
    bool IsNewerFirmwareAvailable() const { return newerFirmwareAvailable; }
    // Expansion modules of the current rack device.
    int LoadCompatibleModules(const Device& device);
    int InsertModule(uint32_t identifier, uint32_t version, int slotNumber);
    int CreateModuleRegisters(const Device& device);
    /// 0 every slot handled, 1 a slot not read, 2 a module not in the module map, 3 a module's default
    /// value not a number. Read on the device thread.
    int ReadExternalModules(const Device& device);
    /// Runs a call that talks to the device on the window's device thread, the window answering
    /// meanwhile (its input held off); returns once the call has returned.
    void RunDeviceCall(const std::function<void()>& call);

    // Opening files.
    /// Opens a configuration file in the configuration screen; false (after the message) when it is
    /// refused, with nothing changed.
    bool LoadConfigurationFile(const QString& path);
    /// Imports an exported favourite into its model's favourites and shows it; the outcome is shown.
    /// False when it is refused, with nothing changed.
    bool LoadFavoriteFile(const QString& path);
    /// Shows the maker link of the home layout again.
    void ShowMakerLink();

    // Home actions and navigation.
    void btnReadDeviceClick();
    void btnCreateConfigurationClick();
    void btnOpenConfigurationClick();
    void btnDiagnosticClick();
    void btnHomeClick();
    void btnBackClick();

    // Tool bar.
    void UpdateToolBar();
    void HideToolBarButtons();
    /// Shows or hides a holder panel of the tool bar by name (the configuration screen switches Edit
    /// modules, Export favourite and RAS for its pages).
    void SetToolBarPanelVisible(const QString& panelName, bool visible);
    /// The holder panels of the tool bar now shown, left group first, in order.
    QStringList VisibleToolBarPanels() const;
    void btnSelectNewDeviceClick();
    void btnRestartScanClick();
    void lbClearFilterClick();
    void btnSendDeviceClick();
    void btnSaveFileClick();
    void btnSendBatchClick();
    void btnFirmwareUpdateClick();
    void btnChangeModelClick();
    void btnExportFavoriteClick();
    void btnConfigReportClick();
    void btnEditModulesClick();
    void EditModules();
    void btnRASClick();
    void btnApplyRASClick();
    void btnResetRASClick();
    void btnRASModelClick();
    void btnOptionsClick();
    void btnLogClick();
    void btnStatusClick();
    void btnManualClick();
    void btnSendKarvoClick();
    void lnkKarvoLinkClick();

    // Actions without a visible control.
    void ActFirmwareUpdateExecute();
    void ActShowLogExecute();
    void ActDisableTelemetryExecute();
    void actShowSpecialBuild();

    // Usage counters.
    /// Adds 1 to a usage entry (1 to 22); the scan screen counts the devices it opens.
    void CountUsage(int entry);
    const CUsageCounters::Counters& UsageCounters() const { return usageCounters; }
    /// Queues the record of this run (entries 20 and 21 counted now).
    void QueueSessionUsage();
    void QueueProgramUsage();
    /// Queues a device record: the configuration screen calls it after writing to a device.
    void QueueDeviceUsage(int16_t deviceTypeCode,
                          const std::array<int64_t, CUsageCounters::kRecordNumbers>& counters);

    // Overlay, captions and hover feedback.
    /// Freezes the client area behind the overlay caption (overlayText); dialogs stay usable.
    void ShowBusyOverlay(bool on);
    bool IsBusyOverlayShown() const;
    void SetOverlayText(const QString& text) { overlayText = text; }
    QProgressBar* ProgressBar() const { return prbProgresso; }
    /// Enables or disables the tool bar (pnlButtons) itself; returns whether it was enabled before,
    /// so that a handler that disabled it puts back what it found.
    bool SetToolBarEnabled(bool enabled);
    void TranslateCaptions();
    /// The hover feedback of a button of the window (its picture and colours).
    void ButtonMouseEnter(QWidget* button);
    void ButtonMouseLeave(QWidget* button);

    // Bluetooth LE.
    /// Switches the window's Bluetooth LE component on or off, creating it on first use; false when
    /// it could not be created.
    bool SetBluetoothEnabled(bool enabled);
    /// The component while it is switched on; else null.
    std::shared_ptr<BleLink> BluetoothLE() const;
    /// Replaces the component (the program's own is the system's Bluetooth LE).
    void SetBluetoothComponent(std::shared_ptr<BleLink> component);

    /// Shows the log window.
    void ShowLog();
    /// The log window, once the main window has been shown; else null.
    TFormLog* FormLog() const { return logForm; }
    /// The expansion-modules window with the current rack, once the main window has been shown.
    TFExternalModules* FormExternalModules() const { return externalModules; }
    /// The about dialog, once the main window has been shown.
    TDialogAbout* AboutDialog() const { return aboutDialog; }
    /// The lines of the last new-version notice.
    QStringList WhatsNewLines() const { return whatsNewLines; }

signals:
    /// A configuration or favourite file to open (the screens that open them connect here).
    void OpenFileRequested(const QString& path, TFormMain::HandedOverFile kind);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct ToolButton
    {
        QFrame* panel = nullptr;
        QToolButton* button = nullptr;
    };

    /// Opens a manual or web link; a link that cannot be opened is explained in a dialog.
    void OpenLink(const QString& link);

    // Building the window.
    void BuildHomeLayout(QWidget* page);
    void BuildScreenLayout(QWidget* page);
    void BuildOverlay(QWidget* client);
    void ResetButtonPictures();
    /// The home picture behind the client area, or none.
    void ShowHomePicture(bool shown);
    QToolButton* AddHomeButton(const QString& name);
    ToolButton AddToolButton(const QString& panelName, const QString& buttonName);
    void ConnectHandlers();
    void CreateHiddenActions();

    // Start-up, loading and closing.
    void FormShow();
    void TimerUpdateTimer();
    void StartDescriptionLoader();
    void LoadDescriptions(TTimerThread& worker);
    /// End of the loader: runs on the main thread.
    void DescriptionsLoaded();
    void OpenHandedOverFile(const QString& path);
    void StartUsageUpload();
    void TimerDescriptorTimer();
    /// Opens the file; false when it was refused.
    bool OpenFile(const QString& path, HandedOverFile kind);
    /// A listener of OpenFileRequested opens files in the window's place.
    bool FilesOpenedElsewhere() const;
    bool FormCloseQuery();
    void FormClose();

    // Opening files.
    void ShowFileMessage(int textNumber);
    /// Whether the file would open, checked before anything is touched; a refused file is logged and
    /// its message shown, as opening it would.
    bool AcceptsFile(const QString& path, HandedOverFile kind);
    void ReportRefusedConfiguration(const QString& path, int result);
    /// Shows the message of a favourite that was not imported; true when it was.
    bool ReportFavoriteResult(int result);
    void OpenFileConfigurationScreen();
    /// Places the file's modules in an empty rack; the modules that could not be placed.
    std::vector<CConfigurationFileReader::FileModule>
    PlaceFileModules(const CConfigurationFileReader::LoadedConfiguration& loaded);
    void AddFileModuleRegisters(const Device& device);

    // Navigation helpers.
    bool AskRampSoakLeave();
    void StopScanWorkers();
    void HostFrame(TScreenFrame* frame);
    void DetachFrame(QPointer<TScreenFrame>& frame);
    /// Takes the frame out of the frame panel and frees it (now: at once, else after the current event).
    void FreeFrame(QPointer<TScreenFrame>& frame, bool now = false);
    void ShowReturnedScreen(int state);
    void ShowToolBarPanel(const QString& panelName, bool visible);
    /// Opens the pop-up host, lets fill put a frame into it and shows it modally (not when empty).
    void RunAuxHost(const std::function<void()>& fill);
    /// Fits the tool bar's buttons into the window's width (wrapping, then smaller, then pictures only).
    void FitToolBar();

    // Dialogs.
    /// The generic dialog: modal; 1 positive, 2 negative or closed.
    int ShowGenericDialog(bool hidePositive, int buttonMode, int editMode, const QString& caption,
                          const QString& message, const QString& editLabel);
    /// A yes/no question by text numbers; true on the positive answer.
    bool AskConfirmation(int captionText, int messageText, int editMode = 0);
    bool AskConfirmationText(const QString& caption, const QString& message);
    void ShowWaitDialog();
    void PressWaitDialog();
    void ShowFeedbackNotice();
    /// A notice that does not stop the window (files that cannot be opened, actions to come).
    void ShowNotice(const QString& caption, const QString& message);
    void ShowNotAvailable(int whatText);
    /// The read-failure message: the headline text (197 when the device did not answer) with what
    /// failed below it.
    void ShowReadFailure(const QString& details, int headline);
    /// Back to the screen the failed opening started from, overlay off.
    void ReturnFromFailedOpening();

    // Controls.
    QStackedWidget* pnlMain = nullptr;
    QWidget* pnlHome = nullptr;
    QWidget* pnlScreens = nullptr;
    THomeBackground* imgBackground = nullptr;
    QLabel* imgLogo = nullptr;
    QLabel* lbVersion = nullptr;
    QLabel* lnkKarvo = nullptr;
    QLabel* lblDescriptors = nullptr;
    QFrame* pnlIniButtons = nullptr;
    QToolButton* btnOptions = nullptr;
    QToolButton* btnReadDevice = nullptr;
    QToolButton* btnCreateConfiguration = nullptr;
    QToolButton* btnDiagnostic = nullptr;
    QToolButton* btnOpenConfiguration = nullptr;
    QFrame* pnlTop = nullptr;
    QLabel* pnlLogo = nullptr;
    QFrame* pnlDeviceInformation = nullptr;
    QLabel* lbSelectDevice = nullptr;
    QFrame* pnlSearch = nullptr;
    QLineEdit* edtSearch = nullptr;
    QLabel* lbClearFilter = nullptr;
    QWidget* pnlFrame = nullptr;
    QStackedLayout* frameStack = nullptr;
    QFrame* pnlButtons = nullptr;
    std::vector<ToolButton> m_toolButtons;
    QToolButton* btnHome = nullptr;
    QToolButton* btnBack = nullptr;
    QToolButton* btnManual = nullptr;
    QToolButton* btnSendKarvo = nullptr;
    QToolButton* btnFirmwareUpdate = nullptr;
    QToolButton* btnExportFavorite = nullptr;
    QToolButton* btnSendBatch = nullptr;
    QToolButton* btnChangeModel = nullptr;
    QToolButton* btnConfigReport = nullptr;
    QToolButton* btnSendDevice = nullptr;
    QToolButton* btnEditModules = nullptr;
    QToolButton* btnSaveFile = nullptr;
    QToolButton* btnRAS = nullptr;
    QToolButton* btnRASModel = nullptr;
    QToolButton* btnResetRAS = nullptr;
    QToolButton* btnSelectNewDevice = nullptr;
    QToolButton* btnLog = nullptr;
    QToolButton* btnApplyRAS = nullptr;
    QToolButton* btnRestartScan = nullptr;
    QToolButton* btnStatus = nullptr;
    TFadePanel* pnlFade = nullptr;
    QProgressBar* prbProgresso = nullptr;
    QTimer* TimerUpdate = nullptr;
    QTimer* TimerGetDescriptorMessages = nullptr;
    QTimer* TimerDescriptor = nullptr;

    // Bluetooth LE component.
    std::shared_ptr<BleLink> bluetoothLE;
    bool bluetoothEnabled = false;

    // Windows.
    TFormLog* logForm = nullptr;
    TDialogAbout* aboutDialog = nullptr; // created hidden at the first showing, kept for the run
    TFExternalModules* externalModules = nullptr;
    QPointer<QDialog> waitDialog;

    // Screens.
    QPointer<TScreenFrame> deviceScanScreen;
    QPointer<TScreenFrame> selectDeviceScreen;
    QPointer<TScreenFrame> configurationScreen;
    QPointer<TScreenFrame> rampSoakScreen;
    QPointer<TScreenFrame> monitoringFrame;

    // State.
    bool descriptionsLoaded = false;
    std::unique_ptr<TTimerThread> descriptorThread;
    std::unique_ptr<TTimerThread> usageThread;
    // Opening a device talks to it here, the window answering meanwhile; one thread for all of it, so
    // that one TCP connection serves the variant, the read and the password.
    CWorkerCall deviceWorker;
    QString favoritesFolder;
    bool telemetryDisabled = false;
    CUsageCounters::Counters usageCounters{};
    QString overlayText;
    // The strip's caption of the configuration screen, kept while the scan of a send shows its own.
    QString m_configurationCaption;
    bool rampSoakOpen = false;
    bool passwordAccepted = true;
    bool changeModelAvailable = false;
    // Whether the open device can be converted at all (IsModelChangeAvailable when it was opened): the
    // convert-model button needs this as well as the hardware-variant rule in changeModelAvailable.
    bool modelChangeOffered = true;
    bool newerFirmwareAvailable = false;
    int screenState = 0;
    int previousScreenState = 0;
    int scanTarget = 0;
    /// Where Home or Back was going when the leave question's Send sent an offline configuration to the
    /// scan: reached once the found device took the values (Back goes to leaveBackState).
    enum class TLeaveGoal
    {
        None,
        Home,
        Back,
    };
    TLeaveGoal leaveGoal = TLeaveGoal::None;
    int leaveBackState = 0;
    /// Remembers where the user was going when the leave check just sent the configuration to the scan.
    void KeepLeaveGoal(TLeaveGoal goal, int backState);
    int hardwareSet = 0;
    int lastWidth = 0;
    Device currentDevice;
    QByteArray conversionTarget;
    QStringList conversionNotice;
    QStringList whatsNewLines;
    QString m_commandLineFile;
    QStringList m_pendingHandOvers; // handed over before the descriptions were loaded
    QStringList m_startMessages;    // reported once the log window exists
    bool m_shown = false;
    bool m_closing = false;
    bool m_endingUnattended = false; // the closing of EndRun: no dialog waits for an answer
};

/// The application's main form, set while it exists (other units reach the main window through it).
extern TFormMain* FormMain;
