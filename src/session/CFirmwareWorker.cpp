/*
 * Runs jobs one by one on its own thread by queuing calls to an object moved there; the destructor
 * ends the event loop and waits.
 */
#include "session/CFirmwareWorker.h"

CFirmwareWorker::CFirmwareWorker()
{
    m_thread.setObjectName(QStringLiteral("FirmwareWorker"));
    m_context = new QObject();
    m_context->moveToThread(&m_thread);
    QObject::connect(&m_thread, &QThread::finished, m_context, &QObject::deleteLater);
    m_thread.start();
}

CFirmwareWorker::~CFirmwareWorker()
{
    m_thread.quit();
    m_thread.wait();
}

void CFirmwareWorker::Post(std::function<void()> job)
{
    QMetaObject::invokeMethod(m_context, std::move(job), Qt::QueuedConnection);
}
