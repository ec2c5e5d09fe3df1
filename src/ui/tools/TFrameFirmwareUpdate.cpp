/*
 * Builds the firmware-update screen in code, finds out which device it faces and offers the
 * firmware files that suit it. The constructor reads the settings, creates the controls, loads the
 * firmware library and then fills either the plain file list or the pair of module lists. Calls
 * into the library here go through m_worker->Call, which hands back the result, so the library
 * stays on its own thread. Picking an entry stores only a file name in m_selectedFileName; the
 * folder is kept apart in m_firmwareFolder, which is reset from m_baseFolder. While m_running is
 * set, the selection handlers do nothing and the host window refuses to close.
 */
#include "ui/tools/TFrameFirmwareUpdate.h"

#include <limits>

#include <QtCore/QCoreApplication>
#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QEvent>
#include <QtCore/QFileInfo>
#include <QtCore/QLocale>
#include <QtCore/QSignalBlocker>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include "comm/CCommunicationOperations.h"
#include "model/CRegisterValueCache.h"
#include "services/CConfigurationController.h"
#include "services/CLogController.h"
#include "services/CTranslationController.h"
#include "services/CUpdateCheck.h"
#include "services/UserLocale.h"
#include "session/CFirmwareWorker.h"
#include "ui/dialogs/TDialog.h"
#include "ui/dialogs/TFormAux.h"
#include "ui/tools/TFExternalModules.h"

namespace {
constexpr int kWidth = 765;
constexpr int kHeight = 600;
// Numbers of translated texts, resolved through Text() when they are shown, so the wording follows
// the program's language.
constexpr int kTextFirmwareVersion = 29;
constexpr int kTextModuleFirmwares = 1811;
constexpr int kTextDeviceSilent = 3844;
constexpr int kTextFoundInBootloader = 3683;

// Shared by the screens of the process. Empty means the program's own folder. A change matters at
// the next load: a screen that already holds the library of the wanted generation keeps it.
QString s_libraryFolder;
// BuildForm copies both intervals into the timers it creates, so a later change does not reach
// timers that already exist.
int s_fastLoopMs = 1000;
int s_fastCheckMs = 100;

QString Text(int number) { return CTranslationController::GetText(number); }
// Uses the default locale's casing rules, which QString's own toUpper does not follow.
QString Upper(int number) { return QLocale().toUpper(Text(number)); }
} // namespace

void TFrameFirmwareUpdate::SetLibraryFolder(const QString& folder) { s_libraryFolder = folder; }

QString TFrameFirmwareUpdate::LibraryFolder()
{
    return s_libraryFolder.isEmpty() ? QCoreApplication::applicationDirPath() : s_libraryFolder;
}

void TFrameFirmwareUpdate::SetFastModeIntervals(int loopMs, int checkMs)
{
    s_fastLoopMs = loopMs;
    s_fastCheckMs = checkMs;
}

