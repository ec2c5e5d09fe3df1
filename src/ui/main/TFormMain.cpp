// Building the main window: its layouts and handlers.

#include "ui/main/TFormMain.h"

#include <utility>

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QEvent>
#include <QtCore/QLoggingCategory>
#include <QtCore/QPointer>
#include <QtCore/QThread>
#include <QtCore/QTimer>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtWidgets/QApplication>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QStackedLayout>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include "comm/BleOperations.h"
#include "comm/BleQtLink.h"
#include "model/readers/CDescriptionsController.h"
#include "services/CConfigurationController.h"
#include "services/CFilesController.h"
#include "services/CFilesControllerFavorites.h"
#include "services/CLogController.h"
#include "services/CTranslationController.h"
#include "services/PasswordStore.h"
#include "services/QtTranslations.h"
#include "services/UpdateFailureTexts.h"
#include "session/CToolBarLayout.h"
#include "ui/dialogs/CAppearance.h"
#include "ui/dialogs/TDialogAbout.h"
#include "ui/dialogs/TFormAux.h"
#include "ui/dialogs/TFormLog.h"
#include "ui/main/TCaptionButton.h"
#include "ui/main/TFormMainPanels.h"
#include "ui/main/TScreenFrame.h"

// Set by the constructor and cleared by the destructor; null while no main window exists, so users
// of it have to test it.
TFormMain* FormMain = nullptr;

namespace {
Q_LOGGING_CATEGORY(lcFormMain, "orvalis.ui.TFormMain")

constexpr int kHomeButtonWidth = 180;
constexpr int kHomeButtonHeight = 170;
// Fits a stacked caption button exactly: its 46 pixels plus the 2 pixels above and 2 below that
// AddToolButton sets as panel margins. Raise it together with those values.
constexpr int kToolBarHeight = 50;
constexpr int kHomeIconSize = 80;
constexpr int kTextPasswordKeptForRun = 2086;
constexpr int kToolIconSize = 20;

const QString kLogoPicture = QString::fromLatin1(CAppearance::kProgramLogo);
// The maker's site; the link's target is a setting of the program.
const QString kMakerLinkText = QStringLiteral("Karvo");

} // namespace

