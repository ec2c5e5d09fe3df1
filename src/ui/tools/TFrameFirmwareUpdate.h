// The firmware-update screen: lists the firmware files that fit a device (a folder, the modules of a
// rack device, or the update server's online list), and drives one update through the firmware-update
// library. Mode 1 updates the device of the open configuration; mode 0 (stand-alone) lets the user pick
// a port or a USB bootloader device. The fast production mode updates one device of a series after the
// other. The library runs on a worker thread of its own; while a run lasts, every control that could
// start another run or close the screen is disabled and a close is refused. Main thread.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QUrl>
#include <QtWidgets/QWidget>

#include "firmware/BremitDll.h"
#include "model/Device.h"
#include "services/UpdateDownload.h"
#include "session/BremitLibrary.h"
#include "session/CFirmwareSources.h"
#include "session/CModuleMap.h"
#include "session/CSlots.h"

class CFirmwareWorker;
struct TInfoIndentification;
class TFExternalModules;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class QTemporaryDir;
class QTimer;
class QToolButton;

class TFrameFirmwareUpdate : public QWidget
{
    Q_OBJECT

public:
    // Texts of the screen's own failures.
    static constexpr int kTextUnknownPort = 1934;
    static constexpr int kTextNoDescription = 1935;
    static constexpr int kTextServerRefused = 1936;
    static constexpr int kTextVersionNotListed = 1937;
    static constexpr int kTextDownloadFailed = 1938;
    static constexpr int kTextOnlineNote = 1939;
    static constexpr int kTextNoServer = 1940;
    static constexpr int kTextArchiveRefused = 3680;
    static constexpr int kTextListUnreadable = 3681;
    static constexpr int kTextDownloadNotStored = 3694;
    static constexpr int kTextDownloadCancelled = 2277;
    /// The model the fast production mode updates.
    static constexpr char kFastModeModel[] = "Q540";
    /// Devices of this product code are looked up by the low 16 bits of the hardware type register.
    static constexpr int kProductCodeByHardwareType = 1200;
    static constexpr char kHardwareTypeRegister[] = "HR_HTYP";

    /// `modules` is the program's expansion-modules window: its rack and module descriptions are taken
    /// at construction (mode 1, a device with a rack). Without it the rack is empty.
    TFrameFirmwareUpdate(QWidget* owner, int mode, const TFExternalModules* modules = nullptr);
    ~TFrameFirmwareUpdate() override;

    void SetOwnerScreen(QWidget* ownerScreen) { m_ownerScreen = ownerScreen; }
    /// Stand-alone: shows the port label, the port box and the refresh button.
    void ShowPortControls();

    /// Where the libraries are looked for: beside the program unless a test says otherwise.
    static void SetLibraryFolder(const QString& folder);
    static QString LibraryFolder();
    /// The update server (base address ending with "/"); by default the program's update setting.
    void SetUpdateServer(const QString& server) { m_updateServer = server; }
    /// The intervals of the fast production loop and of its check (1000 and 100 ms in the program);
    /// for screens built afterwards. Tests shorten them so that a cycle needs no long waits.
    static void SetFastModeIntervals(int loopMs, int checkMs);

    bool BindLibrary();
    void LogStep(int text, bool separator);
    void LogStep(const QString& text, bool separator);
    void ShowMessageText(int text);
    void ListFirmwareFiles(const QString& folder);
    void ShowCaptions();
    void LoadDeviceLists();
    void FillPortBox();
    bool IsRunning() const { return m_running; }
    bool IsBound() const { return m_bound; }
    /// The step counter of the run that is going on (or ended last).
    int StepCounter() const { return m_stepCounter; }
    /// 1 waiting for a device, 2 device ready, 3 run done, 0 waiting for the updated device to go.
    int FastModeState() const { return m_fastModeState; }
    bool IsModelPresent(const QString& modelCode) const;
    /// The name of the picture btnImage shows ("0" or empty: none).
    QString DevicePicture() const { return m_devicePicture; }

    void ButtonAplicarFirmwareClick();
    void btnCancelClick();
    void ButtonBrowseFirmwaresClick();
    /// The folder choice once a folder is chosen: lists it.
    void ChooseFolder(const QString& folder);
    void ButtonOnlineFirmwaresClick();
    void LbFirmwaresClick();
    void LbModulesClick();
    void LbFirmwareModulesClick();
    void cbPortaChange();
    void btnRefreshClick();
    void TimerProgressoTimer();
    void TimerFastModeValidationTimer();
    void TimerFirmwareUpdateFastModeTimer();

