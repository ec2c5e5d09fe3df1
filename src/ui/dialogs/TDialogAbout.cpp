/*
 * Shows the program's version and the supported device models, starts the updater and passes the
 * support action on to the owner. The constructor builds the widgets once, with the model list
 * still empty. Each show event then runs FormShow, which refills the list from the catalogue and
 * lets FitDeviceList enlarge the list and the window to suit it. Closing hides the dialog and
 * calls onHidden. Hover events of the two bar buttons arrive through eventFilter and end in
 * SetButtonHover, while the updater click goes through s_starter when one is set, else through
 * QProcess.
 */
#include "ui/dialogs/TDialogAbout.h"

#include <algorithm>

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QEventLoop>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QTimer>
#include <QtCore/QtMath>
#include <QtGui/QCloseEvent>
#include <QtGui/QFontMetrics>
#include <QtGui/QTextLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QStyle>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include "model/readers/CDescriptionsController.h"
#include "services/CConfigurationController.h"
#include "services/CTranslationController.h"
#include "services/ProgramVersion.h"
#include "services/UpdaterLanguages.h"
#include "ui/dialogs/CAppearance.h"
#include "ui/dialogs/TDialog.h"

namespace {
constexpr int kClientWidth = 525;
constexpr int kClientHeight = 239;
constexpr int kBarHeight = 50;
constexpr int kUpdaterStartWaitMs = 1000;
constexpr int kNoticeHeight = 100;
constexpr int kDeviceListWidth = 300;
constexpr int kDeviceListHeight = 100;
// Bounds on the lines FitDeviceList reserves room for: 2 models still get 4 lines, 12 get 12, and
// 35 get 20 with the rest scrolled.
constexpr int kDeviceLinesShownLeast = 4;
constexpr int kDeviceLinesShownMost = 20; // more models scroll
constexpr int kCursorRoom = 2;
// Far wider than a model's line is expected to be, so the measuring layout does not wrap it and
// the natural width is that of the whole text.
constexpr qreal kUnboundedWidth = 100000;
constexpr int kTextSupportedDevices = 36;
constexpr int kTextUpdaterStarted = 1409;
constexpr int kTextUpdaterNotStarted = 2042;
constexpr int kTextSearchForUpdates = 2055;
constexpr int kTextSendEmail = 2056;
const QString kUpdaterFile = QStringLiteral("karvo-updater");

// Shared by the whole process rather than held per dialog: a replacement stays in force until
// SetUpdaterStarter is called again.
TDialogAbout::Starter s_starter;

// Selectors match by object name, so a renamed widget loses its look without a build error. The
// rules with [hover="true"] depend on the dynamic property written by SetButtonHover.
const char* const kStyle = R"(
TDialogAbout { background: #FFFFFF; }
QLabel#pnlTitle { color: #0070BD; font-weight: bold; font-size: 16px; }
QFrame#pnlButtons { background: #0070BD; border-top-left-radius: 12px; border-top-right-radius: 12px; }
QFrame#pnlBtnSearchForUpdates, QFrame#pnlBtnSendKarvo { background: #0070BD; border-radius: 6px; }
QFrame#pnlBtnSearchForUpdates[hover="true"], QFrame#pnlBtnSendKarvo[hover="true"] { background: #F8961E; }
QToolButton#btnSearchForUpdates, QToolButton#btnSendKarvo {
    background: #0070BD; color: #FFFFFF; font-weight: bold; font-size: 11px; border: none; border-radius: 6px;
    padding: 2px 8px; }
QToolButton#btnSearchForUpdates[hover="true"], QToolButton#btnSendKarvo[hover="true"] {
    background: #FFFFFF; color: #F8961E; }
)";
} // namespace

