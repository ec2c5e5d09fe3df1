// What the main window's update check shows: no connection, the new-version notice with the
// what's-new text (its positive answer opens the setup program's address), or that nothing is new.
// Main thread; the dialogs are modal and owned by the given window. The downloads run on a worker, so
// that the window answers whatever the server does.
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QtCore/QStringList>

#include "services/CUpdateCheck.h"

class QUrl;
class QWidget;
class TDialog;

namespace NewVersionNotice {

/// Opens an address in the user's browser; tests replace it. An empty function restores
/// QDesktopServices::openUrl.
using UrlOpener = std::function<bool(const QUrl&)>;
void SetUrlOpener(UrlOpener opener);

/// Runs the check against installedVersion on a worker while a modal message ("UpdateCheckWait") with
/// a Cancel button says that it is looking, then shows the outcome. whatsNewLines receives the lines of
/// a notice (the sentence, the blank line and the what's-new text); log receives why a check found no
/// connection or that it was cancelled. Returns the outcome; nothing when the user cancelled the wait.
std::optional<CUpdateCheck::Result> CheckForNewVersion(QWidget* owner, bool reportNoUpdate,
                                                       const CUpdateCheck::Settings& settings,
                                                       const QString& installedVersion, int language,
                                                       QStringList* whatsNewLines,
                                                       const std::function<void(const QString&)>& log = {});

/// Runs the same check and the what's-new download on a worker, a child of owner that stops with it,
/// and shows the outcome on owner's thread once they end; whatsNewLines (owner's) is set then.
/// finished, when given, is called after the outcome was shown.
void StartCheckForNewVersion(QWidget* owner, bool reportNoUpdate, const CUpdateCheck::Settings& settings,
                             const QString& installedVersion, int language, QStringList* whatsNewLines,
                             const std::function<void(const QString&)>& log = {},
                             const std::function<void(CUpdateCheck::Result)>& finished = {});

/// The notice for the given lines (the sentence first), not yet shown.
std::unique_ptr<TDialog> BuildNotice(QWidget* owner, const QStringList& lines);

/// Opens the setup program's address; tells the user when that fails.
void OpenSetupDownload(QWidget* owner, const CUpdateCheck::Settings& settings);

} // namespace NewVersionNotice