    // Controls named as the form names them.
    QLabel* pnlTitle = nullptr;
    QGroupBox* pnlInfos = nullptr;
    QLabel* LabelTextoNome = nullptr;
    QLabel* LabelTextoFirmware = nullptr;
    QLabel* LabelTextoModelo = nullptr;
    QLabel* LabelNome = nullptr;
    QLabel* LabelFirmware = nullptr;
    QLabel* LabelModelo = nullptr;
    QToolButton* btnImage = nullptr;
    QGroupBox* pnlFirmwares = nullptr;
    QListWidget* LbFirmwares = nullptr;
    QListWidget* LbModules = nullptr;
    QFrame* PnLine = nullptr;
    QListWidget* LbFirmwareModules = nullptr;
    QLabel* lblDir = nullptr;
    QPushButton* ButtonBrowseFirmwares = nullptr;
    QPushButton* ButtonOnlineFirmwares = nullptr;
    QFrame* pnlBottom = nullptr;
    QLabel* LabelFirmwareUpdateResult = nullptr;
    QProgressBar* prbProgresso = nullptr;
    QLabel* lblPorta = nullptr;
    QComboBox* cbPorta = nullptr;
    QToolButton* btnRefresh = nullptr;
    QPushButton* btnCancel = nullptr;
    QPushButton* ButtonAplicarFirmware = nullptr;
    QTimer* TimerProgresso = nullptr;
    QTimer* TimerFirmwareUpdateFastMode = nullptr;
    QTimer* TimerFastModeValidation = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    struct RunPlan
    {
        QString firmwarePath;
        QString portPath; // empty for the USB bootloader device
        bool usbBootloader = false;
        int16_t deviceIdByName = 0; // from the device's description (rack) or 0
        QByteArray modelText;       // the text the library names the model from
        bool validate = true;
        bool confirm = true;
    };
    /// The first half on the worker: bind, port, open, file checks. 0 when the file may be written,
    /// else the text of the failure.
    int PrepareOnWorker(const RunPlan& plan, int16_t* deviceId);
    /// The second half on the worker: the steps. 0 on success, else the failure text; *inBootloader
    /// tells whether the steps left the device in its bootloader.
    int StepsOnWorker(int16_t deviceId, bool validate, bool* inBootloader);
    void PostStep(int text, int counter, bool log = true);
    void FinishRun(int failureText, bool stepFailure, bool inBootloader = false);
    void SetRunning(bool running);
    void ShowResult(const QString& text, bool failure);
    /// The result line for the device identified last: says so when it was found in its bootloader.
    void ShowDeviceState();
    void ClearDownload();
    /// Downloads and unpacks the picked online firmware; 0 or the failure text, with the message to
    /// show in *message.
    int DownloadOnlineFirmware(QString* message);
    /// The download itself; a failure to store it puts its own message in *notStored.
    int FetchOnlineFirmware(QString* notStored);
    /// A download from the server that the Cancel button and the window's close box stop; the bar
    /// shows how far it got when the server says how much comes.
    UpdateDownload::Result FetchCancellable(const QUrl& address, qint64 maxBytes);
    /// Runs a wait for the server (wait polls the given cancel request) with the Cancel button and
    /// the close box stopping it; true when the user stopped it.
    bool WaitCancellable(const std::function<void(const std::function<bool()>&)>& wait);
    /// The end of a refresh, once the library's wait for a USB change is over.
    void FinishRefresh();
    /// The port change; false when the device on the chosen port did not answer.
    bool ApplyPortChoice();
    /// Mode 1 with a device that has a rack: the device and its modules are listed apart.
    bool UsesModuleLists() const { return m_mode == 1 && m_device.HasRack(); }
    void BuildModuleList();
    /// Adds the module firmware files of the selected module entries to LbFirmwareModules.
    void ListModuleFirmware();
    void ShowModuleLists(bool show);
    bool HasPickedFile() const;
    void SetDevicePicture(const QString& pictureName);
    /// The folder listed first: the folder of the file used last in fast mode, else the program's.
    QString DefaultBaseFolder() const;
    QString ModelNameForListing() const;
    /// Identifies the device on the current connection; `deviceCode` is the code its description is
    /// looked up by (the hardware type for product code 1200, 80 for product code 1500).
    bool IdentifyConnectedDevice(TInfoIndentification* info, uint16_t* deviceCode);
    void BuildForm();

    std::unique_ptr<CFirmwareWorker> m_worker;
    BremitLibrary m_library; // used on the worker thread only
    std::vector<HidDeviceEntry> m_usbDevices;
    std::vector<SerialPortEntry> m_serialPorts;
    CSlots m_rack;
    TModuleMap m_moduleDescriptions;
    QStringList m_moduleNames;
    QString m_devicePicture;
    bool m_bound = false;
    int m_mode = 0;
    Device m_device;
    bool m_deviceKnown = true;
    /// The firmware version the device itself reported when it was last identified or read.
    QString m_deviceFirmware;
    /// The device identified on the chosen port answered from its bootloader: no application runs.
    bool m_deviceInBootloader = false;
    QString m_modelName;
    QString m_firmwareFolder;
    QString m_baseFolder;
    QString m_selectedFileName;
    QStringList m_displayList;
    QStringList m_portList;
    QStringList m_portPaths; // device path of each serial entry of the port box; empty for USB
    bool m_usbBootloaderFound = false;
    bool m_onlineFilePending = false;
    QByteArray m_onlineListText;
    QList<CFirmwareSources::OnlineVersion> m_onlineVersions;
    std::unique_ptr<QTemporaryDir> m_downloadFolder;
    QString m_downloadedFirmware; // the firmware file the last download unpacked
    QString m_updateServer;
    bool m_fastMode = false;
    int m_fastModeState = 1;
    bool m_validate = true;
    int m_stepCounter = 0;
    bool m_running = false;
    bool m_downloading = false;
    bool m_downloadCancelled = false;
    QWidget* m_ownerScreen = nullptr;
};
