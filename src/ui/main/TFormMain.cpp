// Building the main window: its layouts, captions, hover feedback and busy overlay.

#include "ui/main/TFormMain.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QEvent>
#include <QtCore/QPointer>
#include <QtCore/QThread>
#include <QtCore/QTimer>
#include <QtGui/QDesktopServices>
#include <QtGui/QGuiApplication>
#include <QtGui/QPainter>
#include <QtGui/QScreen>
#include <QtWidgets/QApplication>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QStackedLayout>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QStyle>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include "model/readers/CDescriptionsController.h"
#include "services/CConfigurationController.h"
#include "services/CFilesController.h"
#include "services/CFilesControllerFavorites.h"
#include "services/CLogController.h"
#include "services/CTranslationController.h"
#include "ui/main/CAppearance.h"
#include "ui/main/CToolBarLayout.h"
#include "ui/main/TCaptionButton.h"
#include "ui/main/TDialogAbout.h"
#include "ui/main/TFormAux.h"
#include "ui/main/TFormLog.h"
#include "ui/main/TScreenFrame.h"

TFormMain* FormMain = nullptr;

// The home background: the home picture stretched over the whole client area.
class THomeBackground : public QWidget
{
public:
    explicit THomeBackground(QWidget* parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("imgBackground"));
    }

    void LoadPicture(const QString& pictureName)
    {
        m_picture = pictureName;
        m_pixmap = QPixmap();
        update();
    }
    void ClearPicture() { LoadPicture({}); }
    QString Picture() const { return m_picture; }

protected:
    void paintEvent(QPaintEvent* /*event*/) override
    {
        if (m_picture.isEmpty()) {
            return;
        }
        if (m_pixmap.size() != size() * devicePixelRatioF()) {
            m_pixmap = CAppearance::Pixmap(m_picture, size(), devicePixelRatioF());
        }
        QPainter painter(this);
        painter.drawPixmap(0, 0, m_pixmap);
    }

private:
    QString m_picture;
    QPixmap m_pixmap;
};

// The busy overlay: a picture of the client area taken when it was switched on, under a light veil,
// with the overlay caption and the progress bar in the middle.
class TFadePanel : public QWidget
{
public:
    explicit TFadePanel(QWidget* parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("pnlFade"));
        auto* layout = new QVBoxLayout(this);
        layout->addStretch(1);
        caption = new QLabel(this);
        caption->setObjectName(QStringLiteral("lblFadeCaption"));
        caption->setAlignment(Qt::AlignCenter);
        caption->setWordWrap(true);
        layout->addWidget(caption, 0, Qt::AlignHCenter);
        layout->addSpacing(20);
        progress = new QProgressBar(this);
        progress->setObjectName(QStringLiteral("prbProgresso"));
        progress->setFixedSize(500, 25);
        progress->setRange(0, 100);
        progress->setFormat(QStringLiteral("%p%"));
        progress->hide();
        layout->addWidget(progress, 0, Qt::AlignHCenter);
        layout->addStretch(1);
    }

    void SetSnapshot(const QPixmap& snapshot)
    {
        m_snapshot = snapshot;
        update();
    }

    QLabel* caption = nullptr;
    QProgressBar* progress = nullptr;

protected:
    void paintEvent(QPaintEvent* /*event*/) override
    {
        QPainter painter(this);
        painter.drawPixmap(0, 0, m_snapshot);
        painter.fillRect(rect(), QColor(255, 255, 255, 140));
    }

private:
    QPixmap m_snapshot;
};