// The order matters here. The fast-mode flag must be set before DefaultBaseFolder reads it,
// BuildForm must run before a control is touched, and BindLibrary must come before the listing,
// because ListFirmwareFiles offers nothing while m_bound is false.
TFrameFirmwareUpdate::TFrameFirmwareUpdate(QWidget* owner, int mode, const TFExternalModules* modules)
    : QWidget(owner)
    , m_worker(std::make_unique<CFirmwareWorker>())
    , m_mode(mode)
    , m_device(CConfigurationController::GetCurrentDevice())
{
    if (modules != nullptr) {
        m_rack = modules->Rack();
        m_moduleDescriptions = modules->moduleDescriptions;
    }
    setObjectName(QStringLiteral("TFrameFirmwareUpdate"));
    m_fastMode = CConfigurationController::GetFirmwareUpdateFastMode() != 0;
    // The validation setting counts in fast mode only. With the setting at 0, fast mode runs
    // without validation, while the normal mode still validates.
    m_validate = m_fastMode ? CConfigurationController::GetFirmwareUpdateValidation() != 0 : true;
    if (m_fastMode) {
        // Only the name is kept, without its folder. ListFirmwareFiles selects the entry of this
        // name if it ends up in the list.
        m_selectedFileName = QFileInfo(CConfigurationController::GetFirmwareFileName()).fileName();
    }
    m_updateServer = CUpdateCheck::LoadSettings().server;
    BuildForm();
    resize(kWidth, kHeight);
    setMinimumSize(kWidth, kHeight);
    m_baseFolder = DefaultBaseFolder();
    m_firmwareFolder = m_baseFolder;

    BindLibrary();
    if (m_bound) {
        LoadDeviceLists();
    }
    if (m_mode == 0) {
        FillPortBox();
    }
    if (m_mode == 1) {
        // Read again: the device may have changed or gone since the configuration was read. A device
        // that does not answer shows no version (the cache's would be an earlier device's) and is told.
        const QString firmwareRegister =
            m_device.GetDeviceRegisters().GetIdentificationRegisters().GetFirmwareVersionRegister();
        // A list of one register, so the read costs a single short exchange and its outcome speaks
        // for this register alone.
        TRegisterList versionList = MakeSharedList<RegisterIdentification>();
        versionList->append(std::make_shared<RegisterIdentification>(firmwareRegister));
        const bool answered = CCommunicationController::ReadRegisterList(versionList, 0, 0xFFFF, false) ==
                              CCommunicationController::kResultOk;
        const int64_t version = CRegistersLogicController::GetReadValue(firmwareRegister);
        // A version never read is shown as nothing rather than as the cache's no-value marker.
        m_deviceFirmware = !answered || version == std::numeric_limits<int64_t>::max()
                               ? QString()
                               : QString::number(version);
        LabelFirmware->setText(m_deviceFirmware);
        if (!answered) {
            ShowResult(Text(kTextDeviceSilent), true);
        }
        LabelNome->setText(CTranslationController::Translate(m_device.GetAbout().GetComercialName()));
        LabelModelo->setText(m_device.GetAbout().GetProductName());
        SetDevicePicture(m_device.GetAbout().GetImgColor());
        lblDir->setText(QDir::toNativeSeparators(m_firmwareFolder));
        // A rack device gets its module list from the configuration already in memory. Other
        // devices are asked to identify themselves again by ListFirmwareFiles, which may replace
        // the text in the result line.
        if (UsesModuleLists()) {
            BuildModuleList();
        } else {
            ListFirmwareFiles(m_firmwareFolder);
        }
    }
    // BuildForm leaves the three lists visible, so the module pair has to be hidden here. This
    // covers mode 0 as well; BuildModuleList makes the opposite switch itself.
    if (!UsesModuleLists()) {
        ShowModuleLists(false);
    }
    ShowCaptions();
    // A new push button is enabled by default. It has to be off until a file is picked, when the
    // selection handlers turn it on.
    ButtonAplicarFirmware->setEnabled(false);
    // Started whatever the mode, and last, so that its first timeout finds a finished screen.
    TimerFastModeValidation->start();
}

// Relies on m_fastMode being set. In fast mode a stored file /data/fw/a.bin gives /data/fw. In
// normal mode the stored file is ignored and the firmwares folder beside the program is used.
// Whether the folder exists is left to the listing methods, which return early when it does not.
QString TFrameFirmwareUpdate::DefaultBaseFolder() const
{
    const QString lastFile = CConfigurationController::GetFirmwareFileName();
    if (m_fastMode && !lastFile.isEmpty()) {
        return QFileInfo(lastFile).absolutePath();
    }
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("firmwares"));
}

void TFrameFirmwareUpdate::SetDevicePicture(const QString& pictureName)
{
    // The name is kept even when no picture can be shown, so DevicePicture() reports what was
    // asked for and not what was found.
    m_devicePicture = pictureName;
    if (pictureName.isEmpty() || pictureName == QLatin1String("0")) {
        btnImage->setIcon(QIcon());
        return;
    }
    // The pictures ship as drawings named after the description's picture; a model without one of its
    // own shows the generic device.
    const QDir images(QCoreApplication::applicationDirPath() + QStringLiteral("/images"));
    // Drops any folder and the last extension only: "a.b.png" becomes "a.b.svg".
    QString path = images.filePath(QFileInfo(pictureName).completeBaseName() + QStringLiteral(".svg"));
    if (!QFileInfo::exists(path)) {
        path = images.filePath(QStringLiteral("device_color.svg"));
    }
    // Without the generic drawing either, the icon is cleared, so that the picture of a device
    // shown before does not stay.
    btnImage->setIcon(QFileInfo::exists(path) ? QIcon(path) : QIcon());
}

// m_library is declared after m_worker and would be destroyed before it by member order. Resetting
// the worker explicitly ends its thread while the library still exists. The download is cleared
// after that, because a running step may still be reading the unpacked file.
TFrameFirmwareUpdate::~TFrameFirmwareUpdate()
{
    // The worker's destructor waits for a step that runs; queued results to this screen are dropped.
    m_worker.reset();
    ClearDownload();
}