// The order matters: widgets and timers exist before ConnectHandlers uses them, the callbacks are
// installed before the preferences are loaded, and the captions are translated once preferences
// and translations are in place.
TFormMain::TFormMain(QWidget* parent)
    : QMainWindow(parent)
{
    // The single instance and the other windows look for this name.
    setObjectName(QStringLiteral("TFormMain"));
    setWindowTitle(QStringLiteral("Orvalis"));
    // Set before the widgets are built, so during the rest of the constructor FormMain points to a
    // window that is still incomplete.
    FormMain = this;

    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("pnlClient"));
    auto* clientLayout = new QGridLayout(client);
    clientLayout->setContentsMargins(0, 0, 0, 0);
    pnlMain = new QStackedWidget(client);
    pnlMain->setObjectName(QStringLiteral("pnlMain"));
    clientLayout->addWidget(pnlMain, 0, 0);
    pnlHome = new QWidget(pnlMain);
    pnlHome->setObjectName(QStringLiteral("pnlHome"));
    pnlScreens = new QWidget(pnlMain);
    pnlScreens->setObjectName(QStringLiteral("pnlScreens"));
    pnlMain->addWidget(pnlHome);
    pnlMain->addWidget(pnlScreens);
    BuildHomeLayout(pnlHome);
    BuildScreenLayout(pnlScreens);
    // Has to run before the next line, which puts pnlFade into the same grid cell as pnlMain so
    // that both cover the same area of the client.
    BuildOverlay(client);
    clientLayout->addWidget(pnlFade, 0, 0);
    setCentralWidget(client);
    // Nothing of the window can be hidden from a context menu.
    setContextMenuPolicy(Qt::NoContextMenu);
    resize(kClientWidth, kClientHeight);
    setMinimumSize(1000, 600);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        // Subtracts half the window from the screen's centre, so the size has to be set first.
        // With a free area of 1920 x 1040 at the origin and a window of 1200 x 700 that is (959,
        // 519) - (599, 349) = (360, 170).
        move(screen->availableGeometry().center() - rect().center());
    }

    // The timers are only set up here, not started. TimerUpdate and TimerDescriptor fire once per
    // start, and starting one again while it is pending restarts its interval, so a burst of
    // starts gives one timeout.
    TimerUpdate = new QTimer(this);
    TimerUpdate->setObjectName(QStringLiteral("TimerUpdate"));
    TimerUpdate->setInterval(50);
    TimerUpdate->setSingleShot(true);
    TimerGetDescriptorMessages = new QTimer(this);
    TimerGetDescriptorMessages->setObjectName(QStringLiteral("TimerGetDescriptorMessages"));
    // Not a single shot, unlike the other two: once started it fires every 300 ms until it is
    // stopped.
    TimerGetDescriptorMessages->setInterval(300);
    TimerDescriptor = new QTimer(this);
    TimerDescriptor->setObjectName(QStringLiteral("TimerDescriptor"));
    TimerDescriptor->setInterval(100);
    TimerDescriptor->setSingleShot(true);
    // Comes after both layouts and the three timers, because a connection needs its sender to
    // exist already.
    ConnectHandlers();

    // Lines from any thread come here; a QPointer guards against a line arriving after the window
    // has gone (the sink is cleared in the destructor, but a queued call may still be pending).
    const QPointer<TFormMain> self(this);
    CLogController::SetLogSink([self](const QString& line) {
        if (self) {
            self->Log(line);
        }
    });
    // The Bluetooth LE transport's lines go to the log window as they stand.
    CCommunicationController::SetBluetoothLogWindow([self](const QString& line) {
        if (self) {
            self->Log(line);
        }
    });
    // The pop-up host freezes the client area while it is open.
    TFormAux::SetBusyOverlayHandler([self](bool on) {
        if (self) {
            self->ShowBusyOverlay(on);
        }
    });

    // The user data folder and its subfolders.
    const QString userFolder = CConfigurationController::GetUserDataFolder() + QLatin1Char('/');
    // Both folder strings end in a slash, so a file name can be appended directly.
    favoritesFolder = userFolder + QStringLiteral("Favorite_Files/");
    for (const char* folder : {"filespath", "Devices_Files", "Favorite_Files", "Log"}) {
        // mkpath also creates missing parents and succeeds when the folder is already there, so
        // this can run at every start.
        QDir().mkpath(userFolder + QLatin1String(folder));
    }
    screenState = 0;
    previousScreenState = 0;
    QString message;
    // A failed load does not stop the window: its message is kept in m_startMessages and the
    // constructor goes on with whatever values the configuration controller then returns.
    if (CConfigurationController::LoadPreferences(&message) != CConfigurationController::kConfigOk) {
        m_startMessages << message;
    }
    telemetryDisabled = CConfigurationController::GetTelemetryDisabled() != 0;
    // The language is asked of the configuration controller, so this block follows
    // LoadPreferences. TranslateCaptions comes last, when the widgets exist and the texts for that
    // language have been loaded.
    CTranslationController::LoadTranslations();
    QtTranslations::Install(CConfigurationController::GetLanguage());
    UpdateFailureTexts::LoadOrEnglish(CTranslationController::StringsFolder(),
                                      CConfigurationController::GetLanguage());
    TranslateCaptions();
    // Without a keyring the device password lasts only for this run: said once, in the log.
    if (CConfigurationController::GetPasswordStore()->KeepsSecretsForRunOnly()) {
        // Needs the translations loaded above, since the message is fetched as finished text here
        // and not looked up again when it is output.
        m_startMessages << CTranslationController::GetText(kTextPasswordKeptForRun);
    }
    overlayText.clear();
    rampSoakOpen = false;
    passwordAccepted = true;
}

