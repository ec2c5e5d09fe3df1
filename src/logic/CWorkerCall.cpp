#include "logic/CWorkerCall.h"

#include <atomic>
#include <memory>

#include <QtCore/QCoreApplication>
#include <QtCore/QEvent>
#include <QtCore/QEventLoop>
#include <QtCore/QObject>
#include <QtCore/QPointer>

namespace {
/// Drops user input to every object of the application while a call runs.
class TInputHold : public QObject
{
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TabletPress:
        case QEvent::TabletRelease:
            return true;
        case QEvent::Close:
            // The window's close box: the window stays while its device is being written.
            if (event->spontaneous()) {
                event->ignore();
                return true;
            }
            return QObject::eventFilter(watched, event);
        default:
            return QObject::eventFilter(watched, event);
        }
    }
};

// Calls running now, nested ones included (main thread only).
int s_running = 0;
TInputHold* s_hold = nullptr;
} // namespace

CWorkerCall::CWorkerCall()
{
    m_thread.setObjectName(QStringLiteral("CWorkerCall"));
    m_context = new QObject; // no parent: it moves to the worker thread and is freed there
    m_context->moveToThread(&m_thread);
    QObject::connect(&m_thread, &QThread::finished, m_context, &QObject::deleteLater);
    m_thread.start();
}

CWorkerCall::~CWorkerCall()
{
    m_thread.quit();
    m_thread.wait();
}

bool CWorkerCall::IsRunning() { return s_running > 0; }

CWorkerCall::TLineSink CWorkerCall::OnMainThread(QObject* receiver, TLineSink sink)
{
    if (!sink) {
        return {};
    }
    return [guard = QPointer<QObject>(receiver), sink](const QString& line) {
        QCoreApplication* application = QCoreApplication::instance();
        if (application == nullptr || QThread::currentThread() == application->thread()) {
            if (guard) {
                sink(line);
            }
            return;
        }
        QMetaObject::invokeMethod(
            application,
            [guard, sink, line] {
                if (guard) {
                    sink(line);
                }
            },
            Qt::QueuedConnection);
    };
}

void CWorkerCall::Run(const std::function<void()>& call)
{
    QCoreApplication* application = QCoreApplication::instance();
    if (application == nullptr || QThread::currentThread() != application->thread()) {
        call();
        return;
    }
    auto done = std::make_shared<std::atomic<bool>>(false);
    QMetaObject::invokeMethod(
        m_context,
        [&call, done, application] {
            call();
            done->store(true);
            // Wakes the main thread's wait.
            QMetaObject::invokeMethod(application, [] {}, Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
    if (s_running++ == 0) {
        s_hold = new TInputHold;
        application->installEventFilter(s_hold);
    }
    // Not a nested exec(): a request to end the run (which ends every exec) must not end the wait while
    // the device is still being written.
    while (!done->load()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    if (--s_running == 0) {
        application->removeEventFilter(s_hold);
        delete s_hold;
        s_hold = nullptr;
    }
}