namespace {
constexpr int kHomeButtonWidth = 180;
constexpr int kHomeButtonHeight = 170;
constexpr int kToolBarHeight = 50;
constexpr int kHomeIconSize = 80;
constexpr int kToolIconSize = 20;
constexpr int kTextDeviceSelection = 79;

const QString kHomePicture = QStringLiteral("bg_orvalis_1280px.png");
const QString kLogoPicture = QStringLiteral("logo_orvalis.svg");
// The maker's site; the link's target is a setting of the program.
const QString kMakerLinkText = QStringLiteral("Karvo");

// Captions by text number (an empty number: a caption that stays as written).
struct TCaption
{
    const char* control;
    int text;
    const char* literal;
};

const TCaption kCaptions[] = {
    {"btnCreateConfiguration", 46, nullptr},
    {"btnDiagnostic", 47, nullptr},
    {"btnOpenConfiguration", 48, nullptr},
    {"btnReadDevice", 49, nullptr},
    {"btnBack", 50, nullptr},
    {"btnHome", 51, nullptr},
    {"btnOptions", 52, nullptr},
    {"btnConfigReport", 123, nullptr},
    {"btnRestartScan", 122, nullptr},
    {"btnApplyRAS", 53, nullptr},
    {"btnChangeModel", 54, nullptr},
    {"btnExportFavorite", 55, nullptr},
    {"btnLog", 57, nullptr},
    {"btnManual", 58, nullptr},
    {"btnResetRAS", 60, nullptr},
    {"btnRASModel", 1428, nullptr},
    {"btnSaveFile", 61, nullptr},
    {"btnEditModules", 0, "SLOTS"},
    {"btnSelectNewDevice", 62, nullptr},
    {"btnSendBatch", 63, nullptr},
    {"btnSendDevice", 64, nullptr},
    {"btnSendKarvo", 65, nullptr},
    {"btnStatus", 66, nullptr},
    {"btnRAS", 59, nullptr},
    {"btnFirmwareUpdate", 56, nullptr},
};

enum class Accent
{
    Blue,
    Orange
};

// Hover feedback: the picture on entering and on leaving, the accent colour and the holder panel.
struct THover
{
    const char* button;
    const char* holder; // empty: the home buttons, whose panel is not recoloured
    Accent accent;
    const char* enterPicture;
    const char* leavePicture;
};

const THover kHovers[] = {
    {"btnReadDevice", "", Accent::Blue, "ler_dispositivo_blue_icon_80px.png",
     "ler_dispositivo_white_icon_80px.png"},
    {"btnCreateConfiguration", "", Accent::Blue, "criar_config_blue_icon_80px.png",
     "criar_config_white_icon_80px.png"},
    {"btnDiagnostic", "", Accent::Blue, "diagnostico_blue_icon_80px.png", "diagnostico_white_icon_80px.png"},
    {"btnOpenConfiguration", "", Accent::Blue, "abrir_config_blue_icon_80px.png",
     "abrir_config_white_icon_80px.png"},
    {"btnBack", "pnlBtnBack", Accent::Blue, "back_blue_icon.png", "back_white_icon.png"},
    {"btnHome", "pnlBtnHome", Accent::Blue, "home_blue_icon_20px.png", "home_white_icon_20px.png"},
    {"btnOptions", "pnlAuxOptions2", Accent::Blue, "ajustes_blue_icon_20px.png",
     "ajustes_white_icon_20px.png"},
    {"btnFirmwareUpdate", "pnlBtnFirmwareUpdate", Accent::Blue, "firmware_blue_icon_20px.png",
     "firmware_white_icon_20px.png"},
    {"btnExportFavorite", "pnlBtnExportFavorite", Accent::Blue, "exportar_favorito_blue_icon_20px.png",
     "exportar_favorito_white_icon_20px.png"},
    {"btnSaveFile", "pnlBtnSaveFile", Accent::Blue, "salvar_blue_icon_20px.png",
     "salvar_white_icon_20px.png"},
    {"btnSendDevice", "pnlBtnSendDevice", Accent::Blue, "enviar_para_dispositivo_blue_icon_20px.png",
     "enviar_para_dispositivo_white_icon_20px.png"},
    {"btnSendBatch", "pnlBtnSendBatch", Accent::Blue, "lote_blue_icon_20px.png", "lote_white_icon_20px.png"},
    {"btnChangeModel", "pnlBtnChangeModel", Accent::Blue, "converter_blue_icon_20px.png",
     "converter_white_icon_20px.png"},
    {"btnManual", "pnlBtnManual", Accent::Blue, "manual_blue_icon_20px.png", "manual_white_icon_20px.png"},
    {"btnSendKarvo", "pnlBtnSendKarvo", Accent::Blue, "suporte_blue_icon_20px.png",
     "suporte_white_icon_20px.png"},
    {"btnSelectNewDevice", "pnlBtnSelectNewDevice", Accent::Blue, "aplicar_blue_icon_20px.png",
     "aplicar_white_icon_20px.png"},
    {"btnRestartScan", "pnlBtnRestartScan", Accent::Blue, "scan_blue_icon_20px.png",
     "scan_white_icon_20px.png"},
    {"btnConfigReport", "pnlBtnConfigReport", Accent::Blue, "relatorio_config_blue_icon_20px.png",
     "relatorio_config_white_icon_20px.png"},
    {"btnEditModules", "pnlBtnEditModules", Accent::Blue, "editar_modulos_blue_icon_20px.png",
     "editar_modulos_white_icon_20px.png"},
    {"btnRAS", "pnlBtnRAS", Accent::Blue, "icon_ramps_blue_20px.png", "icon_ramps_white_20px.png"},
    {"btnApplyRAS", "pnlBtnApplyRAS", Accent::Orange, "aplicar_orange_icon_20px.png",
     "aplicar_white_icon_20px.png"},
    {"btnResetRAS", "pnlBtnResetRAS", Accent::Orange, "restaurar_config_orange_icon_20px.png",
     "restaurar_config_white_icon_20px.png"},
    {"btnRASModel", "pnlBtnRASModel", Accent::Orange, "diagnostico_orange_icon_80px.png",
     "diagnostico_white_icon_80px.png"},
    {"btnStatus", "pnlBtnStatus", Accent::Orange, "icon_visualizar_registradores_blue_20px.png",
     "icon_visualizar_registradores_white_20px.png"},
    {"btnLog", "pnlBtnLog", Accent::Orange, "log_blue_icon_20px.png", "log_white_icon_20px.png"},
};

const THover* FindHover(const QString& buttonName)
{
    for (const THover& hover : kHovers) {
        if (buttonName == QLatin1String(hover.button)) {
            return &hover;
        }
    }
    return nullptr;
}

void Repolish(QWidget* widget)
{
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
    widget->update();
}

void SetHovered(QWidget* widget, bool hovered, Accent accent)
{
    widget->setProperty("hovered", hovered);
    widget->setProperty("accent",
                        accent == Accent::Orange ? QStringLiteral("orange") : QStringLiteral("blue"));
    Repolish(widget);
}

void SetPicture(QToolButton* button, const QString& pictureName)
{
    button->setProperty("picture", pictureName);
    button->setIcon(CAppearance::Icon(pictureName));
}
} // namespace

