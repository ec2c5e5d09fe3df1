#include "ui/main/TFormMain.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QMetaObject>
#include <QtCore/QPointer>
#include <QtCore/QThread>
#include <QtGui/QAction>
#include <QtWidgets/QToolBar>

#include "services/CFilesController.h"
#include "services/CFilesControllerFavorites.h"
#include "services/CLogController.h"
#include "services/CTranslationController.h"
#include "ui/main/TFormLog.h"
#include "ui/tools/TFExternalModules.h"

TFormMain* FormMain = nullptr;

TFormMain::TFormMain(QWidget* parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("TFormMain"));
    setWindowTitle(QStringLiteral("Orvalis"));
    resize(1024, 700);
    FormMain = this;
    // Lines from any thread come here; a QPointer guards against a line arriving after the window
    // has gone (the sink is cleared in the destructor, but a queued call may still be pending).
    const QPointer<TFormMain> self(this);
    CLogController::SetLogSink([self](const QString& line) {
        if (self) {
            self->Log(line);
        }
    });
}

TFormMain::~TFormMain()
{
    CLogController::SetLogSink({});
    CFilesController::SetRackProvider({});
    if (FormMain == this) {
        FormMain = nullptr;
    }
}

void TFormMain::Log(const QString& text)
{
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(
            this, [this, text] { Log(text); }, Qt::QueuedConnection);
        return;
    }
    if (m_formLog != nullptr) {
        m_formLog->AddLine(text);
    }
}

void TFormMain::HandOverReceived(const QByteArray& text)
{
    // The text is the sender's 8-bit form of a path: decode it as the file system names files.
    const QString path = QFile::decodeName(text);
    Log(QStringLiteral("Message received: ") + path);
    const HandedOverFile kind = ClassifyHandedOverPath(path);
    if (kind != HandedOverFile::None) {
        emit OpenFileRequested(path, kind);
    }
}

TFormMain::HandedOverFile TFormMain::ClassifyHandedOverPath(const QString& path)
{
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists()) {
        return HandedOverFile::None;
    }
    const QString upper = path.toUpper();
    if (upper.endsWith(QStringLiteral(".ORVC"))) {
        return HandedOverFile::Configuration;
    }
    if (upper.endsWith(QStringLiteral(".ORVF"))) {
        return HandedOverFile::Favorite;
    }
    return HandedOverFile::None;
}

void TFormMain::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TFormMain::FormShow()
{
    m_formLog = new TFormLog(this);
    m_formLog->setWindowTitle(QStringLiteral("Log"));
    m_formExternalModules = new TFExternalModules(this);
    // The favourites record which modules the current rack holds.
    const QPointer<TFExternalModules> modules(m_formExternalModules);
    CFilesController::SetRackProvider([modules] {
        std::vector<CFilesController::RackSlot> rack;
        if (modules) {
            for (const CSlot& slot : modules->Rack().GetSlotList()) {
                rack.push_back({slot.IsModuleStart(), static_cast<int32_t>(slot.GetModule().GetId())});
            }
        }
        return rack;
    });
    // After the log window exists, so that a translation file left out shows in the log.
    QDir().mkpath(CFilesController::GetDevicesFolder());
    QDir().mkpath(CFilesController::GetFavoritesFolder());
    CTranslationController::LoadTranslations();
    QToolBar* toolBar = addToolBar(QStringLiteral("Main"));
    QAction* actLog = toolBar->addAction(QStringLiteral("Log"));
    connect(actLog, &QAction::triggered, this, &TFormMain::ShowLog);
}

void TFormMain::ShowLog()
{
    if (m_formLog != nullptr) {
        m_formLog->show();
        m_formLog->raise();
    }
}