// Takes the window apart in the reverse sense of its use: screens are hidden first, then the
// callbacks that lead back here are removed, then the workers end, and the global pointer goes
// last.
TFormMain::~TFormMain()
{
    // Screens react to being hidden by calling back into this window: let them do so while it is whole,
    // not from QWidget's destructor, when only its QWidget part is left.
    for (TScreenFrame* frame : findChildren<TScreenFrame*>()) {
        frame->hide();
    }
    // These handlers are held outside the window and would outlive it. Handing over empty
    // functions drops the lambdas; a call already queued is caught by their QPointer.
    CLogController::SetLogSink({});
    CCommunicationController::SetBluetoothLogWindow({});
    TFormAux::SetBusyOverlayHandler({});
    CFilesController::SetRackProvider({});
    // The workers end before the window they report to.
    descriptorThread.reset();
    // Null when no usage thread was created. It is told to stop before it is destroyed, while the
    // window's members are still valid.
    if (usageThread) {
        usageThread->Stop();
        usageThread.reset();
    }
    // Clears the pointer only if it is still this window's. If a second window was built
    // meanwhile, FormMain already names that one, and destroying the older window must leave it
    // alone.
    if (FormMain == this) {
        FormMain = nullptr;
    }
}

// Switches the use of Bluetooth LE on or off. The link is created at the first enabling and kept
// when it is disabled, so enabling again reuses it. Returns false only when creating it threw a
// standard exception; disabling succeeds without touching the link.
bool TFormMain::SetBluetoothEnabled(bool enabled)
{
    // Lowered first, so that a failed creation leaves Bluetooth disabled even if it was enabled
    // before the call.
    bluetoothEnabled = false;
    if (!enabled) {
        return true;
    }
    try {
        // A link handed in through SetBluetoothComponent is kept, and no BleQtLink is created
        // then.
        if (!bluetoothLE) {
            bluetoothLE = std::make_shared<BleQtLink>();
        }
    } catch (const std::exception& error) {
        qCWarning(lcFormMain) << "Bluetooth LE component not created:" << error.what();
        return false;
    }
    bluetoothEnabled = true;
    return true;
}

// Callers get null while Bluetooth is disabled, even though the link itself may still exist; they
// share ownership of what they receive.
std::shared_ptr<BleLink> TFormMain::BluetoothLE() const { return bluetoothEnabled ? bluetoothLE : nullptr; }

// Replaces the link without changing whether Bluetooth is enabled. After passing null,
// BluetoothLE() returns null until SetBluetoothEnabled(true) creates a new one.
void TFormMain::SetBluetoothComponent(std::shared_ptr<BleLink> component)
{
    bluetoothLE = std::move(component);
}

QString TFormMain::VersionText() { return TDialogAbout::GetVersionText(); }

// Needs pnlHome set, as it is the button's first parent. Adding the row of buttons to the
// content's layout later moves the button to that widget.
QToolButton* TFormMain::AddHomeButton(const QString& name)
{
    auto* button = new TCaptionButton(TCaptionButton::Shape::Home, pnlHome);
    button->setObjectName(name);
    // The Home shape takes its picture's side from this size: 80 pixels in a button 180 wide start
    // at x = (180 - 80) / 2 = 50 and y = 22, ending at 102, ahead of the caption at 112.
    button->setIconSize(QSize(kHomeIconSize, kHomeIconSize));
    button->setFixedSize(kHomeButtonWidth, kHomeButtonHeight);
    button->installEventFilter(this);
    return button;
}

