#include "ui/dialogs/TFormLog.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QMetaObject>
#include <QtCore/QTemporaryFile>
#include <QtCore/QThread>
#include <QtGui/QFontInfo>
#include <QtGui/QKeyEvent>
#include <QtGui/QWheelEvent>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include "services/CConfigurationController.h"
#include "services/CTranslationController.h"
#include "services/FileWriter.h"
#include "ui/dialogs/TDialog.h"
#include "ui/dialogs/TLogMemo.h"

namespace {
constexpr int kInitialFontPoints = 10; // about 13 pixels on a 96 dpi screen
constexpr int kTextClearLog = 2039;
constexpr int kTextSaveLog = 2040;
constexpr int kTextLogFiles = 3884;
constexpr qint64 kCopyChunkBytes = 1 << 20;
// Lines leaving the screen are written to the file in batches of about this size.
constexpr qsizetype kFileBatchBytes = 64 * 1024;
constexpr int kTextCannotCreateFile = 3838; // %1 file, %2 reason
const QByteArray kLineEnd("\r\n");
} // namespace

TFormLog::TFormLog(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("TFormLog"));
    setWindowTitle(QStringLiteral("Log"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    pnlScreen = new QFrame(this);
    pnlScreen->setObjectName(QStringLiteral("pnlScreen"));
    pnlScreen->setAutoFillBackground(true);
    QPalette white = pnlScreen->palette();
    white.setColor(QPalette::Window, Qt::white);
    pnlScreen->setPalette(white);
    auto* screenLayout = new QVBoxLayout(pnlScreen);
    screenLayout->setContentsMargins(20, 20, 20, 10);
    pnlTitle = new QFrame(pnlScreen);
    pnlTitle->setObjectName(QStringLiteral("pnlTitle"));
    auto* titleLayout = new QVBoxLayout(pnlTitle);
    titleLayout->setContentsMargins(0, 0, 0, 0);
    lblTitle = new QLabel(QStringLiteral("DEVICE"), pnlTitle);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    lblTitle->setProperty("title", true);
    lblTitle->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    QFont titleFont = lblTitle->font();
    titleFont.setBold(true);
    lblTitle->setFont(titleFont);
    QPalette blue = lblTitle->palette();
    blue.setColor(QPalette::WindowText, QColor(0x00, 0x70, 0xC0));
    lblTitle->setPalette(blue);
    titleLayout->addWidget(lblTitle);
    MemoLog = new TLogMemo(pnlTitle);
    MemoLog->setObjectName(QStringLiteral("MemoLog"));
    // The memo drops its first lines beyond this; they are kept for the next save.
    MemoLog->SetMaximumLineCount(kShownLines);
    MemoLog->SetLeavingLineHandler([this](const QByteArray& line) { KeepEarlierLine(line); });
    MemoLog->setFrameShape(QFrame::NoFrame);
    MemoLog->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QFont memoFont = MemoLog->font();
    memoFont.setPointSize(kInitialFontPoints);
    MemoLog->setFont(memoFont);
    MemoLog->installEventFilter(this);
    MemoLog->viewport()->installEventFilter(this);
    titleLayout->addWidget(MemoLog);
    screenLayout->addWidget(pnlTitle);
    layout->addWidget(pnlScreen, 1);

    pnlBottom = new QFrame(this);
    pnlBottom->setObjectName(QStringLiteral("pnlBottom"));
    pnlBottom->setFixedHeight(55);
    auto* bottomLayout = new QHBoxLayout(pnlBottom);
    bottomLayout->setContentsMargins(20, 10, 20, 10);
    btnReloadDescriptors = new QPushButton(QStringLiteral("Reload Descriptors"), pnlBottom);
    btnReloadDescriptors->setObjectName(QStringLiteral("btnReloadDescriptors"));
    btnReloadDescriptors->setMinimumSize(120, 35);
    btnReloadDescriptors->hide();
    btnClearMemo = new QPushButton(CTranslationController::GetText(kTextClearLog), pnlBottom);
    btnClearMemo->setObjectName(QStringLiteral("btnClearMemo"));
    btnClearMemo->setProperty("negative", true);
    btnClearMemo->setMinimumSize(150, 35);
    btnSaveLog = new QPushButton(CTranslationController::GetText(kTextSaveLog), pnlBottom);
    btnSaveLog->setObjectName(QStringLiteral("btnSaveLog"));
    btnSaveLog->setMinimumSize(150, 35);
    bottomLayout->addWidget(btnReloadDescriptors);
    bottomLayout->addStretch();
    bottomLayout->addWidget(btnClearMemo);
    bottomLayout->addWidget(btnSaveLog);
    layout->addWidget(pnlBottom);

    connect(btnReloadDescriptors, &QPushButton::clicked, this, &TFormLog::ReloadDescriptorsRequested);
    connect(btnClearMemo, &QPushButton::clicked, this, &TFormLog::btnClearMemoClick);
    connect(btnSaveLog, &QPushButton::clicked, this, &TFormLog::btnSaveLogClick);
    resize(534, 411);
    move(0, 240);
}

TFormLog::~TFormLog()
{
    // Each run ends with one log file (the one the closing told of); a failure here has nobody left to
    // tell.
    QString error;
    if (!SaveLog(m_closingPath, &error)) {
        qWarning("Log file not written: %s", qPrintable(error));
    }
}

void TFormLog::AddLine(const QString& text)
{
    // Lines also arise on worker threads; the memo and the repeat state belong to this thread.
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(
            this, [this, text] { AddLine(text); }, Qt::QueuedConnection);
        return;
    }
    const bool repeat = m_hasPrevious && text == m_lastText;
    m_hasPrevious = true;
    m_lastText = text;
    if (!repeat) {
        m_repeatCount = 0;
        MemoLog->AppendText(text);
        return;
    }
    ++m_repeatCount;
    const QString counted = text + QLatin1Char(' ') + QString::number(m_repeatCount);
    MemoLog->ReplaceLastLine(counted); // cleared since, the count goes on in a line of its own
}