TDialogAbout::TDialogAbout(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("TDialogAbout"));
    setWindowTitle(QStringLiteral("Orvalis"));
    setStyleSheet(QLatin1String(kStyle));
    setMinimumSize(kClientWidth, kClientHeight);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    pnlScreen = new QFrame(this);
    pnlScreen->setObjectName(QStringLiteral("pnlScreen"));
    auto* screenLayout = new QVBoxLayout(pnlScreen);
    screenLayout->setContentsMargins(15, 8, 12, 10);
    pnlTitle = new QLabel(pnlScreen);
    pnlTitle->setObjectName(QStringLiteral("pnlTitle"));
    pnlTitle->setAlignment(Qt::AlignCenter);
    pnlTitle->setText(QStringLiteral("Orvalis ") + GetVersionText());
    screenLayout->addWidget(pnlTitle);

    auto* body = new QHBoxLayout();
    body->setSpacing(20);
    Image1 = new QLabel(pnlScreen);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setFixedSize(138, 98);
    // With the picture missing the label stays blank but keeps its fixed 138 x 98 size, so the
    // list beside it does not move.
    if (QFileInfo::exists(CAppearance::PicturePath(QStringLiteral("about_orvalis.png")))) {
        Image1->setPixmap(CAppearance::Pixmap(QStringLiteral("about_orvalis.png"), Image1->size()));
    }
    body->addWidget(Image1, 0, Qt::AlignTop);
    GroupDevices = new QGroupBox(pnlScreen);
    GroupDevices->setObjectName(QStringLiteral("GroupDevices"));
    // Holds only until the first show, when FormShow replaces it with the translated title.
    GroupDevices->setTitle(QStringLiteral("Supported Devices"));
    auto* groupLayout = new QVBoxLayout(GroupDevices);
    MemoDevices = new QPlainTextEdit(GroupDevices);
    MemoDevices->setObjectName(QStringLiteral("MemoDevices"));
    MemoDevices->setReadOnly(true);
    // A bar that is present at all times keeps the space around the viewport constant.
    // FitDeviceList subtracts the viewport from the widget size to get that space, and a bar
    // appearing later would narrow the text area it had computed.
    MemoDevices->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    MemoDevices->setMinimumSize(kDeviceListWidth, kDeviceListHeight);
    groupLayout->addWidget(MemoDevices);
    body->addWidget(GroupDevices, 1);
    screenLayout->addLayout(body, 1);
    layout->addWidget(pnlScreen, 1);

    pnlButtons = new QFrame(this);
    pnlButtons->setObjectName(QStringLiteral("pnlButtons"));
    pnlButtons->setFixedHeight(kBarHeight);
    auto* bar = new QHBoxLayout(pnlButtons);
    bar->setContentsMargins(8, 2, 8, 2);
    // Builds one panel with its button and appends it to the bar. The first two parameters are
    // references to the member pointers, so the call itself fills the members; the order of the
    // calls, with the stretch between them, puts one button at the left and the other at the
    // right.
    auto addButton = [this, bar](QFrame*& panel, QToolButton*& button, const QString& name,
                                 const QString& caption) {
        panel = new QFrame(pnlButtons);
        panel->setObjectName(QStringLiteral("pnl") + name.mid(3));
        auto* panelLayout = new QHBoxLayout(panel);
        panelLayout->setContentsMargins(0, 0, 0, 0);
        button = new QToolButton(panel);
        button->setObjectName(name);
        button->setText(caption);
        button->setIconSize(QSize(20, 20));
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        button->setMinimumSize(100, 45);
        button->setCursor(Qt::PointingHandCursor);
        // Enter and Leave of the button reach the dialog's eventFilter only through this
        // registration.
        button->installEventFilter(this);
        panelLayout->addWidget(button);
        bar->addWidget(panel);
    };
    addButton(pnlBtnSearchForUpdates, btnSearchForUpdates, QStringLiteral("btnSearchForUpdates"),
              CTranslationController::GetText(kTextSearchForUpdates));
    bar->addStretch();
    addButton(pnlBtnSendKarvo, btnSendKarvo, QStringLiteral("btnSendKarvo"),
              CTranslationController::GetText(kTextSendEmail));
    // Gives both buttons their first icon and a defined hover property. It must follow the
    // addButton calls, because SetButtonHover compares against btnSearchForUpdates and uses the
    // button's parent panel.
    SetButtonHover(btnSearchForUpdates, false);
    SetButtonHover(btnSendKarvo, false);
    layout->addWidget(pnlButtons);

    connect(btnSearchForUpdates, &QToolButton::clicked, this, &TDialogAbout::btnSearchForUpdatesClick);
    connect(btnSendKarvo, &QToolButton::clicked, this, &TDialogAbout::btnSendKarvoClick);
    resize(kClientWidth, kClientHeight);
}

QString TDialogAbout::GetVersionText() { return FormatVersion(ProgramVersion::Text()); }