// Creates the controls, layouts and timers once. Qt's parent-child ownership frees them, so the
// raw pointers are never deleted here. The literal captions are placeholders that ShowCaptions
// replaces with translated texts, and the timers are only configured, not started.
void TFrameFirmwareUpdate::BuildForm()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 12);
    pnlTitle = new QLabel(QStringLiteral("ATUALIZAÇÃO DE FIRMWARE"), this);
    pnlTitle->setObjectName(QStringLiteral("pnlTitle"));
    // The application's font is pixel-sized and the style sheet's size wins over a set font.
    pnlTitle->setProperty("largeTitle", true);
    layout->addWidget(pnlTitle);

    auto* middle = new QHBoxLayout();
    pnlInfos = new QGroupBox(QStringLiteral("INFORMAÇÕES DO DISPOSITIVO"), this);
    pnlInfos->setObjectName(QStringLiteral("pnlInfos"));
    auto* infos = new QGridLayout(pnlInfos);
    // Labels start as children of the screen; adding one to a layout moves it to the widget that
    // owns the layout. Word wrap is on by default, which lets long values and paths grow downwards
    // instead of widening the window.
    const auto label = [this](const char* name, const QString& text) {
        auto* created = new QLabel(text, this);
        created->setObjectName(QLatin1String(name));
        created->setWordWrap(true);
        return created;
    };
    LabelTextoNome = label("LabelTextoNome", QStringLiteral("Nome:  "));
    LabelTextoFirmware = label("LabelTextoFirmware", QStringLiteral("Versão do Firmware: "));
    LabelTextoModelo = label("LabelTextoModelo", QStringLiteral("Modelo: "));
    for (QLabel* caption : {LabelTextoNome, LabelTextoFirmware, LabelTextoModelo}) {
        // Captions stay on one line, so their column is as wide as the longest of them, while the
        // values beside them wrap in the stretching column.
        caption->setWordWrap(false);
        caption->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    }
    LabelNome = label("LabelNome", QStringLiteral("#######"));
    LabelFirmware = label("LabelFirmware", QStringLiteral("#######"));
    LabelModelo = label("LabelModelo", QStringLiteral("#######"));
    infos->addWidget(LabelTextoNome, 0, 0);
    infos->addWidget(LabelNome, 0, 1);
    infos->addWidget(LabelTextoFirmware, 1, 0);
    infos->addWidget(LabelFirmware, 1, 1);
    infos->addWidget(LabelTextoModelo, 2, 0);
    infos->addWidget(LabelModelo, 2, 1);
    btnImage = new QToolButton(pnlInfos);
    btnImage->setObjectName(QStringLiteral("btnImage"));
    btnImage->setAutoRaise(true);
    btnImage->setIconSize(QSize(160, 160));
    infos->addWidget(btnImage, 3, 0, 1, 2, Qt::AlignCenter);
    // Row 4 is empty and takes the spare height, which holds the texts and the picture at the top.
    infos->setRowStretch(4, 1);
    infos->setColumnStretch(1, 1);
    middle->addWidget(pnlInfos, 1);

    pnlFirmwares = new QGroupBox(QStringLiteral("FIRMWARES DISPONÍVEIS"), this);
    pnlFirmwares->setObjectName(QStringLiteral("pnlFirmwares"));
    auto* firmwares = new QVBoxLayout(pnlFirmwares);
    // The plain list and the module pair share this box. ShowModuleLists shows one or the other,
    // so both can have the same stretch.
    LbFirmwares = new QListWidget(pnlFirmwares);
    LbFirmwares->setObjectName(QStringLiteral("LbFirmwares"));
    firmwares->addWidget(LbFirmwares, 1);
    LbModules = new QListWidget(pnlFirmwares);
    LbModules->setObjectName(QStringLiteral("LbModules"));
    firmwares->addWidget(LbModules, 1);
    PnLine = new QFrame(pnlFirmwares);
    PnLine->setObjectName(QStringLiteral("PnLine"));
    PnLine->setFrameShape(QFrame::HLine);
    firmwares->addWidget(PnLine);
    LbFirmwareModules = new QListWidget(pnlFirmwares);
    LbFirmwareModules->setObjectName(QStringLiteral("LbFirmwareModules"));
    firmwares->addWidget(LbFirmwareModules, 1);
    lblDir = label("lblDir", QStringLiteral("C:"));
    firmwares->addWidget(lblDir);
    // One above the other: translated captions are long.
    auto* sourceButtons = new QVBoxLayout();
    ButtonBrowseFirmwares = new QPushButton(QStringLiteral("Redefinir diretório"), pnlFirmwares);
    ButtonBrowseFirmwares->setObjectName(QStringLiteral("ButtonBrowseFirmwares"));
    ButtonOnlineFirmwares = new QPushButton(QStringLiteral("Verificar arquivos online"), pnlFirmwares);
    ButtonOnlineFirmwares->setObjectName(QStringLiteral("ButtonOnlineFirmwares"));
    sourceButtons->addWidget(ButtonBrowseFirmwares);
    sourceButtons->addWidget(ButtonOnlineFirmwares);
    firmwares->addLayout(sourceButtons);
    middle->addWidget(pnlFirmwares, 1);
    layout->addLayout(middle, 1);

    pnlBottom = new QFrame(this);
    pnlBottom->setObjectName(QStringLiteral("pnlBottom"));
    auto* bottom = new QGridLayout(pnlBottom);
    bottom->setContentsMargins(0, 0, 0, 0);
    LabelFirmwareUpdateResult = label("LabelFirmwareUpdateResult", QString());
    bottom->addWidget(LabelFirmwareUpdateResult, 0, 0, 1, 5);
    prbProgresso = new QProgressBar(pnlBottom);
    prbProgresso->setObjectName(QStringLiteral("prbProgresso"));
    prbProgresso->setRange(0, 100);
    prbProgresso->setValue(0);
    prbProgresso->setFormat(QStringLiteral("%p%"));
    bottom->addWidget(prbProgresso, 1, 0, 1, 5);
    lblPorta = label("lblPorta", QStringLiteral("Porta COM:"));
    lblPorta->setWordWrap(false);
    cbPorta = new QComboBox(pnlBottom);
    cbPorta->setObjectName(QStringLiteral("cbPorta"));
    cbPorta->setEditable(false); // an entry can only be picked, never typed
    cbPorta->setMinimumWidth(260);
    btnRefresh = new QToolButton(pnlBottom);
    btnRefresh->setObjectName(QStringLiteral("btnRefresh"));
    btnRefresh->setText(QStringLiteral("\u21bb"));
    btnCancel = new QPushButton(QStringLiteral("Cancelar"), pnlBottom);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    ButtonAplicarFirmware = new QPushButton(QStringLiteral("Aplicar firmware"), pnlBottom);
    ButtonAplicarFirmware->setObjectName(QStringLiteral("ButtonAplicarFirmware"));
    bottom->addWidget(lblPorta, 2, 0);
    bottom->addWidget(cbPorta, 2, 1);
    bottom->addWidget(btnRefresh, 2, 2);
    // The column of the refresh button takes the spare width, which keeps the cancel and apply
    // buttons at the right edge.
    bottom->setColumnStretch(2, 1);
    bottom->addWidget(btnCancel, 2, 3);
    bottom->addWidget(ButtonAplicarFirmware, 2, 4);
    // The port choice stays hidden until ShowPortControls is called.
    lblPorta->hide();
    cbPorta->hide();
    btnRefresh->hide();
    layout->addWidget(pnlBottom);

    TimerProgresso = new QTimer(this);
    TimerProgresso->setInterval(350);
    TimerFirmwareUpdateFastMode = new QTimer(this);
    TimerFirmwareUpdateFastMode->setInterval(s_fastLoopMs);
    TimerFastModeValidation = new QTimer(this);
    TimerFastModeValidation->setInterval(s_fastCheckMs);

    connect(ButtonAplicarFirmware, &QPushButton::clicked, this,
            &TFrameFirmwareUpdate::ButtonAplicarFirmwareClick);
    connect(btnCancel, &QPushButton::clicked, this, &TFrameFirmwareUpdate::btnCancelClick);
    connect(ButtonBrowseFirmwares, &QPushButton::clicked, this,
            &TFrameFirmwareUpdate::ButtonBrowseFirmwaresClick);
    connect(ButtonOnlineFirmwares, &QPushButton::clicked, this,
            &TFrameFirmwareUpdate::ButtonOnlineFirmwaresClick);
    // itemSelectionChanged also fires for keyboard moves and for selections made by code, such as
    // setCurrentItem in ListFirmwareFiles. The handlers must therefore cope with an empty
    // selection and with calls that no click caused.
    connect(LbFirmwares, &QListWidget::itemSelectionChanged, this, &TFrameFirmwareUpdate::LbFirmwaresClick);
    connect(LbModules, &QListWidget::itemSelectionChanged, this, &TFrameFirmwareUpdate::LbModulesClick);
    connect(LbFirmwareModules, &QListWidget::itemSelectionChanged, this,
            &TFrameFirmwareUpdate::LbFirmwareModulesClick);
    // activated fires only when the user picks an entry, so filling the box by code does not count
    // as a port change.
    connect(cbPorta, &QComboBox::activated, this, &TFrameFirmwareUpdate::cbPortaChange);
    connect(btnRefresh, &QToolButton::clicked, this, &TFrameFirmwareUpdate::btnRefreshClick);
    connect(TimerProgresso, &QTimer::timeout, this, &TFrameFirmwareUpdate::TimerProgressoTimer);
    connect(TimerFirmwareUpdateFastMode, &QTimer::timeout, this,
            &TFrameFirmwareUpdate::TimerFirmwareUpdateFastModeTimer);
    connect(TimerFastModeValidation, &QTimer::timeout, this,
            &TFrameFirmwareUpdate::TimerFastModeValidationTimer);
}

