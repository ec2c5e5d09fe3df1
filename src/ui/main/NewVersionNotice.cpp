#include "ui/main/NewVersionNotice.h"

#include <algorithm>

#include <QtCore/QUrl>
#include <QtGui/QDesktopServices>
#include <QtGui/QFontMetrics>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>

#include "services/CTranslationController.h"
#include "ui/main/TDialog.h"

namespace NewVersionNotice {
namespace {
constexpr int kTextCaption = 84;
constexpr int kTextNewVersion = 268;
constexpr int kTextNoConnection = 269;
constexpr int kTextNoNewVersion = 270;
constexpr int kTextSetupNotOpened = 2043;
constexpr int kMessageHeight = 150;
constexpr int kMaxNoticeGrowth = 300;
constexpr int kMessageMargin = 8; // the message area's frame and document margins

UrlOpener s_opener;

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

CUpdateCheck::Result CheckForNewVersion(QWidget* owner, bool reportNoUpdate,
                                        const CUpdateCheck::Settings& settings,
                                        const QString& installedVersion, int language,
                                        QStringList* whatsNewLines,
                                        const std::function<void(const QString&)>& log)
{
    QString reason;
    const CUpdateCheck::Result result = CUpdateCheck::CheckForNewVersion(settings, installedVersion, &reason);
    switch (result) {
    case CUpdateCheck::Result::NotConnected:
        if (log) {
            log(QStringLiteral("Update check: ") + reason);
        }
        ShowMessage(owner, kTextNoConnection);
        break;
    case CUpdateCheck::Result::NewVersion: {
        QStringList lines = CUpdateCheck::LoadWhatsNew(settings, language);
        lines.prepend(CTranslationController::GetText(kTextNewVersion));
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
    return result;
}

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
        const QRect needed = metrics.boundingRect(QRect(0, 0, text->width() - 2 * kMessageMargin, 10000),
                                                  Qt::TextWordWrap, shown.join(QLatin1Char('\n')));
        const int extra =
            std::clamp(needed.height() + 2 * kMessageMargin + metrics.lineSpacing() - text->height(), 0,
                       kMaxNoticeGrowth);
        if (extra > 0) {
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
