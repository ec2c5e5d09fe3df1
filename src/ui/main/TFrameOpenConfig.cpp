/*
 * Lets the user pick a configuration file by typing a path, browsing or choosing a recent entry,
 * then opens it through a callback. The text field is the meeting point: browsing and list clicks
 * write into it, and opening takes either its text or the full path of the selected recent entry
 * it still matches. List rows and the stored paths run in parallel, so a row number serves as the
 * index into both. A file that opens is recorded in the recent list before the frame closes; a
 * failure leaves the frame up for another try.
 */
#include "ui/main/TFrameOpenConfig.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QLocale>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QFrame>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include "services/CConfigurationController.h"
#include "services/CFilesControllerWriting.h"
#include "services/CTranslationController.h"
#include "services/FileReading.h"
#include "session/CRecentFiles.h"
#include "ui/dialogs/TDialog.h"
#include "ui/dialogs/TFormAux.h"
#include "ui/main/TFormMain.h"

namespace {
constexpr int kFrameWidth = 765;
constexpr int kFrameHeight = 550;
// The clean button's colour when the recent list has entries; the paler one below stands for an
// empty list.
const QString kFilledFace = QStringLiteral("#0070bd");
const QString kEmptyFace = QStringLiteral("#a6cce8");

constexpr int kTextConfigurationFiles = 3881;
constexpr int kTextEarlierConfigurationFiles = 3882;
constexpr int kTextFileNotRead = 3644; // %1 file, %2 reason
constexpr int kTextRecentNotCleaned = 3652;  // %1 reason
constexpr int kTextRecentNotRecorded = 3653; // %1 reason

QString Upper(int number) { return QLocale().toUpper(CTranslationController::GetText(number)); }

QPushButton* MakeButton(QWidget* parent, const char* name)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setMinimumSize(150, 35);
    // Inside a dialog a push button is auto-default unless told otherwise, and Enter typed in the
    // file field could then click one of them.
    button->setAutoDefault(false);
    return button;
}
} // namespace