void TFrameFirmwareUpdate::ShowPortControls()
{
    lblPorta->show();
    cbPorta->show();
    btnRefresh->show();
}

// Chooses between two library generations: 2 for a device with a rack or the model Q40M12,
// otherwise 1. During construction m_modelName is still empty, so only the rack decides then;
// ListFirmwareFiles sets the name later. It can be called repeatedly, as a library already loaded
// for the same generation is kept.
bool TFrameFirmwareUpdate::BindLibrary()
{
    const bool second = m_device.HasRack() || m_modelName == QLatin1String("Q40M12");
    const QString path = BremitLibraryPath(LibraryFolder(), second ? 2 : 1);
    const int generation = second ? 2 : 1;
    // The result is needed at once, so this waits for the worker. The path and generation are
    // captured by value, and a failed load is logged and reported as false without a message on
    // the screen.
    m_bound = m_worker->Call([this, path, generation] {
        if (m_library.IsBound() && m_library.generation == generation) {
            return true;
        }
        QString error;
        if (!m_library.Load(path, &error, generation)) {
            CLogController::Log(QStringLiteral("Firmware library not usable: %1").arg(error));
            return false;
        }
        // Runs only after a fresh load, not when the loaded library is kept. Its result is dropped
        // on purpose and does not affect whether the library counts as bound.
        static_cast<void>(m_library.Init());
        return true;
    });
    return m_bound;
}

