/*
 * Turns logged frames into text lines, keeps them in memory, passes them to an optional window and
 * writes them out on request. Callers reach the current log through an atomic pointer that does
 * not own it. The mutex guards the lines and the pause flag, because frames may come from a worker
 * thread while the window's button toggles the pause. Window updates from another thread are
 * queued to the window's own thread.
 */
#include "firmware/TfrmFrames.h"

#include <atomic>
#include <chrono>

#include <QtCore/QDir>
#include <QtCore/QStandardPaths>
#include <QtCore/QThread>
#include <QtGui/QFontDatabase>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include "services/FileWriter.h"
#include "services/IniFile.h"

namespace {
constexpr int kBytesPerLine = 16;
std::atomic<TfrmFrames*> s_current{nullptr};

bool GuiAvailableHere()
{
    // The cast gives null both without an application and for a console QCoreApplication. The
    // thread check is needed because Qt allows widgets only on the application's thread.
    const auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    return app != nullptr && app->thread() == QThread::currentThread();
}

uint32_t TickMs()
{
    // Counts from the steady clock's own epoch, so only differences between frames mean anything.
    // The 32-bit value wraps after about 49.7 days.
    return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}

QString UserDataFolder() { return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation); }

bool IsPlainFolderName(const QString& name)
{
    // The name becomes one path component under the user data folder. A separator or ".." would
    // move the log elsewhere, and an empty name would put it straight into the data folder.
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) && !name.contains(QChar(0));
}
} // namespace

TfrmFramesWindow::TfrmFramesWindow()
{
    setObjectName(QStringLiteral("frmFrames"));
    setWindowTitle(QStringLiteral("Frames"));
    memFrames = new QPlainTextEdit(this);
    memFrames->setReadOnly(true);
    memFrames->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(13);
    memFrames->setFont(font);
    pnlFrames = new QWidget(this);
    pnlFrames->setFixedHeight(49);
    spbFrames = new QToolButton(pnlFrames);
    spbFrames->setText(QStringLiteral("Pausar"));
    spbFrames->setCheckable(true);
    spbFrames->setAutoRaise(true);
    auto* panelLayout = new QHBoxLayout(pnlFrames);
    panelLayout->addWidget(spbFrames);
    panelLayout->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(memFrames);
    layout->addWidget(pnlFrames);
    resize(412, 417);
}

void TfrmFramesWindow::AppendLines(const QStringList& lines)
{
    for (const QString& line : lines) {
        memFrames->appendPlainText(line);
    }
}

TfrmFrames::TfrmFrames(const QString& folderName)
    : m_folderName(folderName)
{
    const IniFile settings(SettingsFileName());
    m_show = settings.ReadBool(QStringLiteral("FRAMES"), QStringLiteral("Show"), false);
    m_save = settings.ReadBool(QStringLiteral("FRAMES"), QStringLiteral("Save"), true);
    if (m_show && GuiAvailableHere()) {
        m_window = new TfrmFramesWindow();
        QObject::connect(m_window->spbFrames, &QToolButton::toggled, m_window,
                         [this](bool down) { SetPaused(down); });
        m_window->show();
    }
}

TfrmFrames::~TfrmFrames()
{
    // Clears the pointer only while it still refers to this log; a log that was already replaced
    // must not unset its successor.
    if (s_current.load() == this) {
        s_current.store(nullptr);
    }
    if (m_window) {
        // A widget must be destroyed on its own thread, so from another thread the deletion is
        // left to that thread's event loop.
        if (m_window->thread() == QThread::currentThread()) {
            delete m_window.data();
        } else {
            m_window->deleteLater();
        }
    }
}

void TfrmFrames::LogFrame(const QByteArray& bytes, int direction)
{
    QStringList lines;
    lines.append(QStringLiteral("%1(%2 ms)")
                     .arg(direction == kDirectionSent ? QStringLiteral("Tx: ") : QStringLiteral("Rx: "))
                     .arg(TickMs()));
    if (bytes.isEmpty()) {
        lines.append(QStringLiteral("Sem resposta."));
    }
    // 20 bytes give two lines, of 16 and 4. No bytes skip the loop, leaving the header and the "no
    // answer" line.
    for (qsizetype at = 0; at < bytes.size(); at += kBytesPerLine) {
        QString line;
        for (qsizetype i = at; i < bytes.size() && i < at + kBytesPerLine; ++i) {
            line +=
                QStringLiteral("%1 ").arg(static_cast<uint8_t>(bytes[i]), 2, 16, QLatin1Char('0')).toUpper();
        }
        lines.append(line);
    }
    {
        const QMutexLocker locker(&m_mutex);
        // Frames that arrive during a pause are dropped for good: they reach neither the window
        // nor the saved file.
        if (m_paused) {
            return;
        }
        m_lines.append(lines);
    }
    if (TfrmFramesWindow* window = m_window.data()) {
        if (window->thread() == QThread::currentThread()) {
            window->AppendLines(lines);
        } else {
            // The lines are copied into the call, which runs later on the window's thread. Qt
            // discards it if the window is destroyed first.
            QMetaObject::invokeMethod(
                window, [window, lines] { window->AppendLines(lines); }, Qt::QueuedConnection);
        }
    }
}

bool TfrmFrames::SaveLog() const
{
    // Saving switched off counts as success, so false is left for real failures.
    if (!m_save) {
        return true;
    }
    const QString fileName = LogFileName(m_folderName);
    if (fileName.isEmpty() || !QDir().mkpath(QFileInfo(fileName).absolutePath())) {
        return false;
    }
    FileWriter file(fileName);
    if (!file.Open()) {
        return false;
    }
    // Takes a copy under the lock, so logging is not held up while the file is written.
    const QStringList lines = Lines();
    for (const QString& line : lines) {
        if (!file.Write(line.toUtf8() + '\n')) {
            return false;
        }
    }
    return file.Commit();
}

void TfrmFrames::SetPaused(bool paused)
{
    const QMutexLocker locker(&m_mutex);
    m_paused = paused;
}

bool TfrmFrames::IsPaused() const
{
    const QMutexLocker locker(&m_mutex);
    return m_paused;
}

QStringList TfrmFrames::Lines() const
{
    const QMutexLocker locker(&m_mutex);
    return m_lines;
}

QString TfrmFrames::SettingsFileName() { return UserDataFolder() + QStringLiteral("/Orvalis/BremitDll.ini"); }

QString TfrmFrames::LogFileName(const QString& folderName)
{
    if (!IsPlainFolderName(folderName)) {
        return {};
    }
    return UserDataFolder() + QLatin1Char('/') + folderName + QStringLiteral("/Frames.txt");
}

TfrmFrames* TfrmFrames::Current() { return s_current.load(); }

// Swaps in one atomic step, so the caller gets exactly the log it displaced; ownership stays with
// the callers.
TfrmFrames* TfrmFrames::SetCurrent(TfrmFrames* log) { return s_current.exchange(log); }

void TfrmFrames::Log(const QByteArray& bytes, int direction)
{
    if (TfrmFrames* log = s_current.load()) {
        log->LogFrame(bytes, direction);
    }
}
