// The screens the main window hosts in its frame panel (scan, model selection, configuration,
// ramp/soak editor, monitoring): the calls the main window makes on them, each doing nothing until a
// screen overrides it, and the factories that build each screen. A screen whose own class is not
// registered shows as an empty frame of its name. Main thread only.
#pragma once

#include <functional>
#include <vector>

#include <QtCore/QStringList>
#include <QtWidgets/QWidget>

#include "session/CConfigurationFileWriter.h"

class TFormMain;

class TScreenFrame : public QWidget
{
    Q_OBJECT

public:
    /// An empty frame; frameName is the class name of the screen it stands for.
    explicit TScreenFrame(const QString& frameName, QWidget* parent = nullptr);

    // Device scan (state 1).
    virtual void SetSendMode(bool sendMode) { (void)sendMode; }
    virtual void btnRestartClick() {}
    /// Stops every scan worker and returns when none runs.
    virtual void StopScan() {}
    virtual void ResizeScrollBoxes() {}
    virtual void LoadGroups() {}
    virtual bool StartUsbScan() { return true; }
    /// Lets the scan screen rebuild its tiles on resize (set once it is shown).
    virtual void SetRelayoutReady(bool ready) { (void)ready; }
    virtual void RelayoutTiles() {}
    /// The search box of the main window changed (scan and model selection).
    virtual void edtSearchChange(const QString& text) { (void)text; }

    // Model selection (state 2).
    virtual void BuildTiles() {}
    virtual void btnProceedClick() {}
    /// The title the main window shows above the screen when it returns to it.
    virtual QString TitleText() const { return {}; }

    // Configuration (state 4).
    /// Builds the screen for the current device (the value cache already filled); runs before the
    /// screen has a parent.
    virtual void LoadDevice() {}
    /// Set by the main window after LoadDevice: the page show handlers act only once it is true.
    virtual void SetPageEventsEnabled(bool enabled) { (void)enabled; }
    virtual void SetHardwareVariantText(const QString& text) { (void)text; }
    virtual void SetOpenMode(int openMode) { (void)openMode; }
    /// Sizes the pages to the screen; after it is placed and when its size changes.
    virtual void ResizePages() {}
    /// Applies the value typed into the focused field and not left yet, as leaving the field does; false
    /// when it was refused (its message shown): the action that asked does not go on.
    virtual bool CommitPendingEdit() { return true; }
    /// The leave check: may ask to save or send; sets the cancel flag when the user stays.
    virtual void FrameExit() {}
    virtual bool GetExitCancelled() const { return false; }
    virtual void SetExitCancelled(bool cancelled) { (void)cancelled; }
    /// The leave check is disarmed while a list page sends.
    virtual bool IsLeaveCheckArmed() const { return true; }
    virtual void SetLeaveCheckArmed(bool armed) { (void)armed; }
    /// True when the configuration was not read from a device.
    virtual bool IsOffline() const { return true; }
    /// The configuration holds values saved and sent nowhere yet: leaving asks what to do with them.
    virtual void MarkValuesChanged() {}
    /// Edits saved and sent nowhere yet are held (what the leave check asks about).
    virtual bool GetValuesChanged() const { return false; }
    virtual int GetFirmwareUpdateAllowed() const { return 0; }
    virtual void SendToDevice() {}
    virtual void SaveConfiguration(bool automatic, bool toApplicationData)
    {
        (void)automatic;
        (void)toApplicationData;
    }
    /// Values of the opened file the description could not take: every save of this screen writes them
    /// back.
    virtual void KeepFileValues(std::vector<CConfigurationFileWriter::FileValue> values) { (void)values; }
    /// The batch frame into the pop-up host; false when this screen has no batch sending (yet).
    virtual bool ShowBatchConfiguration() { return false; }
    virtual void ShowFirmwareUpdate() {}
    /// The model-conversion frame into the pop-up host; false when this screen has no conversion (yet).
    virtual bool ShowChangeModel() { return false; }
    /// The conversion frame just placed offers only the newest loaded firmware of the product.
    virtual bool ShowNewestFirmware() { return false; }
    virtual void ExportFavorite() {}
    /// The first page shown after opening: Favorites when there are favourites (and the screen is not
    /// offline), else the view mode's default.
    virtual void ShowFirstPage(bool hasFavorites) { (void)hasFavorites; }
    virtual void LoadFavorites() {}
    virtual void ReloadFavorites(bool keepPositions) { (void)keepPositions; }
    /// Shows the favourites page with its last favourite.
    virtual void SelectLastFavorite() {}
    /// Hands the value texts of the active favourite's registers to its tab, each with its register key.
    virtual void ApplyFavoriteValues(const QStringList& values, const QStringList& keys)
    {
        (void)values;
        (void)keys;
    }
    /// The configuration report; false when this screen has no report (yet).
    virtual bool btnReportConfigClick() { return false; }
    virtual void RebuildTabs() {}
    /// The page the configuration pager shows (1 Resources, 2 Cycles, 3 Favorites).
    virtual int CurrentConfigPage() const { return 0; }
    virtual void ResourcesConfigurationShow() {}
    virtual void CyclesConfigurationShow() {}
    /// Holds back (or releases) the automatic sending of the current list page.
    virtual void HoldBackListPage(bool holdBack) { (void)holdBack; }
    virtual void ClearCurrentListPage() {}

    // Ramp/soak editor (state 5).
    /// False after an edit not yet applied.
    virtual bool IsApplied() const { return true; }
    virtual void LoadRAS(bool offline) { (void)offline; }
    virtual void ArrangeChartPanels() {}
    /// False after reporting a value out of range.
    virtual bool ApplyPrograms() { return true; }
    virtual void ResetProgram() {}
    virtual void LoadExampleProgram() {}

    // Monitoring (state 6).
    virtual void StopMonitoring(bool showMessage) { (void)showMessage; }
    virtual void SetStopFlag() {}
};

namespace TScreenFrames {
/// Builds the screen of a state for the main window (its parent is set by the caller).
using Factory = std::function<TScreenFrame*(TFormMain& owner)>;

/// Registers the screen of a state (1 scan, 2 model selection, 4 configuration, 5 ramp/soak,
/// 6 monitoring); an empty factory restores the empty frame.
void SetFactory(int state, Factory factory);
/// A new screen for the state: the registered one, else the empty frame of that screen's name.
TScreenFrame* Create(int state, TFormMain& owner);
/// Builds the configuration screen: the screen identifiers of the device's hardware variant (empty:
/// every screen) and whether the configuration did not come from a device just read.
using ConfigurationFactory =
    std::function<TScreenFrame*(TFormMain& owner, const QStringList& variantScreens, bool offline)>;
/// Registers the configuration screen's factory (the program registers the real screen at start);
/// an empty factory restores the empty frame.
void SetConfigurationFactory(ConfigurationFactory factory);
/// A new configuration screen: the registered one, else the empty frame of its name. The caller
/// calls LoadDevice on it, then hosts it.
TScreenFrame* CreateConfigurationScreen(TFormMain& owner, const QStringList& variantScreens, bool offline);

/// The class name of the screen of a state ("TFrameDeviceScanScreen"…); empty for 0 and 3.
QString FrameName(int state);
} // namespace TScreenFrames