void TFrameFirmwareUpdate::LogStep(int text, bool separator) { LogStep(Text(text), separator); }

void TFrameFirmwareUpdate::LogStep(const QString& text, bool separator)
{
    // Sets off a new block in the log with a line of 46 dashes, written as an entry of its own
    // before the dated text.
    if (separator) {
        CLogController::Log(QStringLiteral("\n") + QString(46, QLatin1Char('-')) + QStringLiteral("\n"));
    }
    CLogController::Log(UserLocale::Get().toString(QDateTime::currentDateTime(), QLocale::ShortFormat) +
                        QStringLiteral(" - ") + text + QStringLiteral("\n"));
}

// Modal: it returns only once the dialog is closed. The dialog runs its own event loop meanwhile,
// so timers of this screen can still fire.
void TFrameFirmwareUpdate::ShowMessageText(int text)
{
    TDialog dialog(this, false, 3, 1);
    dialog.SetTexts(Text(84), Text(text), QStringLiteral("ok"));
    dialog.exec();
}

// Can be called again at any time, and LbModulesClick does so. An unknown device leaves the name
// and model blank. LabelFirmware is not touched, so the version shown stays as it was last set.
void TFrameFirmwareUpdate::ShowCaptions()
{
    LabelNome->setText(m_deviceKnown
                           ? CTranslationController::Translate(m_device.GetAbout().GetComercialName())
                           : QString());
    LabelModelo->setText(m_deviceKnown ? m_device.GetAbout().GetProductName() : QString());
    pnlTitle->setText(Upper(96));
    lblPorta->setText(Text(45));
    pnlInfos->setTitle(Upper(1378));
    pnlFirmwares->setTitle(Upper(UsesModuleLists() ? kTextModuleFirmwares : 1379));
    LabelTextoNome->setText(Text(1380));
    LabelTextoFirmware->setText(Text(1381));
    LabelTextoModelo->setText(Text(1382));
    ButtonAplicarFirmware->setText(Upper(1383));
    ButtonBrowseFirmwares->setText(Upper(42));
    ButtonOnlineFirmwares->setText(Upper(43));
    btnCancel->setText(Upper(41));
}

QString TFrameFirmwareUpdate::ModelNameForListing() const
{
    // In this case the model comes from the text of the picked port entry, because the description
    // in m_device need not belong to the device waiting there.
    if (m_usbBootloaderFound) {
        return CFirmwareSources::TextInParentheses(cbPorta->currentText());
    }
    return m_device.GetAbout().GetProductName();
}

