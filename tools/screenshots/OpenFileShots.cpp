// The open-file screen in its pop-up host: on first use and with recent files, one chosen; the
// message of a refused file.

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>

#include "ScreenshotRegistry.h"
#include "services/CTranslationController.h"
#include "session/CRecentFiles.h"
#include "ui/dialogs/TDialog.h"
#include "ui/dialogs/TFormAux.h"
#include "ui/main/TFrameOpenConfig.h"

namespace {
/// A recent-files list of the tool's own, outside the user's data.
QString ShotListFile(const QStringList& paths)
{
    const QString listFile = QDir::temp().filePath(QStringLiteral("orvalis-screenshots/filespath.ini"));
    QFile::remove(listFile);
    (void)CRecentFiles::Clean(listFile);
    for (auto path = paths.crbegin(); path != paths.crend(); ++path) {
        (void)CRecentFiles::Record(listFile, *path);
    }
    return listFile;
}

QWidget* Hosted(QWidget* frame)
{
    auto* host = new TFormAux(nullptr);
    host->HostFrame(frame);
    return host;
}
} // namespace

ORVALIS_SCREENSHOT(kOpenFileEmpty, "open-file-first-use",
                   [] { return Hosted(new TFrameOpenConfig(nullptr, ShotListFile({}))); });

ORVALIS_SCREENSHOT(kOpenFileRecent, "open-file-recent", [] {
    const QStringList recent = {
        QStringLiteral("/home/ana/Documents/Orvalis/Line 2/press-KC480.orvc"),
        QStringLiteral("/home/ana/Documents/Orvalis/boiler/KR800 rack with four modules.orvc"),
        QStringLiteral("/home/ana/Documents/Orvalis/KT210.orvc"),
        QStringLiteral("/media/usb/plant backup/2026-11/oven zone 3 controller.cfg"),
        QStringLiteral("/home/ana/KG100.orvc"),
        QStringLiteral("KL400.orvc"),
    };
    auto* screen = new TFrameOpenConfig(nullptr, ShotListFile(recent));
    screen->lstRecentFiles->setCurrentRow(1);
    screen->lstRecentFilesClick();
    return Hosted(screen);
});

// Clear list on a full disk: the list keeps its files.
ORVALIS_SCREENSHOT(kOpenFileListNotCleared, "open-file-list-not-cleared", [] {
    auto* dialog = new TDialog(nullptr, false, 3, 1);
    dialog->SetTexts(QStringLiteral("Orvalis"),
                     CTranslationController::GetText(3652).arg(CTranslationController::GetText(3831)),
                     QStringLiteral("ok"));
    return dialog;
});

ORVALIS_SCREENSHOT(kOpenFileRefused, "open-file-refused", [] {
    auto* dialog = new TDialog(nullptr, false, 3, 1);
    dialog->SetTexts(QStringLiteral("Orvalis"), CTranslationController::GetText(285), QStringLiteral("ok"));
    return dialog;
});