TFormMain::TFormMain(QWidget* parent)
    : QMainWindow(parent)
{
    // The single instance and the other windows look for this name.
    setObjectName(QStringLiteral("TFormMain"));
    setWindowTitle(QStringLiteral("Orvalis"));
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
    BuildOverlay(client);
    clientLayout->addWidget(pnlFade, 0, 0);
    setCentralWidget(client);
    // Nothing of the window can be hidden from a context menu.
    setContextMenuPolicy(Qt::NoContextMenu);
    resize(kClientWidth, kClientHeight);
    setMinimumSize(1000, 600);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        move(screen->availableGeometry().center() - rect().center());
    }

    TimerUpdate = new QTimer(this);
    TimerUpdate->setObjectName(QStringLiteral("TimerUpdate"));
    TimerUpdate->setInterval(50);
    TimerUpdate->setSingleShot(true);
    TimerGetDescriptorMessages = new QTimer(this);
    TimerGetDescriptorMessages->setObjectName(QStringLiteral("TimerGetDescriptorMessages"));
    TimerGetDescriptorMessages->setInterval(300);
    TimerDescriptor = new QTimer(this);
    TimerDescriptor->setObjectName(QStringLiteral("TimerDescriptor"));
    TimerDescriptor->setInterval(100);
    TimerDescriptor->setSingleShot(true);
    ConnectHandlers();

    // Lines from any thread come here; a QPointer guards against a line arriving after the window
    // has gone (the sink is cleared in the destructor, but a queued call may still be pending).
    const QPointer<TFormMain> self(this);
    CLogController::SetLogSink([self](const QString& line) {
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
    favoritesFolder = userFolder + QStringLiteral("Favorite_Files/");
    for (const char* folder : {"filespath", "Devices_Files", "Favorite_Files", "Log"}) {
        QDir().mkpath(userFolder + QLatin1String(folder));
    }
    screenState = 0;
    previousScreenState = 0;
    QString message;
    if (CConfigurationController::LoadPreferences(&message) != CConfigurationController::kConfigOk) {
        m_startMessages << message;
    }
    telemetryDisabled = CConfigurationController::GetTelemetryDisabled() != 0;
    CTranslationController::LoadTranslations();
    TranslateCaptions();
    overlayText.clear();
    rampSoakOpen = false;
    passwordAccepted = true;
}

TFormMain::~TFormMain()
{
    CLogController::SetLogSink({});
    TFormAux::SetBusyOverlayHandler({});
    CFilesController::SetRackProvider({});
    // The workers end before the window they report to.
    descriptorThread.reset();
    if (usageThread) {
        usageThread->Stop();
        usageThread.reset();
    }
    if (FormMain == this) {
        FormMain = nullptr;
    }
}

QString TFormMain::VersionText() { return TDialogAbout::GetVersionText(); }

QToolButton* TFormMain::AddHomeButton(const QString& name)
{
    auto* button = new TCaptionButton(TCaptionButton::Shape::Home, pnlHome);
    button->setObjectName(name);
    button->setIconSize(QSize(kHomeIconSize, kHomeIconSize));
    button->setFixedSize(kHomeButtonWidth, kHomeButtonHeight);
    button->installEventFilter(this);
    return button;
}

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
    lnkKarvo->setText(QStringLiteral("<a href=\"maker\">%1</a>").arg(kMakerLinkText));
    bottom->addWidget(lnkKarvo);
    layout->addLayout(bottom);
}