QStringList TFormLog::Lines() const { return MemoLog->Lines(); }

void TFormLog::SetTitle(const QString& title)
{
    lblTitle->setText(title);
    setWindowTitle(title);
    // The window outlives a change of language: its captions follow whenever it is shown.
    btnClearMemo->setText(CTranslationController::GetText(kTextClearLog));
    btnSaveLog->setText(CTranslationController::GetText(kTextSaveLog));
}

int TFormLog::FontPoints() const
{
    // The style sheet sizes the program's fonts in pixels, which leaves the font's own point size unset.
    return QFontInfo(MemoLog->font()).pointSize();
}

QString TFormLog::AutomaticFileName(const QDateTime& when)
{
    // One form for every locale: sortable, no blanks, nothing a file system refuses.
    return when.toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss")) + QStringLiteral(".log");
}

QString TFormLog::FreeAutomaticPath(const QDateTime& when)
{
    // A clear and the closing within one second would otherwise replace the first file.
    const QString name = AutomaticFileName(when);
    const QDir folder(LogFolder());
    QString path = folder.filePath(name);
    for (int copy = 2; QFileInfo::exists(path); ++copy) {
        path = folder.filePath(name.chopped(4) + QStringLiteral("_%1.log").arg(copy));
    }
    return path;
}

QString TFormLog::LogFolder()
{
    return CConfigurationController::GetUserDataFolder() + QStringLiteral("/Log");
}

bool TFormLog::SaveLog(const QString& fileName, QString* error)
{
    QString path = fileName;
    if (path.isEmpty()) {
        // The folder is made at start-up; made again here so a log is not lost when it was removed.
        QDir().mkpath(LogFolder());
        path = FreeAutomaticPath(QDateTime::currentDateTime());
    }
    FileWriter writer(path);
    QString reason;
    const bool written =
        writer.Open() && WriteEarlierLines(writer, &reason) && WriteShownLines(writer) && writer.Commit();
    if (!written) {
        if (error != nullptr) {
            *error = CTranslationController::GetText(kTextCannotCreateFile)
                         .arg(path, reason.isEmpty() ? writer.Reason() : reason);
        }
        return false;
    }
    return true;
}

bool TFormLog::SaveAtClosing(QString* error)
{
    if (m_closingPath.isEmpty()) {
        QDir().mkpath(LogFolder());
        m_closingPath = FreeAutomaticPath(QDateTime::currentDateTime());
    }
    return SaveLog(m_closingPath, error);
}

bool TFormLog::WriteShownLines(FileWriter& writer) const
{
    QByteArray text;
    for (int line = 0; line < MemoLog->LineCount(); ++line) {
        if (line > 0) {
            text += kLineEnd;
        }
        text += MemoLog->Utf8Line(line);
    }
    return writer.Write(text);
}

void TFormLog::KeepEarlierLine(const QByteArray& line)
{
    m_earlierInMemory += line + kLineEnd;
    if (!m_earlierFileFailed && m_earlierInMemory.size() >= m_nextFileAttemptBytes + kFileBatchBytes) {
        MoveEarlierLinesToFile();
    }
}

