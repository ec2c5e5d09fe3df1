// The Favorites page of a shipped sample model (a favourite shown, and one being made) and the pages of
// its configuration report in the print preview.
#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtGui/QTextDocument>
#include <QtPrintSupport/QPrintPreviewDialog>
#include <QtPrintSupport/QPrinter>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QTreeWidget>

#include "ConfigurationShots.h"
#include "ScreenshotRegistry.h"
#include "ScreenshotSupport.h"
#include "services/CFilesControllerFavorites.h"
#include "ui/editor/CConfigReport.h"
#include "ui/editor/TFrameConfigurationScreen.h"
#include "ui/editor/TFrameFavorite.h"
#include "ui/editor/TFrameFavoriteConfiguration.h"
#include "ui/main/TFormMain.h"

namespace {
TFrameConfigurationScreen* ConfigurationOf(QWidget* window)
{
    auto* form = dynamic_cast<TFormMain*>(window);
    return form != nullptr ? dynamic_cast<TFrameConfigurationScreen*>(form->ConfigurationScreen()) : nullptr;
}

/// A new favourite in edit mode with the first registers of the first screens of both trees.
TFrameFavorite* StartFavorite(TFrameConfigurationScreen& screen)
{
    ScreenshotSupport::Click(screen.btnPlus);
    TFrameFavoriteConfiguration* page = screen.FavoritesPage();
    if (page == nullptr || page->Editors().isEmpty()) {
        return nullptr;
    }
    TFrameFavorite* editor = page->Editors().last();
    for (int t = 1; t >= 0; --t) {
        editor->tabPagerRegisters->setCurrentIndex(t);
        QTreeWidget* tree = t == 0 ? editor->treeRegistersRecursos : editor->treeRegistersCiclos;
        tree->expandAll();
        for (int n = 0; n < tree->topLevelItemCount(); ++n) {
            QTreeWidgetItem* node = tree->topLevelItem(n);
            for (int c = 0; c < node->childCount() && c < 3; ++c) {
                tree->setCurrentItem(node->child(c));
                editor->imgRightClick();
            }
            if (node->childCount() > 0) {
                break;
            }
        }
    }
    editor->edtName->setText(QStringLiteral("Tanks"));
    return editor;
}

QWidget* FavoritesWindow(bool applied)
{
    // Each shot starts without stored favourites: the one applied for an earlier language would take
    // the name and stop the next shot at the name-taken question.
    const QString stored = CFilesController::GetFavoritesFolder();
    QDir(stored).removeRecursively();
    QDir().mkpath(stored);
    QWidget* window =
        OfflineConfigurationWindow(QStringLiteral("KC480"), TFrameConfigurationScreen::kFavoritesPage);
    if (TFrameConfigurationScreen* screen = ConfigurationOf(window)) {
        if (TFrameFavorite* editor = StartFavorite(*screen); editor != nullptr && applied) {
            editor->ApplyFavorite();
        }
    }
    ScreenshotSupport::Settle();
    return window;
}

QWidget* ReportPreview()
{
    QWidget* window =
        OfflineConfigurationWindow(QStringLiteral("KC480"), TFrameConfigurationScreen::kBasicPage);
    TFrameConfigurationScreen* screen = ConfigurationOf(window);
    if (screen == nullptr) {
        return window;
    }
    auto* preview = new QPrintPreviewDialog(window);
    preview->setAttribute(Qt::WA_DeleteOnClose);
    // Stamped at a fixed moment: two runs give the same pages.
    std::shared_ptr<CConfigReport::CReportDocument> document =
        screen->BuildConfigReport(QDateTime(QDate(2026, 12, 18), QTime(9, 30)));
    QObject::connect(preview, &QPrintPreviewDialog::paintRequested, preview,
                     [document](QPrinter* printer) { CConfigReport::PrintReport(*document, *printer); });
    preview->resize(1000, 900);
    preview->show();
    ScreenshotSupport::Settle();
    return preview;
}

const bool s_registered = [] {
    ScreenshotRegistry::Register(
        QStringLiteral("favorites-kc480-shown"), [] { return FavoritesWindow(true); },
        ForgetOfflineConfiguration);
    ScreenshotRegistry::Register(
        QStringLiteral("favorites-kc480-editing"), [] { return FavoritesWindow(false); },
        ForgetOfflineConfiguration);
    ScreenshotRegistry::Register(QStringLiteral("report-kc480-preview"), ReportPreview,
                                 ForgetOfflineConfiguration);
    return true;
}();
} // namespace