QString TDialogAbout::FormatVersion(const QString& version)
{
    const QStringList parts = version.split(QLatin1Char('.'));
    // The index test keeps short versions from reading past the list; a part that is not a plain
    // number also gives 0, as toUInt does on failure.
    auto part = [&parts](int index) { return index < parts.size() ? parts.at(index).toUInt() : 0U; };
    return QStringLiteral("%1.%2.%3.%4")
        .arg(part(0))
        .arg(part(1))
        .arg(part(2))
        .arg(part(3), 2, 10, QLatin1Char('0'));
}

QStringList TDialogAbout::UpdaterArguments(const QString& programFile, int language)
{
    QString name = QFileInfo(programFile).fileName();
    // Case is ignored, so "Orvalis.EXE" and "Orvalis.exe" both give "Orvalis"; a name without the
    // ending passes unchanged.
    if (name.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive)) {
        name.chop(4);
    }
    return {name, UpdaterLanguages::CodeForLanguage(language), QStringLiteral("force")};
}

void TDialogAbout::SetUpdaterStarter(Starter starter) { s_starter = std::move(starter); }

// Filling comes before the base class handles the event, so the list has its content and size by
// then. It runs on every show, not just the first, and so picks up changes in the catalogue or the
// language.
void TDialogAbout::showEvent(QShowEvent* event)
{
    FormShow();
    QDialog::showEvent(event);
}

// Rebuilds the list from nothing, so repeated calls do not pile up duplicates. An empty catalogue
// gives an empty list that still has room for the least number of lines.
void TDialogAbout::FormShow()
{
    MemoDevices->clear();
    QStringList lines;
    const auto devices = CDescriptionsController::GetDeviceList();
    for (const auto& device : *devices) {
        lines.append(QStringLiteral("%1 - f%2 - v%3")
                         .arg(CTranslationController::Translate(device->GetAbout().GetComercialName()))
                         .arg(device->GetIdentification().GetFirmwareVersion())
                         .arg(device->GetIdentification().GetVersion()));
    }
    // One text line per model, the same lines that FitDeviceList counts and measures next.
    MemoDevices->setPlainText(lines.join(QLatin1Char('\n')));
    FitDeviceList(lines);
    // Creates missing parent folders too and succeeds when the folder already exists. The result
    // is not looked at, so a failure does not keep the dialog from showing.
    QDir().mkpath(CConfigurationController::GetUserDataFolder());
    GroupDevices->setTitle(CTranslationController::GetText(kTextSupportedDevices));
}

// Each model on one line and, up to a screenful, every line in sight: the list grows and the dialog
// with it. Runs while the dialog is being shown, once the list has its frame.
void TDialogAbout::FitDeviceList(const QStringList& lines)
{
    // Measured as the list lays its lines out (a line is taller than the font's line spacing).
    qreal widest = 0;
    // Starting value for the height, which keeps it above zero when there is no model to measure;
    // taller laid-out lines raise it.
    qreal lineHeight = QFontMetricsF(MemoDevices->font()).lineSpacing();
    for (const QString& line : lines) {
        QTextLayout layout(line, MemoDevices->font());
        layout.beginLayout();
        QTextLine laid = layout.createLine();
        if (laid.isValid()) {
            laid.setLineWidth(kUnboundedWidth);
            widest = std::max(widest, laid.naturalTextWidth());
            lineHeight = std::max(lineHeight, laid.height());
        }
        layout.endLayout();
    }
    // The document keeps its margin on both sides, hence twice: a margin of 4 adds 8 to the width
    // and 8 to the height.
    const int margins = 2 * qCeil(MemoDevices->document()->documentMargin());
    const QWidget* viewport = MemoDevices->viewport();
    const int shownLines = std::clamp(static_cast<int>(lines.size()), kDeviceLinesShownLeast,
                                      kDeviceLinesShownMost);
    // The frame, the padding and the scroll bar around the text.
    const QSize chrome = MemoDevices->size() - viewport->size();
    // Text plus margins plus chrome. With 10 lines of 16 pixels and margins of 8 the height is
    // 10.5 * 16 + 8 = 176 plus the chrome; the extra half line is slack below the last model.
    // Fractions are rounded up so that no text is cut.
    const QSize wanted(qCeil(widest) + margins + kCursorRoom + chrome.width(),
                       qCeil((shownLines + 0.5) * lineHeight) + margins + chrome.height());
    MemoDevices->setMinimumSize(wanted.expandedTo(QSize(kDeviceListWidth, kDeviceListHeight)));
    // The window is being shown: its layouts still hold the sizes measured before the list was filled.
    for (QWidget* widget : {static_cast<QWidget*>(GroupDevices), static_cast<QWidget*>(pnlScreen)}) {
        widget->updateGeometry();
    }
    // Nested layouts cache their minimum sizes as well. Without dropping these caches, the minimum
    // read next could still be the one from before the list grew.
    for (QLayout* each : findChildren<QLayout*>()) {
        each->invalidate();
    }
    const QSize size = layout()->minimumSize().expandedTo(QSize(kClientWidth, kClientHeight));
    setMinimumSize(size);
    // Only ever enlarges: a window of 700 x 300 with a needed size of 600 x 400 becomes 700 x 400,
    // so a size the user has chosen is not reduced.
    resize(this->size().expandedTo(size));
}

