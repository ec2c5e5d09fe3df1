// Built only into the tests' copy of the program: when ORVALIS_PROGRAM_PROBE names a file, appends to it
// what a user of the running program sees, one line each, so that a test can follow the real program:
//   pid|<process id>
//   about|<the about dialog's title>
//   dialog|<object name>|<its texts>        every window shown besides the main window
//   check|running, check|done              the start-up check's worker, from start to end
// The program itself is unchanged; the probe only looks at its windows.

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QPointer>
#include <QtCore/QSet>
#include <QtCore/QThread>
#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QPlainTextEdit>

#include <unistd.h>

namespace {
constexpr int kPollMs = 20;

struct ProbeState
{
    QString file;
    QString about;
    QSet<QWidget*> reported;
    bool checkSeen = false;
    bool checkDone = false;
};

void Write(const ProbeState& state, const QString& line)
{
    QFile file(state.file);
    if (file.open(QIODevice::Append)) {
        file.write(line.toUtf8() + '\n');
    }
}

QString TextsOf(const QWidget* widget)
{
    QStringList texts;
    for (const QLabel* label : widget->findChildren<QLabel*>()) {
        if (!label->text().isEmpty()) {
            texts.append(label->text());
        }
    }
    for (const QPlainTextEdit* edit : widget->findChildren<QPlainTextEdit*>()) {
        texts.append(edit->toPlainText());
    }
    return texts.join(QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
}

void Poll(ProbeState& state)
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->objectName() == QLatin1String("TDialogAbout")) {
            if (const auto* title = window->findChild<QLabel*>(QStringLiteral("pnlTitle"));
                title != nullptr && title->text() != state.about) {
                state.about = title->text();
                Write(state, QStringLiteral("about|") + state.about);
            }
        }
        if (qobject_cast<QMainWindow*>(window) != nullptr) {
            // The start-up check runs on a thread the main window owns and deletes after its outcome.
            const bool running = !window->findChildren<QThread*>(Qt::FindDirectChildrenOnly).isEmpty();
            if (running && !state.checkSeen) {
                state.checkSeen = true;
                Write(state, QStringLiteral("check|running"));
            } else if (!running && state.checkSeen && !state.checkDone) {
                state.checkDone = true;
                Write(state, QStringLiteral("check|done"));
            }
            continue;
        }
        if (window->isVisible() && !state.reported.contains(window)) {
            state.reported.insert(window);
            Write(state, QStringLiteral("dialog|%1|%2").arg(window->objectName(), TextsOf(window)));
        }
    }
}

void StartProbe()
{
    const QString file = qEnvironmentVariable("ORVALIS_PROGRAM_PROBE");
    if (file.isEmpty()) {
        return;
    }
    auto* state = new ProbeState{file, {}, {}, false, false};
    Write(*state, QStringLiteral("pid|%1").arg(::getpid()));
    auto* timer = new QTimer(QCoreApplication::instance());
    QObject::connect(timer, &QTimer::timeout, [state] { Poll(*state); });
    QObject::connect(QCoreApplication::instance(), &QObject::destroyed, [state] { delete state; });
    timer->start(kPollMs);
}
} // namespace

Q_COREAPP_STARTUP_FUNCTION(StartProbe)
