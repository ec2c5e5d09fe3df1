#include "services/CLogController.h"

#include <utility>

#include <QtCore/QDateTime>
#include <QtCore/QLocale>
#include <QtCore/QMutex>
#include <QtCore/QMutexLocker>

#include "services/UserLocale.h"

namespace CLogController {
namespace {
QMutex s_sinkMutex;
LogSink s_sink;

const QString kSeparator = QStringLiteral("-----");

void Deliver(const QString& line)
{
    LogSink sink;
    {
        QMutexLocker locker(&s_sinkMutex);
        sink = s_sink;
    }
    // Called outside the lock so that a sink may log or replace itself without deadlock.
    if (sink) {
        sink(line);
    }
}
} // namespace

QString FormatLogLine(const QDateTime& when, const QString& text)
{
    // The user's regional settings write the stamp, whatever the program's language.
    const QLocale locale = UserLocale::Get();
    // Every language with a four-digit year and the zone unbracketed ("16/12/2024 15:22:01 UTC").
    QString dateFormat = locale.dateFormat(QLocale::ShortFormat);
    if (!dateFormat.contains(QStringLiteral("yyyy"))) {
        dateFormat.replace(QStringLiteral("yy"), QStringLiteral("yyyy"));
    }
    QString timeFormat = locale.timeFormat(QLocale::LongFormat);
    timeFormat.remove(QLatin1Char('(')).remove(QLatin1Char(')'));
    const QString stamp = locale.toString(when.date(), dateFormat) + QLatin1Char(' ') +
                          locale.toString(when.time(), timeFormat);
    return stamp + QStringLiteral(" - ") + text;
}

void Log(const QString& text) { Deliver(FormatLogLine(QDateTime::currentDateTime(), text)); }

void LogSeparator() { Deliver(kSeparator); }

void SetLogSink(LogSink sink)
{
    QMutexLocker locker(&s_sinkMutex);
    s_sink = std::move(sink);
}
} // namespace CLogController
