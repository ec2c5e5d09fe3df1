// The main window as the scan screen's host: the devices the scan screen opens are counted in the
// window's own usage counters and reach the usage record queued for the run.

#include "ui/scan/TFormMainScanHost.h"

#include <QtCore/QStringList>

#include "services/CFilesControllerUsage.h"
#include "services/IniFile.h"
#include "ui/main/MainWindowFixture.h"

namespace {
class TFormMainScanHostTest : public MainWindowFixture
{
};

TEST_F(TFormMainScanHostTest, OpenedDevicesAreCountedInTheWindowAndReachTheQueuedRecord)
{
    TFormMain& form = Form();
    TFormMainScanHost host(form);
    // Entries by medium as the scan screen counts them: USB, TCP/IP, RS485, Bluetooth LE.
    const struct
    {
        int entry;
        int opened;
    } kOpenings[] = {{8, 1}, {9, 3}, {10, 2}, {22, 1}};
    for (const auto& opening : kOpenings) {
        for (int time = 0; time < opening.opened; ++time) {
            host.CountUsage(opening.entry);
        }
    }
    for (const auto& opening : kOpenings) {
        EXPECT_EQ(form.UsageCounters()[static_cast<size_t>(opening.entry)], opening.opened) << opening.entry;
    }

    form.QueueSessionUsage();
    const QStringList data = IniFile(CFilesController::GetUsageQueueFileName())
                                 .ReadString(QStringLiteral("1"), QStringLiteral("DATA"), QString())
                                 .split(QLatin1Char(','));
    ASSERT_GE(data.size(), CUsageCounters::kEntryCount);
    for (const auto& opening : kOpenings) {
        EXPECT_EQ(data.at(opening.entry), QString::number(opening.opened)) << opening.entry;
    }
}
} // namespace
