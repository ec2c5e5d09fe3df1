/*
 * Lets the user choose which manuals to open, and separately checks and opens a manual link. The
 * dialog only records the choice: its buttons write programManual and deviceManual and then end it
 * with 1 or 2, for the caller to read. OpenManual needs no dialog. It accepts a web address or
 * resolves the link to a file inside ManualFolder, then hands the result to Open, which uses the
 * replaceable opener or the desktop. The folder and the opener are static state shared by all
 * callers.
 */
#include "ui/dialogs/TFManual.h"

#include <algorithm>

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QUrl>
#include <QtGui/QDesktopServices>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include "services/CLogController.h"
#include "services/CTranslationController.h"

namespace {
constexpr int kTextLinkRefused = 2029;
constexpr int kTextLinkNotOpened = 2106;
constexpr int kTextNoProgramStarted = 2107;
constexpr int kTextNoManualListed = 2108;

QString s_manualFolder;
TFManual::UrlOpener s_urlOpener;

bool Open(const QUrl& url)
{
    if (s_urlOpener) {
        return s_urlOpener(url);
    }
    return QDesktopServices::openUrl(url);
}

/// The canonical path of an existing file inside the folder, else empty. Canonical paths resolve
/// "..", links and symbolic links, so nothing outside the folder passes.
QString FileInside(const QString& path, const QString& folder)
{
    // The folder is made canonical as well: if it were reached through a symbolic link, its plain
    // path would not match the start of the file's resolved path.
    const QString canonicalFolder = QFileInfo(folder).canonicalFilePath();
    QString canonicalFile = QFileInfo(path).canonicalFilePath();
    // canonicalFilePath gives an empty string for a path that does not exist, so missing files
    // stop here, as do directories.
    if (canonicalFolder.isEmpty() || canonicalFile.isEmpty() || !QFileInfo(canonicalFile).isFile()) {
        return {};
    }
    // The added slash ends the folder name. Without it "/opt/manual-old/a.pdf" would pass as lying
    // inside "/opt/manual".
    if (!canonicalFile.startsWith(canonicalFolder + QLatin1Char('/'))) {
        return {};
    }
    return canonicalFile;
}
} // namespace

TFManual::TFManual(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("TFManual"));
    setWindowTitle(CTranslationController::GetText(1441));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 16, 20, 16);
    layout->setSpacing(10);
    lbMessage = new QLabel(CTranslationController::GetText(1442), this);
    lbMessage->setObjectName(QStringLiteral("lbMessage"));
    lbMessage->setWordWrap(true);
    layout->addWidget(lbMessage);
    cbOrvalisManual = new QCheckBox(CTranslationController::GetText(1443), this);
    cbOrvalisManual->setObjectName(QStringLiteral("cbOrvalisManual"));
    // Both boxes start checked, in line with the defaults of the two fields, so btnDownload can
    // start enabled without a call to cbClick.
    cbOrvalisManual->setChecked(true);
    layout->addWidget(cbOrvalisManual);
    cbDeviceManual = new QCheckBox(CTranslationController::GetText(1444), this);
    cbDeviceManual->setObjectName(QStringLiteral("cbDeviceManual"));
    cbDeviceManual->setChecked(true);
    layout->addWidget(cbDeviceManual);
    layout->addSpacing(8);
    auto* buttons = new QHBoxLayout;
    btnCancel = new QPushButton(CTranslationController::GetText(1445), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setProperty("negative", true);
    btnCancel->setMinimumSize(150, 35);
    // Push buttons in a dialog are auto-default unless told otherwise; switching it off here
    // leaves the Enter key to btnDownload.
    btnCancel->setAutoDefault(false);
    btnDownload = new QPushButton(CTranslationController::GetText(1446), this);
    btnDownload->setObjectName(QStringLiteral("btnDownload"));
    btnDownload->setMinimumSize(150, 35);
    buttons->addWidget(btnCancel);
    buttons->addStretch();
    buttons->addWidget(btnDownload);
    layout->addLayout(buttons);
    // The clicked signal comes from user action, not from setChecked, so code that changes a box
    // must update btnDownload itself.
    connect(cbOrvalisManual, &QCheckBox::clicked, this, &TFManual::cbClick);
    connect(cbDeviceManual, &QCheckBox::clicked, this, &TFManual::cbClick);
    connect(btnDownload, &QPushButton::clicked, this, &TFManual::btnDownloadClick);
    connect(btnCancel, &QPushButton::clicked, this, &TFManual::btnCancelClick);
    setMinimumWidth(381);
    // Buttons never narrower than their text in the style sheet's font and padding.
    ensurePolished();
    for (QPushButton* button : findChildren<QPushButton*>()) {
        // Only raises the minimum: a text needing 180 pixels widens the button to 180, one needing
        // 90 leaves it at 150.
        button->setMinimumWidth(std::max(button->minimumWidth(), button->sizeHint().width()));
    }
    // Comes last so that the size hint already includes the widened buttons.
    resize(sizeHint());
}

