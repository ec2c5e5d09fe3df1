#include "ui/main/NewVersionNotice.h"

#include <QtCore/QUrl>
#include <QtGui/QDesktopServices>

#include "services/CTranslationController.h"
#include "ui/main/TDialog.h"

namespace NewVersionNotice {
namespace {
constexpr int kTextCaption = 84;
constexpr int kTextNewVersion = 268;
constexpr int kTextNoConnection = 269;
constexpr int kTextNoNewVersion = 270;
constexpr int kMessageHeight = 150;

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
    auto notice = std::make_unique<TDialog>(owner, false, 0, 1);
    notice->SetTextLines(CTranslationController::GetText(kTextCaption), lines, QStringLiteral("ok"));
    return notice;
}

void OpenSetupDownload(QWidget* owner, const CUpdateCheck::Settings& settings)
{
    const QUrl url = CUpdateCheck::SetupDownloadUrl(settings);
    const bool opened = s_opener ? s_opener(url) : QDesktopServices::openUrl(url);
    if (!opened) {
        TDialog dialog(owner, false, 3, 1);
        dialog.SetTexts(QStringLiteral("Orvalis"),
                        QStringLiteral("The setup program could not be opened: %1").arg(url.toString()),
                        QString());
        dialog.exec();
    }
}

} // namespace NewVersionNotice