// Background and content share the grid's single cell. The content is created second, so it lies
// above the background in the stacking order and its controls receive the mouse.
void TFormMain::BuildHomeLayout(QWidget* page)
{
    auto* stack = new QGridLayout(page);
    stack->setContentsMargins(0, 0, 0, 0);
    imgBackground = new THomeBackground(page);
    stack->addWidget(imgBackground, 0, 0);

    auto* content = new QWidget(page);
    content->setObjectName(QStringLiteral("pnlHomeContent"));
    stack->addWidget(content, 0, 0);
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(24, 18, 24, 14);

    auto* top = new QHBoxLayout;
    // Takes the free width of the row and so pushes the options button to the right edge.
    top->addStretch(1);
    pnlIniButtons = new QFrame(content);
    pnlIniButtons->setObjectName(QStringLiteral("pnlIniButtons"));
    auto* iniLayout = new QHBoxLayout(pnlIniButtons);
    iniLayout->setContentsMargins(2, 2, 2, 2);
    auto* auxOptions = new QFrame(pnlIniButtons);
    auxOptions->setObjectName(QStringLiteral("pnlAuxOptions2"));
    auto* auxLayout = new QHBoxLayout(auxOptions);
    auxLayout->setContentsMargins(0, 0, 0, 0);
    btnOptions = new QToolButton(auxOptions);
    btnOptions->setObjectName(QStringLiteral("btnOptions"));
    btnOptions->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    btnOptions->setIconSize(QSize(kToolIconSize, kToolIconSize));
    btnOptions->setCursor(Qt::PointingHandCursor);
    btnOptions->installEventFilter(this);
    auxLayout->addWidget(btnOptions);
    iniLayout->addWidget(auxOptions);
    top->addWidget(pnlIniButtons);
    layout->addLayout(top);

    layout->addStretch(2);
    imgLogo = new QLabel(content);
    imgLogo->setObjectName(QStringLiteral("imgLogo"));
    imgLogo->setPixmap(CAppearance::Pixmap(kLogoPicture, QSize(320, 80), devicePixelRatioF()));
    layout->addWidget(imgLogo, 0, Qt::AlignHCenter);
    layout->addStretch(2);

    // The four home actions, evenly spread between the outer two.
    auto* buttons = new QHBoxLayout;
    btnReadDevice = AddHomeButton(QStringLiteral("btnReadDevice"));
    btnCreateConfiguration = AddHomeButton(QStringLiteral("btnCreateConfiguration"));
    btnDiagnostic = AddHomeButton(QStringLiteral("btnDiagnostic"));
    btnOpenConfiguration = AddHomeButton(QStringLiteral("btnOpenConfiguration"));
    // One stretch before the first button and one after each gives five equal stretches around
    // four buttons of fixed width, so extra window width goes into the gaps alone.
    buttons->addStretch(1);
    for (QToolButton* button : {btnReadDevice, btnCreateConfiguration, btnDiagnostic, btnOpenConfiguration}) {
        buttons->addWidget(button);
        buttons->addStretch(1);
    }
    layout->addLayout(buttons);
    layout->addSpacing(24);
    lblDescriptors = new QLabel(content);
    lblDescriptors->setObjectName(QStringLiteral("lblDescriptors"));
    lblDescriptors->setAlignment(Qt::AlignCenter);
    lblDescriptors->setText(QStringLiteral("Por favor, aguarde. Carregando descritores..."));
    lblDescriptors->setVisible(false);
    // The label keeps its room while hidden, so that the buttons do not move when loading ends.
    QSizePolicy policy = lblDescriptors->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    lblDescriptors->setSizePolicy(policy);
    layout->addWidget(lblDescriptors);
    layout->addStretch(3);

    auto* bottom = new QHBoxLayout;
    lbVersion = new QLabel(content);
    lbVersion->setObjectName(QStringLiteral("lbVersion"));
    bottom->addWidget(lbVersion);
    bottom->addStretch(1);
    lnkKarvo = new QLabel(content);
    lnkKarvo->setObjectName(QStringLiteral("lnkKarvo"));
    // The href is only a marker. By default QLabel does not open links itself but emits
    // linkActivated, which ConnectHandlers passes to lnkKarvoLinkClick.
    lnkKarvo->setText(QStringLiteral("<a href=\"maker\">%1</a>").arg(kMakerLinkText));
    bottom->addWidget(lnkKarvo);
    layout->addLayout(bottom);
}

