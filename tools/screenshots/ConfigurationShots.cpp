// The configuration screen of each shipped sample model, offline with its default values, on its
// Resources and Cycles pages.

#include "ScreenshotRegistry.h"
#include "ScreenshotSupport.h"
#include "logic/CRegisterLookup.h"
#include "logic/CRegisterValueCache.h"
#include "model/legacy/LegacyDeviceReaders.h"
#include "model/readers/CDescriptionsController.h"
#include "model/readers/JsonDeviceDescriptionParser.h"
#include "services/CConfigurationController.h"
#include "ui/editor/TFrameConfigurationScreen.h"
#include "ui/main/TFormMain.h"

namespace {
const char* const kModels[] = {"KC480", "KG100", "KL400", "KR800", "KT210",
                               "KM2AO", "KM4AI", "KM4RO", "KM8DI"};

std::shared_ptr<Device> ShippedDevice(const QString& productName)
{
    const SharedList<Device> devices = CDescriptionsController::GetDeviceList();
    for (const auto& device : std::as_const(*devices)) {
        if (device->GetAbout().GetProductName() == productName) {
            return device;
        }
    }
    return nullptr;
}

QWidget* ConfigurationOf(const QString& productName, int page)
{
    JsonDeviceDescriptionParser::RegisterJsonDeviceReader();
    LegacyDeviceReaders::RegisterLegacyDeviceReaders();
    Device::SetRegisterLookup(&CRegistersLogicController::FindRegister);
    CDescriptionsController::SetDeviceLoader({});
    CDescriptionsController::SetInterfaceLoader({});
    TFrameConfigurationScreen::RegisterFactory();
    auto* form = new TFormMain;
    form->show();
    (void)ScreenshotRegistry::WaitFor([form] { return form->IsDescriptionsLoaded(); });
    const auto device = ShippedDevice(productName);
    if (!device ||
        CConfigurationController::SetCurrentDevice(*device) != CConfigurationController::kConfigOk) {
        return form;
    }
    CRegistersLogicController::ClearValues();
    TScreenFrame* screen = TScreenFrames::CreateConfigurationScreen(*form, {}, true);
    screen->LoadDevice();
    form->HostConfigurationScreen(screen);
    screen->SetPageEventsEnabled(true);
    screen->ResizePages();
    if (auto* configuration = dynamic_cast<TFrameConfigurationScreen*>(screen)) {
        (void)ScreenshotRegistry::WaitFor([configuration] { return configuration->AreListPagesBuilt(); });
        configuration->SelectConfigPage(page);
    }
    ScreenshotSupport::Settle();
    return form;
}

void ForgetScreen() { TScreenFrames::SetConfigurationFactory({}); }

const bool s_registered = [] {
    for (const char* model : kModels) {
        const QString name = QString::fromLatin1(model);
        ScreenshotRegistry::Register(
            QStringLiteral("configuration-%1-resources").arg(name.toLower()),
            [name] { return ConfigurationOf(name, TFrameConfigurationScreen::kResourcesPage); },
            ForgetScreen);
        ScreenshotRegistry::Register(
            QStringLiteral("configuration-%1-cycles").arg(name.toLower()),
            [name] { return ConfigurationOf(name, TFrameConfigurationScreen::kCyclesPage); }, ForgetScreen);
    }
    return true;
}();
} // namespace
