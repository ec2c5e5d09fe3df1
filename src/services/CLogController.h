// Log lines: time-stamped event texts and operation separators, handed to the program's log sink.
// Callable from any thread; the sink (the main window) takes care of reaching its own thread.
#pragma once

#include <functional>

#include <QtCore/QString>

class QDateTime;

namespace CLogController {
/// Receives each finished line; it may be called on any thread.
using LogSink = std::function<void(const QString& line)>;

/// Builds "<short date> <long time> - <text>" under the user's locale and passes it to the sink.
void Log(const QString& text);

/// Passes "-----" to the sink, marking the end of one operation.
void LogSeparator();

/// Installs the receiver of log lines (the main window); an empty sink drops lines, as before the
/// log window exists.
void SetLogSink(LogSink sink);

/// The line Log would hand on for the text at the given moment, its date and time as the user's locale
/// writes them (with a four-digit year).
QString FormatLogLine(const QDateTime& when, const QString& text);
} // namespace CLogController