// Makes a framed holder in the tool bar with a caption button inside; an empty buttonName gives a
// bare spacer instead. pnlButtons has to exist, being the parent. The widgets belong to their Qt
// parents, and the returned struct only points to them.
TFormMain::ToolButton TFormMain::AddToolButton(const QString& panelName, const QString& buttonName)
{
    ToolButton tool;
    tool.panel = new QFrame(pnlButtons);
    tool.panel->setObjectName(panelName);
    // A dynamic property, which a style sheet can match to address the holders as a group rather
    // than by object name.
    tool.panel->setProperty("toolHolder", true);
    auto* layout = new QHBoxLayout(tool.panel);
    layout->setContentsMargins(1, 2, 1, 2);
    if (!buttonName.isEmpty()) {
        tool.button = new TCaptionButton(TCaptionButton::Shape::Tool, tool.panel);
        tool.button->setObjectName(buttonName);
        tool.button->setProperty("toolButton", true);
        tool.button->setIconSize(QSize(kToolIconSize, kToolIconSize));
        tool.button->installEventFilter(this);
        layout->addWidget(tool.button);
    } else {
        // A spacer has no button to give it a width, so it gets 8 pixels.
        tool.panel->setFixedWidth(8);
    }
    // The copy points to the same widgets as the returned one. BuildScreenLayout adds panels from
    // left to right, so the list follows the order of the bar.
    m_toolButtons.push_back(tool);
    return tool;
}

