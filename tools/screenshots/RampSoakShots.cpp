// The ramp/soak editor in both time modes, opened from a configuration as a person opens it, on the
// ramp/soak test descriptions: hours and minutes (three programs of nine segments, one decimal) and
// plain times (two programs of four segments). Program 1 chains to program 2; events are shown.

#include <QtCore/QTimer>
#include <QtWidgets/QCheckBox>

#include "DescriptionDevice.h"
#include "ScreenshotRegistry.h"
#include "ScreenshotSupport.h"
#include "logic/CRegisterLookup.h"
#include "model/CRegisterValueCache.h"
#include "model/readers/CDescriptionsController.h"
#include "model/readers/CDeviceDescriptionController.h"
#include "services/CConfigurationController.h"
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

QWidget* RampSoakWindow(const QString& productName, int scale)
{
    Device::SetRegisterLookup(&RL::FindRegister);
    RL::ClearValues();
    TFrameRampSoak::RegisterScreen();
    TFormMain* form = ScreenshotSupport::LoadedMainWindow();
    DescriptionDevice::InstallProgramReaders();
    CDescriptionsController::SetDeviceLoader({});
    CDescriptionsController::SetInterfaceLoader({});
    CDeviceDescriptionController::SetDescriptorsFolder(QStringLiteral(ORVALIS_RAMPSOAK_DESCRIPTIONS));
    CDescriptionsController::BuildCatalogue();
    CDeviceDescriptionController::SetDescriptorsFolder(QString());
    const SharedList<Device> devices = CDescriptionsController::GetDeviceList();
    for (const auto& device : std::as_const(*devices)) {
        if (device->GetAbout().GetProductName() == productName) {
            (void)CConfigurationController::SetCurrentDevice(*device);
            form->SetSelectDeviceCaption(productName);
        }
    }
    RL::SetValue(QStringLiteral("HR_TIME_BASE"), 1);
    SetProgram(1, 25 * scale, 2,
               {{30, 25 * scale, 0}, {45, 80 * scale, 1}, {60, 80 * scale, 3}, {40, 40 * scale, 2}});
    SetProgram(2, 40 * scale, 0, {{20, 40 * scale, 0}, {30, 120 * scale, 1}, {50, 120 * scale, 0}});
    form->HostConfigurationScreen(new TScreenFrame(QStringLiteral("TFrameConfigurationScreen")));
    form->btnRASClick();
    if (auto* editor = dynamic_cast<TFrameRampSoak*>(form->RampSoakScreen())) {
        editor->cbShowEvents->click();
        editor->model.selectedPoint = 2;
        editor->DrawProgramChart();
        editor->FillSegmentTable();
    }
    ScreenshotSupport::Settle();
    return form;
}

void ForgetRampSoak()
{
    TScreenFrames::SetFactory(5, {});
    CDescriptionsController::SetDeviceLoader({});
    CDescriptionsController::SetInterfaceLoader({});
    RL::ClearValues();
}
} // namespace

ORVALIS_SCREENSHOT(kRampSoakHourMinute, "rampsoak-hour-minute", [] { return RampSoakWindow(QStringLiteral("RS300"), 10); },
                   ForgetRampSoak);
ORVALIS_SCREENSHOT(kRampSoakPlain, "rampsoak-plain", [] { return RampSoakWindow(QStringLiteral("RS200"), 1); },
                   ForgetRampSoak);
