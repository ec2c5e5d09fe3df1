/*
 * Runs the update check on a worker thread and shows its outcome in dialogs on the thread that
 * started it. RunCheck collects the result, CheckThread hands it back through a queued call, and
 * ShowOutcome chooses the message. CheckForNewVersion waits behind a message the user can cancel
 * and returns the result, while StartCheckForNewVersion returns at once and reports through a
 * callback. Accepting the notice of a new version leads to OpenSetupDownload.
 */
#include "ui/main/NewVersionNotice.h"

#include <algorithm>
#include <memory>
#include <optional>

#include <QtCore/QPointer>
#include <QtCore/QThread>
#include <QtCore/QUrl>
#include <QtGui/QDesktopServices>
#include <QtGui/QFontMetrics>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>

#include "services/CTranslationController.h"
#include "services/UpdateFailureTexts.h"
#include "ui/dialogs/TDialog.h"

namespace NewVersionNotice {
namespace {
constexpr int kTextCaption = 84;
constexpr int kTextNewVersion = 268;
constexpr int kTextNoConnection = 269;
constexpr int kTextNoNewVersion = 270;
constexpr int kTextSetupNotOpened = 2043;
constexpr int kTextCheckFailed = 2290; // %1 the reason
constexpr int kTextChecking = 3657;
constexpr int kMessageHeight = 150;
constexpr int kMaxNoticeGrowth = 300;
constexpr int kMessageMargin = 8; // the message area's frame and document margins

UrlOpener s_opener;

// What the check found, gathered off the window's thread.
struct Outcome
{
    CUpdateCheck::Result result = CUpdateCheck::Result::NotConnected;
    QString reason;
    QStringList lines; // the what's-new lines when a new version exists
};

// Runs on the worker, so it must not touch widgets; whatever the dialogs need travels in the
// Outcome. The what's-new lines are loaded just when a new version was found.
Outcome RunCheck(const CUpdateCheck::Settings& settings, const QString& installedVersion, int language)
{
    Outcome outcome;
    outcome.result = CUpdateCheck::CheckForNewVersion(settings, installedVersion, &outcome.reason);
    if (outcome.result == CUpdateCheck::Result::NewVersion) {
        outcome.lines = CUpdateCheck::LoadWhatsNew(settings, language);
    }
    return outcome;
}

// The check's worker: owned by the window; its destructor stops the downloads and waits for them.
class CheckThread : public QThread
{
public:
    CheckThread(QObject* parent, CUpdateCheck::Settings settings, QString installedVersion, int language,
                std::function<void(const Outcome&)> done)
        : QThread(parent)
        , m_settings(std::move(settings))
        , m_installedVersion(std::move(installedVersion))
        , m_language(language)
        , m_done(std::move(done))
    {
    }
    ~CheckThread() override
    {
        // run() uses this object's members, so it has to finish before they are destroyed. The
        // wait blocks the destroying thread until the downloads notice the interruption.
        requestInterruption();
        wait();
    }

protected:
    void run() override
    {
        CUpdateCheck::Settings settings = m_settings;
        // The poll is set on a local copy and replaces any cancelRequested the caller's settings
        // carried. It ties the downloads to the interruption the destructor requests.
        settings.cancelRequested = [this] { return isInterruptionRequested(); };
        const Outcome outcome = RunCheck(settings, m_installedVersion, m_language);
        // An interrupted check drops its outcome, so m_done is not called for it.
        if (isInterruptionRequested()) {
            return;
        }
        // The thread object belongs to the thread that created it, so the queued call runs m_done
        // there, where dialogs may be opened. If the object is destroyed first, Qt discards the
        // call. The outcome is captured by copy because run() has ended by then.
        QMetaObject::invokeMethod(
            this,
            [this, outcome] {
                m_done(outcome);
                deleteLater();
            },
            Qt::QueuedConnection);
    }

private:
    const CUpdateCheck::Settings m_settings;
    const QString m_installedVersion;
    const int m_language;
    const std::function<void(const Outcome&)> m_done;
};

void ShowMessage(QWidget* owner, int textNumber)
{
    TDialog dialog(owner, false, 3, 1);
    dialog.SetTexts(CTranslationController::GetText(kTextCaption),
                    CTranslationController::GetText(textNumber), QStringLiteral("ok"));
    dialog.setFixedHeight(kMessageHeight);
    dialog.exec();
}
} // namespace

void SetUrlOpener(UrlOpener opener) { s_opener = std::move(opener); }

namespace {
// A failed connection is shown even when reportNoUpdate is false; that flag silences just the
// message that there is no new version. The dialogs are modal, so this returns after the user has
// closed them.
void ShowOutcome(QWidget* owner, bool reportNoUpdate, const CUpdateCheck::Settings& settings,
                 const Outcome& outcome, QStringList* whatsNewLines,
                 const std::function<void(const QString&)>& log)
{
    switch (outcome.result) {
    case CUpdateCheck::Result::NotConnected:
        if (log) {
            log(CTranslationController::GetText(kTextCheckFailed).arg(outcome.reason));
        }
        ShowMessage(owner, kTextNoConnection);
        break;
    case CUpdateCheck::Result::NewVersion: {
        QStringList lines = outcome.lines;
        lines.prepend(CTranslationController::GetText(kTextNewVersion));
        // The caller gets the lines before the notice opens, with the new-version sentence as the
        // first one.
        if (whatsNewLines != nullptr) {
            *whatsNewLines = lines;
        }
        const std::unique_ptr<TDialog> notice = BuildNotice(owner, lines);
        if (notice->exec() == TDialog::kResultPositive) {
            OpenSetupDownload(owner, settings);
        }
        break;
    }
    case CUpdateCheck::Result::NoNewVersion:
        if (reportNoUpdate) {
            ShowMessage(owner, kTextNoNewVersion);
        }
        break;
    }
}
} // namespace

std::optional<CUpdateCheck::Result> CheckForNewVersion(QWidget* owner, bool reportNoUpdate,
                                                       const CUpdateCheck::Settings& settings,
                                                       const QString& installedVersion, int language,
                                                       QStringList* whatsNewLines,
                                                       const std::function<void(const QString&)>& log)
{
    // The downloads run on a worker, the child of the message that says so: a slow or silent server
    // leaves the window answering, and its Cancel (or its close box) ends the wait. Destroying the
    // message stops the worker, whose downloads give up within their cancel poll.
    TDialog wait(owner, true, 1, 1);
    wait.setObjectName(QStringLiteral("UpdateCheckWait"));
    wait.SetTexts(CTranslationController::GetText(kTextCaption), CTranslationController::GetText(kTextChecking),
                  QString());
    // Stays empty until the worker's outcome is delivered. The dialog's own return value is
    // ignored, so an empty value after the message closes means the wait was cancelled.
    const auto found = std::make_shared<std::optional<Outcome>>();
    const QPointer<TDialog> waiting(&wait);
    auto* worker =
        new CheckThread(&wait, settings, installedVersion, language, [found, waiting](const Outcome& outcome) {
            *found = outcome;
            if (waiting) {
                waiting->accept();
            }
        });
    // Starting before exec() loses nothing: the outcome arrives as a queued call, which stays
    // pending until the message's event loop runs.
    worker->start();
    (void)wait.exec();
    // A cancelled check is logged but shows no further message, and the empty return value sets it
    // apart from the three results.
    if (!found->has_value()) {
        if (log) {
            log(CTranslationController::GetText(kTextCheckFailed)
                    .arg(UpdateFailureTexts::Text(UpdateFailureTexts::kTextCancelled)));
        }
        return std::nullopt;
    }
    ShowOutcome(owner, reportNoUpdate, settings, **found, whatsNewLines, log);
    return (*found)->result;
}

// The worker is a child of owner, so destroying owner ends the check and finished is then not
// called. Settings and callbacks are copied into the lambda, but whatsNewLines is copied as a
// pointer, so its target must live until the outcome has been shown. finished runs after the
// dialogs have closed.
void StartCheckForNewVersion(QWidget* owner, bool reportNoUpdate, const CUpdateCheck::Settings& settings,
                             const QString& installedVersion, int language, QStringList* whatsNewLines,
                             const std::function<void(const QString&)>& log,
                             const std::function<void(CUpdateCheck::Result)>& finished)
{
    auto* worker = new CheckThread(owner, settings, installedVersion, language, [=](const Outcome& outcome) {
        ShowOutcome(owner, reportNoUpdate, settings, outcome, whatsNewLines, log);
        if (finished) {
            finished(outcome.result);
        }
    });
    worker->start();
}

// Builds the notice without showing it; the caller owns it and runs it.
std::unique_ptr<TDialog> BuildNotice(QWidget* owner, const QStringList& lines)
{
    // The line holding a line feed is the blank line under the sentence.
    QStringList shown = lines;
    std::replace(shown.begin(), shown.end(), QStringLiteral("\n"), QString());
    auto notice = std::make_unique<TDialog>(owner, false, 0, 1);
    notice->SetTextLines(CTranslationController::GetText(kTextCaption), shown, QStringLiteral("ok"));
    // The message area grows with the what's-new text, up to a height that still fits a small screen;
    // a longer text scrolls.
    auto* text = notice->findChild<QPlainTextEdit*>(QStringLiteral("LabelText"));
    if (text != nullptr) {
        const QFontMetrics metrics(text->font());
        // The width, less both margins, decides where lines wrap; the height of 10000 merely
        // leaves room to measure.
        const QRect needed = metrics.boundingRect(QRect(0, 0, text->width() - 2 * kMessageMargin, 10000),
                                                  Qt::TextWordWrap, shown.join(QLatin1Char('\n')));
        // With a text area 60 high, a needed height of 200 and a line spacing of 16, the growth is
        // 200 + 16 + 16 - 60 = 172. A needed height of 500 would give 472, which is cut to 300.
        const int extra =
            std::clamp(needed.height() + 2 * kMessageMargin + metrics.lineSpacing() - text->height(), 0,
                       kMaxNoticeGrowth);
        if (extra > 0) {
            // Dialog, text area and buttons change by the same amount, which keeps the buttons
            // below the text. A button that is not found is passed over.
            notice->setFixedHeight(notice->height() + extra);
            text->resize(text->width(), text->height() + extra);
            for (const char* name : {"ButtonPositive", "ButtonNegative"}) {
                if (auto* button = notice->findChild<QPushButton*>(QLatin1String(name))) {
                    button->move(button->x(), button->y() + extra);
                }
            }
        }
    }
    return notice;
}

// An opener set through SetUrlOpener replaces the desktop's, and its return value decides whether
// the failure message appears. That message includes the address that could not be opened.
void OpenSetupDownload(QWidget* owner, const CUpdateCheck::Settings& settings)
{
    const QUrl url = CUpdateCheck::SetupDownloadUrl(settings);
    const bool opened = s_opener ? s_opener(url) : QDesktopServices::openUrl(url);
    if (!opened) {
        TDialog dialog(owner, false, 3, 1);
        dialog.SetTexts(QStringLiteral("Orvalis"),
                        CTranslationController::GetText(kTextSetupNotOpened).arg(url.toString()), QString());
        dialog.exec();
    }
}

} // namespace NewVersionNotice
