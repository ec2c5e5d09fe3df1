// The monitoring screen of a device served by the simulated device over TCP, on each of its pages: a
// controller without a rack, and the rack head with input and output modules; and the main window's
// monitoring state.

#include <QtCore/QDateTime>
#include <QtCore/QPointer>
#include <QtWidgets/QTabBar>
#include <QtWidgets/QToolButton>

#include "ReadDeviceShots.h"
#include "ScreenshotRegistry.h"
#include "ScreenshotSupport.h"
#include "DeviceSimulator.h"
#include "services/CConfigurationController.h"
#include "ui/main/TFormMain.h"
#include "ui/monitor/TFrameMonitoring.h"
#include "ui/scan/TFormMainScanHost.h"

namespace {
constexpr int kCyclesShown = 3;

QPointer<TFormMain> s_form;

QWidget* MonitoringWindow(const QString& productName, const QStringList& modules, int page,
                          const char* hoveredButton = nullptr, bool silent = false)
{
    TFrameMonitoring::RegisterScreen();
    // A clock that ticks a second a reading from a fixed moment: two runs give the same chart.
    TFrameMonitoring::SetChartClock(
        [tick = 0]() mutable { return QDateTime(QDate(2026, 12, 18), QTime(9, 30)).addSecs(tick++); });
    TFormMain* form = ServedDeviceWindow(productName, modules);
    s_form = form;
    form->btnDiagnosticClick();
    TFormMainScanHost(*form).OpenMonitoringScreen();
    if (auto* screen = dynamic_cast<TFrameMonitoring*>(form->MonitoringFrame())) {
        (void)ScreenshotRegistry::WaitFor([screen] { return screen->CompletedCycles() >= kCyclesShown; },
                                          30000);
        if (DeviceSimulator* simulator = ServedSimulator(); silent && simulator != nullptr) {
            // The device falls silent: a short reply wait, then one whole cycle without an answer.
            ParametersCommunication parameters = CConfigurationController::GetCommunicationParameters();
            parameters.Timeout = 100;
            CConfigurationController::SetCommunicationParameters(parameters);
            simulator->SetFault({SimFault::NoReply});
            const int shown = screen->CompletedCycles();
            (void)ScreenshotRegistry::WaitFor(
                [screen, shown] { return screen->CompletedCycles() >= shown + 2; }, 30000);
        }
        screen->tabPagerButtons->setCurrentIndex(page);
        // What is shown stays as it is while the shot is taken.
        screen->StopMonitoring(false);
    }
    if (hoveredButton != nullptr) {
        if (auto* button = form->findChild<QToolButton*>(QLatin1String(hoveredButton))) {
            form->ButtonMouseEnter(button);
        }
    }
    ScreenshotSupport::Settle();
    return form;
}

void ForgetMonitoring()
{
    if (s_form && s_form->MonitoringFrame()) {
        s_form->MonitoringFrame()->StopMonitoring(false);
    }
    TScreenFrames::SetFactory(6, {});
    TFrameMonitoring::SetChartClock({});
    ForgetDevice();
}

const bool s_registered = [] {
    const QStringList rackModules = {QStringLiteral("KM8DI"), QStringLiteral("KM4RO")};
    const struct
    {
        const char* name;
        const char* product;
        bool rack;
        int page;
    } kShots[] = {
        {"monitoring-kc480-chart", "KC480", false, 0},    {"monitoring-kc480-status", "KC480", false, 1},
        {"monitoring-kc480-advanced", "KC480", false, 2}, {"monitoring-kr800-chart", "KR800", true, 0},
        {"monitoring-kr800-status", "KR800", true, 1},    {"monitoring-kr800-advanced", "KR800", true, 2},
    };
    for (const auto& shot : kShots) {
        const QString product = QString::fromLatin1(shot.product);
        const QStringList modules = shot.rack ? rackModules : QStringList();
        const int page = shot.page;
        ScreenshotRegistry::Register(
            QString::fromLatin1(shot.name),
            [product, modules, page] { return MonitoringWindow(product, modules, page); }, ForgetMonitoring);
    }
    // A device that stopped answering, on the chart and on the status page.
    for (const int page : {0, 1}) {
        ScreenshotRegistry::Register(
            QStringLiteral("monitoring-kr800-not-answering-%1").arg(page == 0 ? "chart" : "status"),
            [rackModules, page] {
                return MonitoringWindow(QStringLiteral("KR800"), rackModules, page, nullptr, true);
            },
            ForgetMonitoring);
    }
    // The main window's monitoring state, and the same with the mouse over its log button.
    ScreenshotRegistry::Register(
        QStringLiteral("main-6-monitoring"), [] { return MonitoringWindow(QStringLiteral("KC480"), {}, 0); },
        ForgetMonitoring);
    ScreenshotRegistry::Register(
        QStringLiteral("main-6-monitoring-hover"),
        [] { return MonitoringWindow(QStringLiteral("KC480"), {}, 0, "btnLog"); }, ForgetMonitoring);
    return true;
}();
} // namespace
