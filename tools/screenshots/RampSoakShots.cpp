// The ramp/soak editor of the shipped KC480 (hour:minute durations), opened from its configuration's
// Cycles page as a person opens it: program 1 chains to program 2, with its events shown; program 2 on
// its own; and the main window's ramp/soak state with the mouse over Apply.

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QTabBar>
#include <QtWidgets/QToolButton>

#include "ConfigurationShots.h"
#include "ScreenshotRegistry.h"
#include "ScreenshotSupport.h"
#include "model/CRegisterValueCache.h"
#include "ui/editor/TFrameConfigurationScreen.h"
#include "ui/main/TFormMain.h"
#include "ui/rampsoak/TFrameRampSoak.h"

namespace RL = CRegistersLogicController;

namespace {
struct TSegment
{
    int time;
    int setPoint;
    int event;
};

void SetProgram(int program, int start, int next, const std::vector<TSegment>& segments)
{
    RL::SetValue(QStringLiteral("HR_PSP_PG%1").arg(program), start);
    RL::SetValue(QStringLiteral("HR_PNEXT_PG%1").arg(program), next);
    int s = 1;
    for (const TSegment& segment : segments) {
        RL::SetValue(QStringLiteral("HR_PT%1_PG%2").arg(s).arg(program), segment.time);
        RL::SetValue(QStringLiteral("HR_PS%1_PG%2").arg(s).arg(program), segment.setPoint);
        RL::SetValue(QStringLiteral("HR_PE%1_PG%2").arg(s).arg(program), segment.event);
        ++s;
    }
}

enum class TShot
{
    Chained,
    SecondProgram,
    ApplyHovered,
};

QWidget* RampSoakWindow(TShot shot)
{
    TFrameRampSoak::RegisterScreen();
    auto* form = static_cast<TFormMain*>(
        OfflineConfigurationWindow(QStringLiteral("KC480"), TFrameConfigurationScreen::kCyclesPage));
    // Programs as a device would hold them: the editor reads them when it opens.
    RL::SetValue(QStringLiteral("HR_TIME_BASE"), 1);
    SetProgram(1, 250, 2, {{30, 250, 0}, {45, 800, 1}, {60, 800, 3}, {40, 400, 2}});
    SetProgram(2, 400, 0, {{20, 400, 0}, {90, 1200, 1}, {150, 1200, 0}, {75, 300, 0}});
    form->btnRASClick();
    if (auto* editor = dynamic_cast<TFrameRampSoak*>(form->RampSoakScreen())) {
        if (shot == TShot::SecondProgram) {
            editor->TMSTabPrograms->setCurrentIndex(1);
        } else {
            editor->cbShowEvents->click();
            editor->model.selectedPoint = 2;
            editor->DrawProgramChart();
            editor->FillSegmentTable();
        }
    }
    if (shot == TShot::ApplyHovered) {
        if (auto* button = form->findChild<QToolButton*>(QStringLiteral("btnApplyRAS"))) {
            form->ButtonMouseEnter(button);
        }
    }
    ScreenshotSupport::Settle();
    return form;
}

void ForgetRampSoak()
{
    TScreenFrames::SetFactory(5, {});
    ForgetOfflineConfiguration();
    RL::ClearValues();
}
} // namespace

ORVALIS_SCREENSHOT(
    kRampSoakHourMinute, "rampsoak-hour-minute", [] { return RampSoakWindow(TShot::Chained); },
    ForgetRampSoak);
ORVALIS_SCREENSHOT(
    kRampSoakSecond, "rampsoak-second-program", [] { return RampSoakWindow(TShot::SecondProgram); },
    ForgetRampSoak);
ORVALIS_SCREENSHOT(
    kRampSoakState, "main-5-ramp-soak", [] { return RampSoakWindow(TShot::Chained); }, ForgetRampSoak);
ORVALIS_SCREENSHOT(
    kRampSoakHover, "main-5-ramp-soak-hover", [] { return RampSoakWindow(TShot::ApplyHovered); },
    ForgetRampSoak);