TFormMain::ToolButton TFormMain::AddToolButton(const QString& panelName, const QString& buttonName)
{
    ToolButton tool;
    tool.panel = new QFrame(pnlButtons);
    tool.panel->setObjectName(panelName);
    tool.panel->setProperty("toolHolder", true);
    auto* layout = new QHBoxLayout(tool.panel);
    layout->setContentsMargins(1, 3, 1, 3);
    if (!buttonName.isEmpty()) {
        tool.button = new TCaptionButton(TCaptionButton::Shape::Tool, tool.panel);
        tool.button->setObjectName(buttonName);
        tool.button->setProperty("toolButton", true);
        tool.button->setIconSize(QSize(kToolIconSize, kToolIconSize));
        tool.button->installEventFilter(this);
        layout->addWidget(tool.button);
    } else {
        tool.panel->setFixedWidth(8);
    }
    m_toolButtons.push_back(tool);
    return tool;
}

void TFormMain::BuildScreenLayout(QWidget* page)
{
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    pnlTop = new QFrame(page);
    pnlTop->setObjectName(QStringLiteral("pnlTop"));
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
    top->addWidget(pnlDeviceInformation, 1);
    pnlSearch = new QFrame(pnlTop);
    pnlSearch->setObjectName(QStringLiteral("pnlSearch"));
    auto* search = new QHBoxLayout(pnlSearch);
    search->setContentsMargins(0, 0, 0, 0);
    edtSearch = new QLineEdit(pnlSearch);
    edtSearch->setObjectName(QStringLiteral("edtSearch"));
    edtSearch->setFixedWidth(280);
    search->addWidget(edtSearch);
    lbClearFilter = new QLabel(QStringLiteral("x"), pnlSearch);
    lbClearFilter->setObjectName(QStringLiteral("lbClearFilter"));
    lbClearFilter->setCursor(Qt::PointingHandCursor);
    lbClearFilter->installEventFilter(this);
    search->addWidget(lbClearFilter);
    top->addWidget(pnlSearch);
    layout->addWidget(pnlTop);

    pnlFrame = new QWidget(page);
    pnlFrame->setObjectName(QStringLiteral("pnlFrame"));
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
    const auto add = [this, bar](const QString& panelName) {
        QString buttonName;
        if (panelName != QStringLiteral("pnlGap")) {
            buttonName = QStringLiteral("btn") + panelName.mid(QStringLiteral("pnlBtn").size());
        }
        const ToolButton tool = AddToolButton(panelName, buttonName);
        bar->addWidget(tool.panel);
        return tool.button;
    };
    btnHome = add(QStringLiteral("pnlBtnHome"));
    btnBack = add(QStringLiteral("pnlBtnBack"));
    btnManual = add(QStringLiteral("pnlBtnManual"));
    btnSendKarvo = add(QStringLiteral("pnlBtnSendKarvo"));
    add(QStringLiteral("pnlGap"));
    btnFirmwareUpdate = add(QStringLiteral("pnlBtnFirmwareUpdate"));
    btnExportFavorite = add(QStringLiteral("pnlBtnExportFavorite"));
    btnSendBatch = add(QStringLiteral("pnlBtnSendBatch"));
    btnChangeModel = add(QStringLiteral("pnlBtnChangeModel"));
    btnConfigReport = add(QStringLiteral("pnlBtnConfigReport"));
    bar->addStretch(1);
    btnSendDevice = add(QStringLiteral("pnlBtnSendDevice"));
    btnEditModules = add(QStringLiteral("pnlBtnEditModules"));
    btnSaveFile = add(QStringLiteral("pnlBtnSaveFile"));
    btnRAS = add(QStringLiteral("pnlBtnRAS"));
    btnRASModel = add(QStringLiteral("pnlBtnRASModel"));
    btnResetRAS = add(QStringLiteral("pnlBtnResetRAS"));
    btnSelectNewDevice = add(QStringLiteral("pnlBtnSelectNewDevice"));
    btnLog = add(QStringLiteral("pnlBtnLog"));
    btnApplyRAS = add(QStringLiteral("pnlBtnApplyRAS"));
    btnRestartScan = add(QStringLiteral("pnlBtnRestartScan"));
    btnStatus = add(QStringLiteral("pnlBtnStatus"));
    layout->addWidget(pnlButtons);

    // Every picture starts as its white variant.
    for (const THover& hover : kHovers) {
        if (auto* button = findChild<QToolButton*>(QLatin1String(hover.button))) {
            SetPicture(button, QLatin1String(hover.leavePicture));
        }
    }
    for (QToolButton* button :
         {btnReadDevice, btnCreateConfiguration, btnDiagnostic, btnOpenConfiguration, btnOptions}) {
        if (const THover* hover = FindHover(button->objectName())) {
            SetPicture(button, QLatin1String(hover->leavePicture));
        }
    }
}

