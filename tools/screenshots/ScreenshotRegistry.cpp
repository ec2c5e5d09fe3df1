/*
 * Collects the screens to shoot in one shared table, filled by static Registrar objects during
 * start-up, and offers builders a wait that keeps events running.
 */
#include "ScreenshotRegistry.h"

#include <algorithm>

#include <QtCore/QCoreApplication>
#include <QtCore/QDeadlineTimer>
#include <QtCore/QThread>

namespace ScreenshotRegistry {
namespace {
std::vector<Entry>& Table()
{
    // Local to the function, so it is constructed in time for a registrar in any source file.
    static std::vector<Entry> table;
    return table;
}
} // namespace

void Register(const QString& name, Builder build, Cleanup cleanup)
{
    Table().push_back({name, std::move(build), std::move(cleanup)});
}

std::vector<Entry> Entries()
{
    std::vector<Entry> entries = Table();
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& a, const Entry& b) { return a.name < b.name; });
    return entries;
}

bool WaitFor(const std::function<bool()>& condition, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        // Checked after the condition, so even a zero time-out tests it once.
        if (deadline.hasExpired()) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}
} // namespace ScreenshotRegistry