// Keeps at least one manual chosen: with both boxes cleared, btnDownload is disabled until one is
// checked again.
void TFManual::cbClick()
{
    btnDownload->setEnabled(cbOrvalisManual->isChecked() || cbDeviceManual->isChecked());
}

void TFManual::btnDownloadClick()
{
    // Copied before done(), which ends the dialog, so the caller finds the choice in place once
    // exec() returns.
    programManual = cbOrvalisManual->isChecked();
    deviceManual = cbDeviceManual->isChecked();
    done(1);
}

void TFManual::btnCancelClick()
{
    // Both fields default to true, so they are cleared here; a caller that reads only them then
    // opens nothing after a cancel.
    programManual = false;
    deviceManual = false;
    done(2);
}

// The folder is not checked here. One that does not exist shows up later, when OpenManual refuses
// every local link.
void TFManual::SetManualFolder(const QString& folder) { s_manualFolder = folder; }

QString TFManual::ManualFolder()
{
    if (!s_manualFolder.isEmpty()) {
        return s_manualFolder;
    }
    return QCoreApplication::applicationDirPath() + QStringLiteral("/manual");
}

void TFManual::SetUrlOpener(UrlOpener opener) { s_urlOpener = std::move(opener); }

// Web addresses pass on scheme and host, while everything else must resolve to an existing file in
// the manual folder. Both ways of failing write a log line and fill failure; on success failure is
// left untouched.
bool TFManual::OpenManual(const QString& link, QString* failure)
{
    const QString trimmed = link.trimmed();
    const QUrl url(trimmed, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    QUrl accepted;
    if ((scheme == QStringLiteral("http") || scheme == QStringLiteral("https")) && url.isValid() &&
        !url.host().isEmpty()) {
        accepted = url;
    } else {
        QString path;
        if (scheme == QStringLiteral("file")) {
            path = url.toLocalFile();
        } else if (scheme.isEmpty() && !trimmed.isEmpty()) {
            // "guide.pdf" becomes ManualFolder() plus "/guide.pdf". An absolute path is taken as
            // it is, and "../x.pdf" is still joined here; FileInside decides on both. Other
            // schemes leave the path empty and are refused.
            path = QDir::isAbsolutePath(trimmed) ? trimmed : QDir(ManualFolder()).filePath(trimmed);
        }
        const QString inside = path.isEmpty() ? QString() : FileInside(path, ManualFolder());
        if (inside.isEmpty()) {
            CLogController::Log(CTranslationController::GetText(kTextLinkRefused) + trimmed);
            if (failure != nullptr) {
                *failure = trimmed.isEmpty()
                               ? CTranslationController::GetText(kTextNoManualListed)
                               : CTranslationController::GetText(kTextLinkNotOpened).arg(trimmed);
            }
            return false;
        }
        // Opens the canonical path that was checked, not the link as written.
        accepted = QUrl::fromLocalFile(inside);
    }
    if (Open(accepted)) {
        return true;
    }
    // Without a desktop handler (no browser or viewer installed) nothing would show at all.
    const QString shown = accepted.isLocalFile() ? accepted.toLocalFile() : accepted.toString();
    // A local file is named by its plain path instead of a file URL, so the user can find it and
    // open it by hand.
    const QString text = CTranslationController::GetText(kTextNoProgramStarted).arg(shown);
    CLogController::Log(text);
    if (failure != nullptr) {
        *failure = text;
    }
    return false;
}