// Both outputs count only when this returns true; on false *deviceCode is left as it was. The code
// starts as the device type cut to 16 bits and is replaced for two product codes. A failed read of
// the hardware type register still gives true, with the first code kept.
bool TFrameFirmwareUpdate::IdentifyConnectedDevice(TInfoIndentification* info, uint16_t* deviceCode)
{
    if (CCommunicationController::IdentifyDevice(info) != CCommunicationController::kResultOk) {
        return false;
    }
    *deviceCode = static_cast<uint16_t>(info->DeviceType);
    if (info->ProductCode == kProductCodeByHardwareType) {
        // These devices tell their model by the hardware type register; unread, the reply's code stays.
        TRegisterList typeList = MakeSharedList<RegisterIdentification>();
        // A register value of 0x00010050, for example, gives 0x0050, so the code is 80: only the
        // low 16 bits count.
        typeList->append(
            std::make_shared<RegisterIdentification>(QString::fromLatin1(kHardwareTypeRegister)));
        if (CCommunicationController::ReadRegisterList(typeList, 0, 0xFFFF, false) ==
            CCommunicationController::kResultOk) {
            *deviceCode = static_cast<uint16_t>(
                CRegistersLogicController::GetReadValue(QString::fromLatin1(kHardwareTypeRegister)) & 0xFFFF);
        }
    } else if (info->ProductCode == 1500) {
        *deviceCode = 80;
    }
    return true;
}

// Filters in two steps. The names are matched against the model first, which needs no device, and
// then the library opens each remaining file for the connected device's code. Entries are only
// appended, so the caller must have emptied LbFirmwares, as ChooseFolder does. A missing folder or
// an unknown device leaves the list as it is.
void TFrameFirmwareUpdate::ListFirmwareFiles(const QString& folder)
{
    const QDir dir(folder);
    if (!dir.exists() || !m_deviceKnown) {
        return;
    }
    // Kept in a member because BindLibrary also reads it to choose the library generation.
    m_modelName = ModelNameForListing();
    const bool hasRack = m_device.HasRack();
    QStringList candidates;
    // Qt leaves out hidden and system files unless asked, so they are requested explicitly.
    // Sorting by name fixes the order in which they appear in the list.
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name)) {
        if (CFirmwareSources::IsLibraryCandidate(name, m_modelName, hasRack)) {
            candidates.append(name);
        }
    }
    // Returns before the device is contacted, so a folder without matching names causes no traffic
    // and no message about a silent device.
    if (!m_bound || candidates.isEmpty()) {
        return;
    }
    // Only what fits the device connected now is offered: it may have gone since it was read.
    TInfoIndentification info;
    uint16_t deviceCode = 0;
    if (!IdentifyConnectedDevice(&info, &deviceCode)) {
        ShowResult(Text(kTextDeviceSilent), true);
        return;
    }
    // The library takes a signed 16-bit code. The bits stay the same, but values from 32768 up
    // turn negative: 80 stays 80, while 40000 becomes -25536.
    const auto code = static_cast<int16_t>(deviceCode);
    const QString fallback =
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("firmwares"));
    for (const QString& name : candidates) {
        QString path = dir.filePath(name);
        // A file gone from the folder since it was listed is tried under the same name in the
        // program's firmwares folder.
        if (!QFileInfo::exists(path)) {
            path = QDir(fallback).filePath(name);
        }
        // The library expects a char pointer, so the path is converted to the 8-bit file name
        // encoding. The lambda captures the byte array itself, which keeps the pointer valid for
        // the whole call.
        const QByteArray path8 = QFile::encodeName(path);
        // A nonzero result from Open means the file fits this code. The files are tested one after
        // another, and the main thread waits for each answer.
        const bool fits = m_worker->Call(
            [this, path8, code] { return m_library.Open(path8.constData(), 100, code, nullptr) != 0; });
        if (fits) {
            LbFirmwares->addItem(name);
        }
    }
    // Restores the earlier choice when the new list has a file of that name. Setting the current
    // item fires LbFirmwaresClick, which also updates the apply button.
    const QList<QListWidgetItem*> selected = LbFirmwares->findItems(m_selectedFileName, Qt::MatchExactly);
    if (!m_selectedFileName.isEmpty() && !selected.isEmpty()) {
        LbFirmwares->setCurrentItem(selected.first());
    }
}

void TFrameFirmwareUpdate::LbFirmwaresClick()
{
    if (m_running) {
        return;
    }
    const QList<QListWidgetItem*> selected = LbFirmwares->selectedItems();
    // An emptied selection turns the button off but leaves m_selectedFileName alone, so that a
    // later listing can select the same name again.
    if (selected.isEmpty()) {
        ButtonAplicarFirmware->setEnabled(false);
        return;
    }
    m_selectedFileName = selected.first()->text();
    // In fast mode the button stays off even with a file picked.
    ButtonAplicarFirmware->setEnabled(!m_fastMode);
}

void TFrameFirmwareUpdate::ShowModuleLists(bool show)
{
    PnLine->setVisible(show);
    LbModules->setVisible(show);
    LbFirmwareModules->setVisible(show);
    LbFirmwares->setVisible(!show);
}

