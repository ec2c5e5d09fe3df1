// Writes one PNG per registered screen and language, offscreen:
//   orvalis-screenshots [--out FOLDER] [--language N] [NAME…]
// NAME picks screens whose name contains it; without names every screen is written.

#include <cstdio>
#include <memory>

#include <QtCore/QCommandLineParser>
#include <QtCore/QDir>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtGui/QPixmap>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#include "ScreenshotRegistry.h"
#include "ScreenshotSupport.h"
#include "services/CConfigurationController.h"
#include "services/CTranslationController.h"
#include "ui/dialogs/CAppearance.h"

namespace {
// The slowest state (a rack monitored over a simulated link) takes about 12 s.
constexpr int kStateTimeLimitMs = 60000;
} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Orvalis"));
    QApplication::setApplicationDisplayName(QStringLiteral("Orvalis"));
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption outOption(QStringLiteral("out"), QStringLiteral("Folder of the PNG files."),
                                       QStringLiteral("folder"), QStringLiteral("screenshots"));
    const QCommandLineOption languageOption(QStringLiteral("language"),
                                            QStringLiteral("Only this language: 0 pt, 1 en, 2 es, 3 fr."),
                                            QStringLiteral("n"));
    parser.addOption(outOption);
    parser.addOption(languageOption);
    parser.addPositionalArgument(QStringLiteral("names"), QStringLiteral("Parts of screen names."));
    parser.process(app);

    if (!CAppearance::ApplyApplicationLook(app)) {
        std::fprintf(stderr, "The style sheet is missing beside the tool.\n");
    }
    // The program's own folders stay untouched: every run works in a scratch folder, and each language
    // in its own, so that what one language's shots store (favourites, recent files) cannot change the next.
    QTemporaryDir scratch;
    CTranslationController::LoadTranslations();

    QList<int> languages = {0, 1, 2, 3};
    if (parser.isSet(languageOption)) {
        // Any other number would write pictures of the text numbers under a name like "about-4.png".
        bool number = false;
        const int language = parser.value(languageOption).toInt(&number);
        if (!number || language < 0 || language > 3) {
            std::fprintf(stderr, "--language takes 0 (pt), 1 (en), 2 (es) or 3 (fr), not \"%s\".\n",
                         qPrintable(parser.value(languageOption)));
            return 2;
        }
        languages = {language};
    }

    const QDir out(parser.value(outOption));
    QDir().mkpath(out.absolutePath());
    const QStringList names = parser.positionalArguments();
    int written = 0;
    int failed = 0;
    for (const int language : languages) {
        const QString root = scratch.filePath(ScreenshotSupport::LanguageCode(language));
        CConfigurationController::SetDataRoot(root + QStringLiteral("/appdata"));
        CConfigurationController::SetDocumentsRoot(root + QStringLiteral("/documents"));
        ScreenshotSupport::PrepareUserData(language);
        for (const ScreenshotRegistry::Entry& entry : ScreenshotRegistry::Entries()) {
            const bool picked =
                names.isEmpty() || std::any_of(names.begin(), names.end(),
                                               [&](const QString& n) { return entry.name.contains(n); });
            if (!picked) {
                continue;
            }
            // A question the state did not expect would wait for an answer for ever: it is refused and the
            // state counts as failed, so that a run always ends.
            bool stuck = false;
            const std::unique_ptr<QTimer> guard =
                ScreenshotSupport::RefuseModalDialogsAfter(kStateTimeLimitMs, [&stuck, &entry] {
                    if (!stuck) {
                        std::fprintf(stderr, "%s: a dialog waited for an answer; refused\n",
                                     qPrintable(entry.name));
                    }
                    stuck = true;
                });
            QWidget* widget = entry.build();
            if (stuck) {
                ++failed;
            }
            if (widget == nullptr) {
                std::fprintf(stderr, "%s: not built\n", qPrintable(entry.name));
                ++failed;
                continue;
            }
            widget->show();
            ScreenshotSupport::Settle();
            const QString file = out.filePath(
                QStringLiteral("%1-%2.png").arg(entry.name, ScreenshotSupport::LanguageCode(language)));
            if (widget->grab().save(file)) {
                ++written;
            } else {
                std::fprintf(stderr, "%s: cannot write %s\n", qPrintable(entry.name), qPrintable(file));
                ++failed;
            }
            if (entry.cleanup) {
                entry.cleanup();
            }
            delete widget;
            ScreenshotSupport::Settle();
        }
    }
    std::printf("%d screenshots written to %s\n", written, qPrintable(out.absolutePath()));
    return failed == 0 ? 0 : 1;
}
