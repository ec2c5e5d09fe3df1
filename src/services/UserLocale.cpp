/*
 * Hands out the system's locale, or a test's replacement kept under a mutex, by value.
 */
#include "services/UserLocale.h"

#include <optional>

#include <QtCore/QMutex>
#include <QtCore/QMutexLocker>

namespace UserLocale {
namespace {
QMutex s_mutex;
std::optional<QLocale> s_testLocale;
} // namespace

QLocale Get()
{
    QLocale locale = QLocale::system();
    {
        QMutexLocker locker(&s_mutex);
        if (s_testLocale) {
            locale = *s_testLocale;
        }
    }
    // Set after the choice, so a test locale is also written without group separators and rejects
    // them when numbers are read.
    locale.setNumberOptions(QLocale::OmitGroupSeparator | QLocale::RejectGroupSeparator);
    return locale;
}

void SetForTesting(const QLocale& locale)
{
    QMutexLocker locker(&s_mutex);
    s_testLocale = locale;
}

void ResetForTesting()
{
    QMutexLocker locker(&s_mutex);
    s_testLocale.reset();
}
} // namespace UserLocale