// Fills LbModules and m_moduleNames in step: row 0 is the device itself, and each further row is
// one module. ListModuleFirmware finds the model name by row number, so an entry added to one must
// be added to the other.
void TFrameFirmwareUpdate::BuildModuleList()
{
    ShowModuleLists(true);
    // Clearing the list and selecting a row would otherwise fire LbModulesClick while the names
    // are still being collected. It is called once by hand at the end instead.
    const QSignalBlocker blocker(LbModules);
    LbModules->clear();
    LbFirmwareModules->clear();
    m_moduleNames.clear();
    const QString productName = m_device.GetAbout().GetProductName();
    LbModules->addItem(productName + QStringLiteral("  -  ") + Text(kTextFirmwareVersion) +
                       QString::number(m_device.GetIdentification().GetFirmwareVersion()));
    m_moduleNames.append(productName);
    // Only slots where a module starts give an entry, while captions count slots from 1. With
    // starts at indexes 0 and 2, the captions are those of slots 1 and 3, and the modules land in
    // rows 1 and 2 below the device.
    for (int i = 0; i < static_cast<int>(m_rack.GetSlotCount()); ++i) {
        const CSlot slot = m_rack.GetSlot(i);
        if (!slot.IsModuleStart()) {
            continue;
        }
        const CModule module = slot.GetModule();
        QString entry = module.GetName() + QStringLiteral(" (") + CSlots::Caption(i + 1) + QLatin1Char(')');
        // Looked up by id and version together, so a description of another version of the same
        // module is not used.
        const auto found =
            m_moduleDescriptions.find(CModuleMap::ModuleKey(module.GetId(), module.GetVersion()));
        // A module the program has no description of is listed without a version rather than a made-up one.
        if (found != m_moduleDescriptions.end() && found->second) {
            entry += QStringLiteral("  -  ") + Text(kTextFirmwareVersion) +
                     QString::number(found->second->GetIdentification().GetFirmwareVersion());
        }
        LbModules->addItem(entry);
        m_moduleNames.append(module.GetName());
    }
    lblDir->setText(QDir::toNativeSeparators(m_firmwareFolder));
    LbModules->setCurrentRow(0);
    LbModulesClick();
}

// Matches by file name alone; unlike ListFirmwareFiles, it neither opens the files nor contacts
// the device. It only appends, so both callers clear LbFirmwareModules first.
void TFrameFirmwareUpdate::ListModuleFirmware()
{
    const QDir dir(m_firmwareFolder);
    if (!dir.exists()) {
        return;
    }
    const QStringList entries = dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    // Bounded by both lengths, so a row without a name in m_moduleNames is never looked up.
    for (int row = 0; row < LbModules->count() && row < m_moduleNames.size(); ++row) {
        if (!LbModules->item(row)->isSelected()) {
            continue;
        }
        for (const QString& name : entries) {
            if (CFirmwareSources::IsCandidate(name, m_moduleNames.at(row), true)) {
                LbFirmwareModules->addItem(name);
            }
        }
    }
}

void TFrameFirmwareUpdate::LbModulesClick()
{
    if (m_running) {
        return;
    }
    // Goes back to the chosen base folder, so the listing for a newly picked module does not
    // depend on where m_firmwareFolder pointed before.
    m_firmwareFolder = m_baseFolder;
    LbFirmwareModules->clear();
    ListModuleFirmware();
    lblDir->setText(QDir::toNativeSeparators(m_firmwareFolder));
    ShowCaptions();
    // The file list has just been refilled and nothing in it is picked yet.
    ButtonAplicarFirmware->setEnabled(false);
}

void TFrameFirmwareUpdate::LbFirmwareModulesClick()
{
    if (m_running) {
        return;
    }
    const QList<QListWidgetItem*> selected = LbFirmwareModules->selectedItems();
    if (selected.isEmpty()) {
        ButtonAplicarFirmware->setEnabled(false);
        return;
    }
    // The same member serves the plain list, so the name alone does not tell which list it came
    // from; HasPickedFile looks at the list in use.
    m_selectedFileName = selected.first()->text();
    ButtonAplicarFirmware->setEnabled(!m_fastMode);
}

bool TFrameFirmwareUpdate::HasPickedFile() const
{
    const QListWidget* list = UsesModuleLists() ? LbFirmwareModules : LbFirmwares;
    return !list->selectedItems().isEmpty();
}