void TDialogAbout::closeEvent(QCloseEvent* event)
{
    // The dialog lives for the whole run: closing only hides it.
    event->ignore();
    hide();
    // Called after hide(), so the owner finds the dialog already hidden. An unset callback is
    // skipped.
    if (onHidden) {
        onHidden();
    }
}

// Looks for the updater in the program's own folder and starts it there. A failed start ends with
// a message naming the path tried; a successful one leads to a short wait and then the notice.
void TDialogAbout::btnSearchForUpdatesClick()
{
    const QString folder = QCoreApplication::applicationDirPath();
    const QString program = folder + QLatin1Char('/') + kUpdaterFile;
    const QStringList arguments =
        UpdaterArguments(QCoreApplication::applicationFilePath(), CConfigurationController::GetLanguage());
    // True means only that the process could be started, not that the updater did its work.
    const bool started = s_starter ? s_starter(program, arguments, folder)
                                   : QProcess::startDetached(program, arguments, folder);
    if (!started) {
        TDialog dialog(this, false, 3, 1);
        dialog.SetTexts(QStringLiteral("Orvalis"),
                        CTranslationController::GetText(kTextUpdaterNotStarted).arg(program), QString());
        dialog.exec();
        return;
    }
    // Give the updater a moment to come up before the notice covers the window.
    QEventLoop wait;
    QTimer::singleShot(kUpdaterStartWaitMs, &wait, &QEventLoop::quit);
    // Painting and timers go on during the wait, but clicks and keys are held back, so a second
    // press cannot start another updater meanwhile. The timer must be set before this call, as it
    // is what ends the loop.
    wait.exec(QEventLoop::ExcludeUserInputEvents);

    TDialog notice(this, true, 3, 1);
    notice.SetTexts(QStringLiteral("Orvalis"), CTranslationController::GetText(kTextUpdaterStarted),
                    QString());
    notice.setFixedHeight(kNoticeHeight);
    notice.exec();
}

// Does nothing until the owner has set the callback; the dialog itself stays open.
void TDialogAbout::btnSendKarvoClick()
{
    if (onSendKarvo) {
        onSendKarvo();
    }
}

bool TDialogAbout::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == btnSearchForUpdates || watched == btnSendKarvo) {
        if (event->type() == QEvent::Enter) {
            SetButtonHover(static_cast<QToolButton*>(watched), true);
        } else if (event->type() == QEvent::Leave) {
            SetButtonHover(static_cast<QToolButton*>(watched), false);
        }
    }
    // The event is passed on after the hover change, not consumed, so the buttons still get their
    // clicks and their own enter and leave handling.
    return QDialog::eventFilter(watched, event);
}

// The colour word selects the picture file: hovering the support button loads
// "20px_orange_enviar_suporte_menu_icon.png", leaving it the "white" one. Any button other than
// btnSearchForUpdates gets the support picture, so a third button would need its own case.
void TDialogAbout::SetButtonHover(QToolButton* button, bool hover)
{
    const QString colour = hover ? QStringLiteral("orange") : QStringLiteral("white");
    button->setIcon(CAppearance::Icon(
        button == btnSearchForUpdates ? colour + QStringLiteral("-cloud-logo-original TP.png")
                                      : QStringLiteral("20px_%1_enviar_suporte_menu_icon.png").arg(colour)));
    for (QWidget* widget : {static_cast<QWidget*>(button), button->parentWidget()}) {
        widget->setProperty("hover", hover);
        // Qt does not re-evaluate property selectors when a dynamic property changes. Unpolishing
        // and polishing again makes the style sheet apply to the new value.
        widget->style()->unpolish(widget);
        widget->style()->polish(widget);
    }
}
