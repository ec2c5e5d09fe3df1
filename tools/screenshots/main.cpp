// Writes one PNG per registered screen and language, offscreen:
//   orvalis-screenshots [--out FOLDER] [--language N] [NAME…]
// NAME picks screens whose name contains it; without names every screen is written.

#include <cstdio>

#include <QtCore/QCommandLineParser>
#include <QtCore/QDir>
#include <QtCore/QTemporaryDir>
#include <QtGui/QPixmap>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#include "ScreenshotRegistry.h"
#include "ScreenshotSupport.h"
#include "services/CConfigurationController.h"
#include "services/CTranslationController.h"
#include "ui/dialogs/CAppearance.h"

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
    // The program's own folders stay untouched: every run works in a scratch folder.
    QTemporaryDir scratch;
    CConfigurationController::SetDataRoot(scratch.path() + QStringLiteral("/appdata"));
    CConfigurationController::SetDocumentsRoot(scratch.path() + QStringLiteral("/documents"));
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
        ScreenshotSupport::PrepareUserData(language);
        for (const ScreenshotRegistry::Entry& entry : ScreenshotRegistry::Entries()) {
            const bool picked =
                names.isEmpty() || std::any_of(names.begin(), names.end(),
                                               [&](const QString& n) { return entry.name.contains(n); });
            if (!picked) {
                continue;
            }
            QWidget* widget = entry.build();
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
