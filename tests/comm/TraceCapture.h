// Collects the messages of the communication unit's logging categories while it lives, so that a
// test can tell whether developer tracing was on. Restores the previous message handler.
#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QMutex>
#include <QtCore/QStringList>
#include <QtCore/QtGlobal>

namespace CommTest {
class TraceCapture
{
public:
    TraceCapture()
    {
        Messages().clear();
        m_previous = qInstallMessageHandler(&TraceCapture::Handle);
    }
    ~TraceCapture() { qInstallMessageHandler(m_previous); }
    TraceCapture(const TraceCapture&) = delete;
    TraceCapture& operator=(const TraceCapture&) = delete;

    QStringList Taken() const
    {
        QMutexLocker lock(&Mutex());
        return Messages();
    }

private:
    static void Handle(QtMsgType, const QMessageLogContext& context, const QString& message)
    {
        if (context.category != nullptr && QByteArray(context.category).startsWith("orvalis.comm")) {
            QMutexLocker lock(&Mutex());
            Messages().append(message);
        }
    }
    static QMutex& Mutex()
    {
        static QMutex s_mutex;
        return s_mutex;
    }
    static QStringList& Messages()
    {
        static QStringList s_messages;
        return s_messages;
    }

    QtMessageHandler m_previous = nullptr;
};
} // namespace CommTest