// Stacks the heading, the area for the screens and the tool bar without spacing. Only the middle
// part stretches: a page 600 pixels high leaves it 600 - 56 - 50 = 494.
void TFormMain::BuildScreenLayout(QWidget* page)
{
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    pnlTop = new QFrame(page);
    pnlTop->setObjectName(QStringLiteral("pnlTop"));
    // With margins of 6 above and below, 44 pixels remain, enough for the logo's 40.
    pnlTop->setFixedHeight(56);
    auto* top = new QHBoxLayout(pnlTop);
    top->setContentsMargins(16, 6, 16, 6);
    pnlLogo = new QLabel(pnlTop);
    pnlLogo->setObjectName(QStringLiteral("pnlLogo"));
    pnlLogo->setPixmap(CAppearance::Pixmap(kLogoPicture, QSize(160, 40), devicePixelRatioF()));
    top->addWidget(pnlLogo);
    top->addSpacing(24);
    pnlDeviceInformation = new QFrame(pnlTop);
    pnlDeviceInformation->setObjectName(QStringLiteral("pnlDeviceInformation"));
    auto* information = new QHBoxLayout(pnlDeviceInformation);
    information->setContentsMargins(0, 0, 0, 0);
    lbSelectDevice = new QLabel(QStringLiteral("DEVICE SELECTION"), pnlDeviceInformation);
    lbSelectDevice->setObjectName(QStringLiteral("lbSelectDevice"));
    information->addWidget(lbSelectDevice);
    // The stretch gives this panel the spare width, which keeps the search box at the right edge.
    top->addWidget(pnlDeviceInformation, 1);
    pnlSearch = new QFrame(pnlTop);
    pnlSearch->setObjectName(QStringLiteral("pnlSearch"));
    auto* search = new QHBoxLayout(pnlSearch);
    search->setContentsMargins(0, 0, 0, 0);
    edtSearch = new QLineEdit(pnlSearch);
    edtSearch->setObjectName(QStringLiteral("edtSearch"));
    edtSearch->setFixedWidth(280);
    search->addWidget(edtSearch);
    lbClearFilter = new QLabel(QStringLiteral("\u2715"), pnlSearch); // a drawn cross, not the letter
    lbClearFilter->setObjectName(QStringLiteral("lbClearFilter"));
    lbClearFilter->setCursor(Qt::PointingHandCursor);
    // QLabel has no clicked signal, so the window has to watch the label's mouse events through
    // its event filter.
    lbClearFilter->installEventFilter(this);
    search->addWidget(lbClearFilter);
    top->addWidget(pnlSearch);
    layout->addWidget(pnlTop);

    pnlFrame = new QWidget(page);
    pnlFrame->setObjectName(QStringLiteral("pnlFrame"));
    // Lets this plain widget paint a background set by a style sheet.
    pnlFrame->setAttribute(Qt::WA_StyledBackground, true);
    frameStack = new QStackedLayout(pnlFrame);
    frameStack->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(pnlFrame, 1);

    pnlButtons = new QFrame(page);
    pnlButtons->setObjectName(QStringLiteral("pnlButtons"));
    pnlButtons->setFixedHeight(kToolBarHeight);
    auto* bar = new QHBoxLayout(pnlButtons);
    bar->setContentsMargins(8, 0, 8, 0);
    bar->setSpacing(4);
    // Derives the button's name from the panel's by cutting the six characters of the prefix:
    // pnlBtnHome gives Home and then btnHome. pnlGap keeps an empty name and becomes a spacer. Any
    // other name is expected to begin with pnlBtn.
    const auto add = [this, bar](const QString& panelName) {
        QString buttonName;
        if (panelName != QStringLiteral("pnlGap")) {
            buttonName = QStringLiteral("btn") + panelName.mid(QStringLiteral("pnlBtn").size());
        }
        const ToolButton tool = AddToolButton(panelName, buttonName);
        bar->addWidget(tool.panel);
        return tool.button;
    };
    // Ties panel names to the members that hold their buttons. A new button needs an entry here,
    // and its panel has to be listed in CToolBarLayout, since otherwise the member is not set
    // although ConnectHandlers uses it.
    const std::pair<const char*, QToolButton**> kMembers[] = {
        {"pnlBtnHome", &btnHome},
        {"pnlBtnBack", &btnBack},
        {"pnlBtnManual", &btnManual},
        {"pnlBtnSendKarvo", &btnSendKarvo},
        {"pnlBtnFirmwareUpdate", &btnFirmwareUpdate},
        {"pnlBtnExportFavorite", &btnExportFavorite},
        {"pnlBtnSendBatch", &btnSendBatch},
        {"pnlBtnChangeModel", &btnChangeModel},
        {"pnlBtnConfigReport", &btnConfigReport},
        {"pnlBtnSendDevice", &btnSendDevice},
        {"pnlBtnEditModules", &btnEditModules},
        {"pnlBtnSaveFile", &btnSaveFile},
        {"pnlBtnRAS", &btnRAS},
        {"pnlBtnRASModel", &btnRASModel},
        {"pnlBtnResetRAS", &btnResetRAS},
        {"pnlBtnSelectNewDevice", &btnSelectNewDevice},
        {"pnlBtnLog", &btnLog},
        {"pnlBtnApplyRAS", &btnApplyRAS},
        {"pnlBtnRestartScan", &btnRestartScan},
        {"pnlBtnStatus", &btnStatus},
    };
    // Adds the panel to the end of the bar and stores its button in the member of the same name. A
    // gap matches no entry, so nothing is stored for it.
    const auto place = [&add, &kMembers](const QString& panelName) {
        QToolButton* button = add(panelName);
        for (const auto& [name, member] : kMembers) {
            if (panelName == QLatin1String(name)) {
                *member = button;
            }
        }
    };
    for (const QString& panelName : CToolBarLayout::LeftPanels()) {
        place(panelName);
    }
    // Separates the two groups: the left panels stay at the left edge and those added after it
    // move to the right edge.
    bar->addStretch(1);
    for (const QString& panelName : CToolBarLayout::RightPanels()) {
        place(panelName);
    }
    layout->addWidget(pnlButtons);

    // Called last, when the buttons of both pages exist; the constructor builds the home page
    // before this one.
    ResetButtonPictures();
}

