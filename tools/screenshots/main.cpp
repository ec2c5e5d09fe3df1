// Writes one PNG per registered screen and language, offscreen:
//   orvalis-screenshots [--out FOLDER] [--language N] [--compare-with FOLDER] [NAME…]
// NAME picks screens whose name contains it; without names every screen is written. --compare-with
// fails when a picture differs from the one of the same name in that folder.

#include <cstdio>
#include <cstdlib>
#include <memory>

#include <QtCore/QCommandLineParser>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtGui/QImage>
#include <QtGui/QPixmap>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#include "ScreenshotRegistry.h"
#include "ScreenshotSupport.h"
#include "services/CTranslationController.h"
#include "ui/dialogs/CAppearance.h"

namespace {
// The slowest state (a rack monitored over a simulated link) takes about 12 s.
constexpr int kStateTimeLimitMs = 60000;
// Text drawn from a glyph cache that earlier states filled may shade its edges a few levels apart; any
// change a person could see (a field filled, another number) differs by far more.
constexpr int kAntialiasingTolerance = 8;

bool SamePicture(const QImage& shot, const QString& otherFile)
{
    const QImage a = shot.convertToFormat(QImage::Format_ARGB32);
    const QImage b = QImage(otherFile).convertToFormat(QImage::Format_ARGB32);
    if (a.size() != b.size()) {
        return false;
    }
    for (int y = 0; y < a.height(); ++y) {
        const auto* lineA = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* lineB = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = lineA[x];
            const QRgb q = lineB[x];
            if (std::abs(qRed(p) - qRed(q)) > kAntialiasingTolerance ||
                std::abs(qGreen(p) - qGreen(q)) > kAntialiasingTolerance ||
                std::abs(qBlue(p) - qBlue(q)) > kAntialiasingTolerance ||
                std::abs(qAlpha(p) - qAlpha(q)) > kAntialiasingTolerance) {
                return false;
            }
        }
    }
    return true;
}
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
    const QCommandLineOption compareOption(QStringLiteral("compare-with"),
                                           QStringLiteral("Fail when a picture differs from the one there."),
                                           QStringLiteral("folder"));
    parser.addOption(outOption);
    parser.addOption(languageOption);
    parser.addOption(compareOption);
    parser.addPositionalArgument(QStringLiteral("names"), QStringLiteral("Parts of screen names."));
    parser.process(app);

    if (!CAppearance::ApplyApplicationLook(app)) {
        std::fprintf(stderr, "The style sheet is missing beside the tool.\n");
    }
    // The program's own folders stay untouched: every run works in a scratch folder, and each state of each
    // language in its own, so that what one state stores (favourites, recent files) cannot change the next.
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
        for (const ScreenshotRegistry::Entry& entry : ScreenshotRegistry::Entries()) {
            const bool picked =
                names.isEmpty() || std::any_of(names.begin(), names.end(),
                                               [&](const QString& n) { return entry.name.contains(n); });
            if (!picked) {
                continue;
            }
            ScreenshotSupport::BeginState(
                language, scratch.filePath(ScreenshotSupport::LanguageCode(language) + u'/' + entry.name));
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
            const QImage shot = widget->grab().toImage();
            const QString compared =
                parser.isSet(compareOption)
                    ? QDir(parser.value(compareOption)).filePath(QFileInfo(file).fileName())
                    : QString();
            if (!compared.isEmpty() && !SamePicture(shot, compared)) {
                std::fprintf(stderr, "%s: differs from %s\n", qPrintable(file), qPrintable(compared));
                ++failed;
            }
            if (shot.save(file)) {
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