void TFrameFirmwareUpdate::ButtonBrowseFirmwaresClick()
{
    // Dropped before the dialog opens, so a pending online file is forgotten even if the user then
    // cancels the folder choice.
    m_onlineFilePending = false;
    const QString chosen = QFileDialog::getExistingDirectory(this, Upper(42), m_firmwareFolder);
    // A cancelled dialog returns an empty string, and the folder and its list then stay as they
    // are.
    if (!chosen.isEmpty()) {
        ChooseFolder(chosen);
    }
}

// The result line is reset before the listing, so that a message from ListFirmwareFiles about a
// silent device remains visible. The online versions are forgotten because the entries now come
// from a folder.
void TFrameFirmwareUpdate::ChooseFolder(const QString& folder)
{
    // The result of a run before belongs to the files listed then; the device's state does not.
    ShowDeviceState();
    prbProgresso->setValue(prbProgresso->minimum());
    m_onlineFilePending = false;
    m_onlineVersions.clear();
    // Must come before the listing: ListFirmwareFiles may select the earlier file name again, and
    // its selection handler then turns the button back on.
    ButtonAplicarFirmware->setEnabled(false);
    m_baseFolder = folder;
    m_firmwareFolder = m_baseFolder;
    lblDir->setText(QDir::toNativeSeparators(m_firmwareFolder));
    if (UsesModuleLists()) {
        LbFirmwareModules->clear();
        ListModuleFirmware();
        return;
    }
    LbFirmwares->clear();
    ListFirmwareFiles(m_firmwareFolder);
}

void TFrameFirmwareUpdate::btnCancelClick()
{
    // Tested before m_running, since a download can take place within a run and the request would
    // otherwise be ignored. Only a flag is set here; the waiting download notices it and ends by
    // itself.
    if (m_downloading) {
        m_downloadCancelled = true;
        return;
    }
    // A run cannot be abandoned halfway: the device would be left in its bootloader.
    if (m_running) {
        return;
    }
    TFormAux::CloseAuxForm();
}

// Follows the step counter by polling: 0 gives 0, 3 gives 60 and 4 gives 80 percent. From 5 on,
// the bar is filled and the timer stops itself, so a new run has to start it again. Steps shorter
// than the interval may not show.
void TFrameFirmwareUpdate::TimerProgressoTimer()
{
    if (m_stepCounter >= 5) {
        prbProgresso->setValue(prbProgresso->maximum());
        TimerProgresso->stop();
        return;
    }
    prbProgresso->setValue(20 * m_stepCounter);
}

// SetRunning installs this on the host window for the length of a run. Returning true keeps the
// event from the window, and events of other objects or outside a run pass on unchanged.
bool TFrameFirmwareUpdate::eventFilter(QObject* watched, QEvent* event)
{
    if (m_running && watched == window()) {
        if (event->type() == QEvent::Close) {
            // Closing during a download stops the download; the screen stays for its outcome.
            m_downloadCancelled = m_downloadCancelled || m_downloading;
            event->ignore();
            return true;
        }
        // Handled apart from the close event, because a QDialog turns Escape into a rejection of
        // its own.
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TFrameFirmwareUpdate::SetRunning(bool running)
{
    // Set before the controls change, so that a selection handler fired meanwhile already sees the
    // new state.
    m_running = running;
    QWidget* host = window();
    // The screen filters its host and not itself, so as a window of its own it installs no filter.
    if (host != this) {
        if (running) {
            host->installEventFilter(this);
        } else {
            host->removeEventFilter(this);
        }
    }
    for (QWidget* control : std::initializer_list<QWidget*>{
             ButtonAplicarFirmware, ButtonBrowseFirmwares, ButtonOnlineFirmwares, LbFirmwares, LbModules,
             LbFirmwareModules, cbPorta, btnRefresh, btnCancel}) {
        control->setEnabled(!running);
    }
    if (!running) {
        // Must follow the loop, which has just enabled the button like the other controls. Here it
        // is put back to what the mode and the selection allow.
        ButtonAplicarFirmware->setEnabled(!m_fastMode && HasPickedFile());
    }
}

// For a device not in its bootloader this empties the line, so it also serves to wipe the result
// of an earlier run.
void TFrameFirmwareUpdate::ShowDeviceState()
{
    // An update broken off, or the program ended during one, leaves the device in its bootloader:
    // it does nothing until a firmware is written to it again.
    ShowResult(m_deviceInBootloader ? Text(kTextFoundInBootloader) : QString(), m_deviceInBootloader);
}

// Replaces both text and colour, so the last call wins and no colour is left over from an earlier
// message.
void TFrameFirmwareUpdate::ShowResult(const QString& text, bool failure)
{
    LabelFirmwareUpdateResult->setText(text);
    LabelFirmwareUpdateResult->setStyleSheet(failure ? QStringLiteral("color: #d00000;")
                                                     : QStringLiteral("color: #006f99;"));
}