// An empty recentListFile selects the program's own list file; any other name makes the frame read
// and write that file instead. The widgets must all exist before SetCaptions and FillRecentList
// run, since both use them unchecked.
TFrameOpenConfig::TFrameOpenConfig(QWidget* owner, const QString& recentListFile)
    : QWidget(owner)
    , m_listFile(recentListFile.isEmpty() ? CRecentFiles::ListFileName() : recentListFile)
{
    setObjectName(QStringLiteral("TFrameOpenConfig"));
    // A plain QWidget subclass does not paint a style sheet background without this attribute. The
    // id selector below keeps the white from spreading to the child widgets.
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QStringLiteral("#TFrameOpenConfig { background: white; }"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    pnlScreen = new QFrame(this);
    pnlScreen->setObjectName(QStringLiteral("pnlScreen"));
    outer->addWidget(pnlScreen);
    auto* layout = new QVBoxLayout(pnlScreen);
    layout->setContentsMargins(20, 20, 20, 15);

    pnlTitle = new QFrame(pnlScreen);
    pnlTitle->setObjectName(QStringLiteral("pnlTitle"));
    layout->addWidget(pnlTitle, 1);
    auto* titleLayout = new QVBoxLayout(pnlTitle);
    titleLayout->setContentsMargins(20, 0, 20, 10);
    titleLayout->setSpacing(10);
    lblTitle = new QLabel(pnlTitle);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    lblTitle->setProperty("title", true);
    lblTitle->setAlignment(Qt::AlignHCenter);
    titleLayout->addWidget(lblTitle);

    lblFile = new QLabel(pnlTitle);
    lblFile->setObjectName(QStringLiteral("lblFile"));
    titleLayout->addWidget(lblFile);
    auto* fileRow = new QHBoxLayout;
    edtFile = new QLineEdit(pnlTitle);
    edtFile->setObjectName(QStringLiteral("edtFile"));
    edtFile->setAlignment(Qt::AlignCenter);
    edtFile->setMinimumHeight(30);
    fileRow->addWidget(edtFile, 1);
    btnOpenFile = MakeButton(pnlTitle, "btnOpenFile");
    fileRow->addWidget(btnOpenFile);
    titleLayout->addLayout(fileRow);

    pnlRecentFiles = new QGroupBox(pnlTitle);
    pnlRecentFiles->setObjectName(QStringLiteral("pnlRecentFiles"));
    auto* recentLayout = new QVBoxLayout(pnlRecentFiles);
    lstRecentFiles = new QListWidget(pnlRecentFiles);
    lstRecentFiles->setObjectName(QStringLiteral("lstRecentFiles"));
    recentLayout->addWidget(lstRecentFiles, 1);
    auto* cleanRow = new QHBoxLayout;
    cleanRow->addStretch(1);
    btnClean = MakeButton(pnlRecentFiles, "btnClean");
    cleanRow->addWidget(btnClean);
    recentLayout->addLayout(cleanRow);
    titleLayout->addWidget(pnlRecentFiles, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btnCancel = MakeButton(pnlScreen, "btnCancel");
    btnCancel->setProperty("negative", true);
    buttons->addWidget(btnCancel);
    buttons->addSpacing(20);
    btnOpen = MakeButton(pnlScreen, "btnOpen");
    buttons->addWidget(btnOpen);
    layout->addLayout(buttons);

    SetCaptions();
    resize(kFrameWidth, kFrameHeight);

    const QStringList keys = CRecentFiles::ReadKeys(m_listFile);
    if (keys.isEmpty()) {
        // Only lays out an empty list: nothing is lost when it cannot be written (the log says why).
        (void)CRecentFiles::Clean(m_listFile);
    }
    FillRecentList();
    opening = false;

    // A cancelled dialog yields an empty string, which btnOpenFileClick takes as no choice. A
    // configuration folder that does not exist is passed on as an empty name, leaving the starting
    // folder to Qt. The two filters are joined by ";;", Qt's separator, and the first is the one
    // preselected.
    m_chooser = [](QWidget* parent) {
        const QString folder = CConfigurationController::GetDirectory();
        return QFileDialog::getOpenFileName(
            parent, QString(), QDir(folder).exists() ? folder : QString(),
            CTranslationController::GetText(kTextConfigurationFiles).arg(QStringLiteral("*.orvc")) +
                QStringLiteral(";;") +
                CTranslationController::GetText(kTextEarlierConfigurationFiles).arg(QStringLiteral("*.cfg")));
    };
    connect(btnOpenFile, &QPushButton::clicked, this, &TFrameOpenConfig::btnOpenFileClick);
    connect(btnClean, &QPushButton::clicked, this, &TFrameOpenConfig::btnCleanClick);
    connect(btnOpen, &QPushButton::clicked, this, &TFrameOpenConfig::btnOpenClick);
    connect(btnCancel, &QPushButton::clicked, this, &TFrameOpenConfig::btnCancelClick);
    connect(lstRecentFiles, &QListWidget::itemClicked, this, &TFrameOpenConfig::lstRecentFilesClick);
    connect(lstRecentFiles, &QListWidget::itemDoubleClicked, this, &TFrameOpenConfig::lstRecentFilesDblClick);
    // textEdited fires for the user's typing only, so the setText calls in this class do not pass
    // through the length check.
    connect(edtFile, &QLineEdit::textEdited, this, &TFrameOpenConfig::edtFileEdited);
}

// The opener keeps the bare pointer, so main must be non-null and still alive whenever a file is
// opened.
void TFrameOpenConfig::SetMainForm(TFormMain* main)
{
    mainForm = main;
    m_opener = [main](const QString& path) { return main->LoadConfigurationFile(path); };
}

void TFrameOpenConfig::SetCaptions()
{
    lblTitle->setText(Upper(48));
    btnCancel->setText(Upper(41));
    btnClean->setText(Upper(89));
    btnOpen->setText(Upper(90));
    btnOpenFile->setText(Upper(91));
    pnlRecentFiles->setTitle(Upper(93));
    lblFile->setText(CTranslationController::GetText(92));
}

// Only the colour changes; the button stays clickable with an empty list.
void TFrameOpenConfig::SetCleanFace(bool hasEntries)
{
    btnClean->setProperty("face", hasEntries ? kFilledFace : kEmptyFace);
    btnClean->setStyleSheet(QStringLiteral("QPushButton#btnClean { background-color: %1; }")
                                .arg(hasEntries ? kFilledFace : kEmptyFace));
}

// Rebuilds recentPaths and the rows together, in the same order: row 2 shows the display name of
// recentPaths[2]. The click handlers and SelectedRecentPath depend on that match.
void TFrameOpenConfig::FillRecentList()
{
    lstRecentFiles->clear();
    recentPaths = CRecentFiles::ReadPaths(m_listFile);
    for (const QString& path : std::as_const(recentPaths)) {
        lstRecentFiles->addItem(CRecentFiles::DisplayName(path));
    }
    SetCleanFace(!recentPaths.isEmpty());
}

void TFrameOpenConfig::ShowNotice(const QString& text)
{
    TDialog dialog(this, false, 3, 1);
    dialog.SetTexts(QStringLiteral("Orvalis"), text, QStringLiteral("ok"));
    (void)dialog.exec();
}

// An edit is undone only if it is over the limit and also longer than the last accepted text. With
// a chosen path 20 characters over the limit, deleting one character is accepted, while typing one
// more puts the previous text back.
void TFrameOpenConfig::edtFileEdited(const QString& text)
{
    // Typing is limited; a path put in from the dialog or the list may be longer.
    if (text.length() > kTypedLengthLimit && text.length() > m_lastText.length()) {
        edtFile->setText(m_lastText);
        return;
    }
    m_lastText = text;
}

void TFrameOpenConfig::btnOpenFileClick()
{
    const QString chosen = m_chooser ? m_chooser(this) : QString();
    if (chosen.isEmpty()) {
        return;
    }
    // The file chosen here is the one to open, not a recent entry selected before.
    lstRecentFiles->clearSelection();
    lstRecentFiles->setCurrentRow(-1);
    edtFile->setText(QDir::toNativeSeparators(chosen));
    // setText does not emit textEdited, so the accepted text is updated by hand. With a stale
    // value, the first edit of a long chosen path would be replaced by whatever the field held
    // earlier.
    m_lastText = edtFile->text();
}

void TFrameOpenConfig::btnCleanClick()
{
    if (!CRecentFiles::Clean(m_listFile)) {
        // The list shows what the file still holds, which is what the next start shows too.
        ShowNotice(
            CTranslationController::GetText(kTextRecentNotCleaned).arg(CFilesController::LastWriteFailure()));
        FillRecentList();
        return;
    }
    if (lstRecentFiles->count() > 0) {
        lstRecentFiles->clear();
    }
    // recentPaths keeps its entries here, but with no rows left the current row is -1, which every
    // reader of recentPaths by row rejects before indexing.
    SetCleanFace(false);
}

// Returns the full path behind the selected row, or an empty string when the field's text should
// be used instead.
QString TFrameOpenConfig::SelectedRecentPath() const
{
    const int row = lstRecentFiles->currentRow();
    // A row can be current without being selected, so both are checked.
    if (row < 0 || row >= recentPaths.size() || !lstRecentFiles->currentItem() ||
        !lstRecentFiles->currentItem()->isSelected()) {
        return {};
    }
    // If the row shows a.orvc and the field now reads b.orvc, the result is empty and btnOpenClick
    // opens b.orvc. Moving through the list with the arrow keys does not update the field, so
    // there too the field's text wins.
    if (edtFile->text() != lstRecentFiles->item(row)->text()) {
        return {}; // the user typed or chose something else since
    }
    return recentPaths.at(row);
}

void TFrameOpenConfig::lstRecentFilesClick()
{
    const int row = lstRecentFiles->currentRow();
    if (lstRecentFiles->count() == 0 || row < 0 || row >= recentPaths.size()) {
        return;
    }
    // The field receives just the display name; the tool tip gives the full path of the clicked
    // entry.
    lstRecentFiles->setToolTip(recentPaths.at(row));
    edtFile->setText(lstRecentFiles->item(row)->text());
    m_lastText = edtFile->text();
}

void TFrameOpenConfig::lstRecentFilesDblClick()
{
    const int row = lstRecentFiles->currentRow();
    if (lstRecentFiles->count() == 0 || row < 0 || row >= recentPaths.size()) {
        return;
    }
    // The field must match the row before btnOpenClick runs, or SelectedRecentPath would reject
    // the entry and the display name would be opened as a path.
    edtFile->setText(lstRecentFiles->item(row)->text());
    m_lastText = edtFile->text();
    btnOpenClick();
}

void TFrameOpenConfig::btnOpenClick()
{
    // The double click calls this method directly, so disabling the button alone would not stop a
    // second opening while a notice or the opener is still running.
    if (opening) {
        return;
    }
    opening = true;
    btnOpen->setEnabled(false);
    const QString selected = SelectedRecentPath();
    // Text from the field is turned back to forward slashes, undoing the native form
    // btnOpenFileClick shows: on Windows C:\x\a.orvc becomes C:/x/a.orvc. An empty field reaches
    // neither branch below, and the frame simply stays.
    const QString path = selected.isEmpty() ? QDir::fromNativeSeparators(edtFile->text()) : selected;
    bool opened = false;
    const QString notAFile = path.isEmpty() ? QString() : FileReading::WhyNotAFile(path);
    if (!notAFile.isEmpty()) {
        // A recent file moved, removed or on a drive taken out: said, so that the click is not lost on
        // the user. The list keeps the entry; the drive may come back.
        ShowNotice(
            CTranslationController::GetText(kTextFileNotRead).arg(QDir::toNativeSeparators(path), notAFile));
    } else if (!path.isEmpty() && m_opener) {
        // When the opener returns false, nothing is recorded and the frame stays open with its
        // text, ready for another try.
        opened = m_opener(path);
        if (opened) {
            // Only a file that opened joins the list.
            if (!CRecentFiles::Record(m_listFile, path)) {
                ShowNotice(CTranslationController::GetText(kTextRecentNotRecorded)
                               .arg(CFilesController::LastWriteFailure()));
            }
        }
    }
    // Button and flag are restored on every outcome, and before the frame is closed.
    btnOpen->setEnabled(true);
    opening = false;
    if (opened) {
        // A closer, when set, replaces closing the auxiliary form. Its argument tells the outcomes
        // apart: false after a file opened, true from btnCancelClick.
        if (m_closer) {
            m_closer(false);
        } else {
            TFormAux::CloseAuxForm();
        }
    }
}

void TFrameOpenConfig::btnCancelClick()
{
    // With a closer set, whatever follows a cancel is left to it, including the maker link, which
    // is otherwise shown again here.
    if (m_closer) {
        m_closer(true);
        return;
    }
    TFormAux::CloseAuxForm();
    if (mainForm != nullptr) {
        mainForm->ShowMakerLink();
    }
}