void TFormLog::MoveEarlierLinesToFile()
{
    if (!m_earlierLines) {
        // Beside the saved logs, not in the temporary folder: hours of lines are more than a
        // memory-backed folder holds, and they end up in this folder anyway.
        QDir().mkpath(LogFolder());
        m_earlierLines =
            std::make_unique<QTemporaryFile>(LogFolder() + QStringLiteral("/orvalis-log-XXXXXX.part"));
        if (!m_earlierLines->open()) {
            m_earlierFileFailed = true;
            return;
        }
    }
    // Each batch is flushed at once: a write the file's buffer took can still fail on its way to the disk,
    // and only what reached it counts.
    if (m_earlierLines->write(m_earlierInMemory) == m_earlierInMemory.size() && m_earlierLines->flush()) {
        m_earlierFileBytes += m_earlierInMemory.size();
        m_earlierInMemory.clear();
        m_nextFileAttemptBytes = 0;
        return;
    }
    // The lines stay in memory; whatever part of them reached the file is cut off again.
    m_nextFileAttemptBytes = m_earlierInMemory.size();
    if (!m_earlierLines->resize(m_earlierFileBytes) || !m_earlierLines->seek(m_earlierFileBytes)) {
        m_earlierFileFailed = true;
    }
}

bool TFormLog::WriteEarlierLines(FileWriter& writer, QString* reason)
{
    if (m_earlierLines && m_earlierLines->isOpen() && m_earlierFileBytes > 0) {
        bool ok = m_earlierLines->seek(0);
        // Copied in pieces: hours of lines are too many to hold at once.
        qint64 left = m_earlierFileBytes;
        while (ok && left > 0) {
            const QByteArray chunk = m_earlierLines->read(std::min(left, kCopyChunkBytes));
            if (chunk.isEmpty()) {
                *reason = QStringLiteral("The earlier lines in %1 cannot be read: %2")
                              .arg(m_earlierLines->fileName(), m_earlierLines->errorString());
                ok = false;
            } else {
                ok = writer.Write(chunk);
                left -= chunk.size();
            }
        }
        // Further lines go after those already kept.
        if (!m_earlierLines->seek(m_earlierFileBytes) || !ok) {
            return false;
        }
    }
    return writer.Write(m_earlierInMemory);
}

void TFormLog::ForgetEarlierLines()
{
    m_earlierLines.reset();
    m_earlierFileBytes = 0;
    m_earlierFileFailed = false;
    m_earlierInMemory.clear();
    m_nextFileAttemptBytes = 0;
}

void TFormLog::ReportSaveFailure(const QString& error)
{
    TDialog dialog(this, true, 3, 1);
    dialog.SetTextLines(windowTitle(), {error}, QString());
    dialog.exec();
}

void TFormLog::btnClearMemoClick()
{
    QString error;
    if (!SaveLog(QString(), &error)) {
        ReportSaveFailure(error); // the lines stay, so nothing is lost
        return;
    }
    MemoLog->Clear(); // the repeat state is kept on purpose
    ForgetEarlierLines();
}

void TFormLog::btnSaveLogClick()
{
    QFileDialog dialog(this);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilter(CTranslationController::GetText(kTextLogFiles).arg(QStringLiteral("*.log")));
    dialog.setDefaultSuffix(QStringLiteral("log"));
    dialog.setDirectory(LogFolder());
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return;
    }
    QString error;
    if (!SaveLog(dialog.selectedFiles().constFirst(), &error)) {
        ReportSaveFailure(error);
    }
}

void TFormLog::ChangeFontSize(int step)
{
    QFont font = MemoLog->font();
    font.setPointSize(std::clamp(FontPoints() + step, kMinimumFontPoints, kMaximumFontPoints));
    MemoLog->setFont(font);
}

bool TFormLog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == MemoLog && event->type() == QEvent::KeyPress) {
        const QString typed = static_cast<QKeyEvent*>(event)->text();
        if (typed == QStringLiteral("+") || typed == QStringLiteral("=")) {
            ChangeFontSize(1);
            return true;
        }
        if (typed == QStringLiteral("-")) {
            ChangeFontSize(-1);
            return true;
        }
    }
    if (watched == MemoLog->viewport() && event->type() == QEvent::Wheel) {
        auto* wheel = static_cast<QWheelEvent*>(event);
        if ((wheel->modifiers() & Qt::ControlModifier) != 0 && wheel->angleDelta().y() != 0) {
            ChangeFontSize(wheel->angleDelta().y() > 0 ? 1 : -1);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TFormLog::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    lower();
}