void TFormMain::BuildOverlay(QWidget* client)
{
    pnlFade = new TFadePanel(client);
    prbProgresso = pnlFade->progress;
    pnlFade->hide();
}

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
    connect(edtSearch, &QLineEdit::textChanged, this, [this](const QString& text) {
        // The search box filters the tiles of the screen shown.
        if (screenState == CToolBarLayout::kStateScan && deviceScanScreen) {
            deviceScanScreen->edtSearchChange(text);
        } else if (screenState == CToolBarLayout::kStateSelectDevice && selectDeviceScreen) {
            selectDeviceScreen->edtSearchChange(text);
        }
    });
    connect(lnkKarvo, &QLabel::linkActivated, this,
            [this] { ShowNotAvailable(QStringLiteral("maker link")); });
    connect(TimerUpdate, &QTimer::timeout, this, &TFormMain::TimerUpdateTimer);
    connect(TimerGetDescriptorMessages, &QTimer::timeout, this, &TFormMain::TimerGetDescriptorMessagesTimer);
    connect(TimerDescriptor, &QTimer::timeout, this, &TFormMain::TimerDescriptorTimer);
}

bool TFormMain::eventFilter(QObject* watched, QEvent* event)
{
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget != nullptr) {
        if (event->type() == QEvent::Enter && FindHover(widget->objectName()) != nullptr) {
            ButtonMouseEnter(widget);
        } else if (event->type() == QEvent::Leave && FindHover(widget->objectName()) != nullptr) {
            ButtonMouseLeave(widget);
        } else if (widget == lbClearFilter && event->type() == QEvent::MouseButtonRelease) {
            lbClearFilterClick();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void TFormMain::ButtonMouseEnter(QWidget* button)
{
    const THover* hover = FindHover(button->objectName());
    auto* toolButton = qobject_cast<QToolButton*>(button);
    if (hover == nullptr || toolButton == nullptr) {
        return;
    }
    SetPicture(toolButton, QLatin1String(hover->enterPicture));
    SetHovered(toolButton, true, hover->accent);
    if (auto* holder = findChild<QWidget*>(QLatin1String(hover->holder)); holder && *hover->holder != '\0') {
        SetHovered(holder, true, hover->accent);
    }
}

void TFormMain::ButtonMouseLeave(QWidget* button)
{
    const THover* hover = FindHover(button->objectName());
    auto* toolButton = qobject_cast<QToolButton*>(button);
    if (hover == nullptr || toolButton == nullptr) {
        return;
    }
    SetPicture(toolButton, QLatin1String(hover->leavePicture));
    SetHovered(toolButton, false, hover->accent);
    if (auto* holder = findChild<QWidget*>(QLatin1String(hover->holder)); holder && *hover->holder != '\0') {
        SetHovered(holder, false, hover->accent);
    }
}

void TFormMain::TranslateCaptions()
{
    for (const TCaption& caption : kCaptions) {
        auto* button = findChild<QToolButton*>(QLatin1String(caption.control));
        if (button == nullptr) {
            continue;
        }
        button->setText(caption.literal != nullptr ? QString::fromLatin1(caption.literal)
                                                   : CTranslationController::GetText(caption.text));
    }
    // The strip's design caption, in the current language; the model selection sets its own title.
    if (screenState != CToolBarLayout::kStateSelectDevice) {
        lbSelectDevice->setText(CTranslationController::GetText(kTextDeviceSelection));
    }
}

void TFormMain::ShowBusyOverlay(bool on)
{
    QCoreApplication::processEvents();
    if (on) {
        // Only the client area is frozen: dialogs opened from the window stay usable.
        pnlFade->SetSnapshot(pnlMain->grab());
        prbProgresso->hide();
        pnlFade->caption->setText(overlayText);
        pnlFade->caption->setVisible(!overlayText.isEmpty());
        pnlFade->show();
        pnlFade->raise();
        pnlMain->setEnabled(false);
    } else {
        prbProgresso->hide();
        prbProgresso->setValue(0);
        overlayText.clear();
        ShowHomePicture(screenState == CToolBarLayout::kStateHome);
        pnlFade->hide();
        pnlMain->setEnabled(true);
    }
    QCoreApplication::processEvents();
    raise();
}

void TFormMain::ShowHomePicture(bool shown)
{
    if (shown) {
        imgBackground->LoadPicture(kHomePicture);
    } else {
        imgBackground->ClearPicture();
    }
}

bool TFormMain::IsBusyOverlayShown() const { return pnlFade->isVisible(); }

void TFormMain::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    if (width() == lastWidth) {
        return;
    }
    lastWidth = width();
    // The layouts place the controls; the screens with tiles rebuild them for the new width.
    if (deviceScanScreen) {
        deviceScanScreen->RelayoutTiles();
    }
    if (selectDeviceScreen) {
        selectDeviceScreen->BuildTiles();
    }
}

void TFormMain::ShowLog()
{
    if (logForm != nullptr) {
        logForm->SetTitle(CTranslationController::GetText(57));
        logForm->show();
        logForm->raise();
    }
}
