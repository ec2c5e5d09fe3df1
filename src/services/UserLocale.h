// The user's regional settings, apart from the program's language: numbers with decimals and the log's
// date and time are read and written by them. Callable from any thread.
#pragma once

#include <QtCore/QLocale>

namespace UserLocale {
/// The system's locale (or the one set by SetForTesting), without thousands separators in either
/// direction; read anew on each call.
QLocale Get();

/// Lets tests simulate a user's regional settings (a decimal comma or point) whatever the machine's.
void SetForTesting(const QLocale& locale);
/// Back to the system's locale.
void ResetForTesting();
} // namespace UserLocale