// Meant to run once per window, from the constructor. A second call would connect each signal
// again, and one click would then run its handler twice.
void TFormMain::ConnectHandlers()
{
    connect(btnReadDevice, &QToolButton::clicked, this, &TFormMain::btnReadDeviceClick);
    connect(btnCreateConfiguration, &QToolButton::clicked, this, &TFormMain::btnCreateConfigurationClick);
    connect(btnOpenConfiguration, &QToolButton::clicked, this, &TFormMain::btnOpenConfigurationClick);
    connect(btnDiagnostic, &QToolButton::clicked, this, &TFormMain::btnDiagnosticClick);
    connect(btnOptions, &QToolButton::clicked, this, &TFormMain::btnOptionsClick);
    connect(btnHome, &QToolButton::clicked, this, &TFormMain::btnHomeClick);
    connect(btnBack, &QToolButton::clicked, this, &TFormMain::btnBackClick);
    connect(btnManual, &QToolButton::clicked, this, &TFormMain::btnManualClick);
    connect(btnSendKarvo, &QToolButton::clicked, this, &TFormMain::btnSendKarvoClick);
    connect(btnFirmwareUpdate, &QToolButton::clicked, this, &TFormMain::btnFirmwareUpdateClick);
    connect(btnExportFavorite, &QToolButton::clicked, this, &TFormMain::btnExportFavoriteClick);
    connect(btnSendBatch, &QToolButton::clicked, this, &TFormMain::btnSendBatchClick);
    connect(btnChangeModel, &QToolButton::clicked, this, &TFormMain::btnChangeModelClick);
    connect(btnConfigReport, &QToolButton::clicked, this, &TFormMain::btnConfigReportClick);
    connect(btnSendDevice, &QToolButton::clicked, this, &TFormMain::btnSendDeviceClick);
    connect(btnEditModules, &QToolButton::clicked, this, &TFormMain::btnEditModulesClick);
    connect(btnSaveFile, &QToolButton::clicked, this, &TFormMain::btnSaveFileClick);
    connect(btnRAS, &QToolButton::clicked, this, &TFormMain::btnRASClick);
    connect(btnRASModel, &QToolButton::clicked, this, &TFormMain::btnRASModelClick);
    connect(btnResetRAS, &QToolButton::clicked, this, &TFormMain::btnResetRASClick);
    connect(btnSelectNewDevice, &QToolButton::clicked, this, &TFormMain::btnSelectNewDeviceClick);
    connect(btnLog, &QToolButton::clicked, this, &TFormMain::btnLogClick);
    connect(btnApplyRAS, &QToolButton::clicked, this, &TFormMain::btnApplyRASClick);
    connect(btnRestartScan, &QToolButton::clicked, this, &TFormMain::btnRestartScanClick);
    connect(btnStatus, &QToolButton::clicked, this, &TFormMain::btnStatusClick);
    // textChanged also fires when the program sets or clears the text, so the filter follows those
    // changes as well as typing. In other states, or before the screen has been created, the text
    // has no effect here.
    connect(edtSearch, &QLineEdit::textChanged, this, [this](const QString& text) {
        // The search box filters the tiles of the screen shown.
        if (screenState == CToolBarLayout::kStateScan && deviceScanScreen) {
            deviceScanScreen->edtSearchChange(text);
        } else if (screenState == CToolBarLayout::kStateSelectDevice && selectDeviceScreen) {
            selectDeviceScreen->edtSearchChange(text);
        }
    });
    connect(lnkKarvo, &QLabel::linkActivated, this, &TFormMain::lnkKarvoLinkClick);
    CreateHiddenActions();
    connect(TimerUpdate, &QTimer::timeout, this, &TFormMain::TimerUpdateTimer);
    connect(TimerGetDescriptorMessages, &QTimer::timeout, this, &TFormMain::TimerGetDescriptorMessagesTimer);
    connect(TimerDescriptor, &QTimer::timeout, this, &TFormMain::TimerDescriptorTimer);
}

// Reacts to changes of width only, because the fit of the bar and the number of tiles in a row
// depend on it; a change of height alone ends at the comparison.
void TFormMain::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    if (width() == lastWidth) {
        return;
    }
    // Remembered before the work starts, so a resize event with the same width that arrives during
    // it returns at once.
    lastWidth = width();
    FitToolBar();
    // The layouts place the controls; the screens with tiles rebuild them for the new width.
    if (deviceScanScreen) {
        deviceScanScreen->RelayoutTiles();
    }
    if (selectDeviceScreen) {
        selectDeviceScreen->BuildTiles();
    }
}

// Does nothing until the log form has been created. The title is fetched at each call, so it
// follows a change of language, and raise brings a window that is already open to the front.
void TFormMain::ShowLog()
{
    if (logForm != nullptr) {
        logForm->SetTitle(CTranslationController::GetText(57));
        logForm->show();
        logForm->raise();
    }
}
