// The expansion-modules window on a rack of 8 and of 16 slots with modules of each width placed, and
// a rack head's configuration screen on the page of a plugged module.

#include <QtWidgets/QTabBar>

#include "ScreenshotRegistry.h"
#include "ScreenshotSupport.h"
#include "logic/CRegisterLookup.h"
#include "model/CRegisterValueCache.h"
#include "model/readers/CDescriptionsController.h"
#include "services/CConfigurationController.h"
#include "ui/editor/TFrameConfigurationScreen.h"
#include "ui/main/TFormMain.h"
#include "ui/tools/TFExternalModules.h"

namespace {
// Builds the expansion-modules window and a main form open on the KR800's configuration, and hands
// both to the screenshot registry. The first is filled from a fixed list made with Info and needs
// no device. The second works on the shared device catalogue, the register lookup, the value cache
// and the screen factories, which outlive the form. That is why its shot is registered together
// with ForgetRackModulePage, which takes back the module registers and the factories.
STModuleInfo Info(const char* name, const char* commercial, uint16_t size, uint32_t id, uint32_t version)
{
    STModuleInfo info;
    info.Name = QString::fromLatin1(name);
    info.ComercialName = QString::fromLatin1(commercial);
    info.ModuleSize = size;
    info.ModuleId = id;
    info.Version = version;
    return info;
}

QWidget* ModulesWindow(int slotCount)
{
    auto* window = new TFExternalModules(nullptr);
    (void)window->Rack().SetSlotCount(slotCount);
    window->LoadCompatibleModules(
        {Info("KM8DI", "8 digital inputs", 1, 301, 11), Info("KM4AI", "4 analog inputs", 1, 302, 11),
         Info("KM2AO", "2 analog outputs", 2, 304, 10), Info("KM4RO", "4 relay outputs", 4, 303, 10)});
    window->ChooseModule(0, 2);
    window->ChooseModule(2, 3);
    window->ChooseModule(5, 1);
    // Slots are counted from 0, so an 8-slot rack ends at slot 7; slots 12 and 9 are used on the
    // larger rack alone.
    if (slotCount > 8) {
        window->ChooseModule(12, 4);
        window->ChooseModule(9, 2);
    }
    return window;
}

ORVALIS_SCREENSHOT(kModules8, "modules-window-8", [] { return ModulesWindow(8); });
ORVALIS_SCREENSHOT(kModules16, "modules-window-16", [] { return ModulesWindow(16); });

QWidget* RackModulePage()
{
    // The lookup is set and the cache emptied before the form exists, so values left by an earlier
    // shot do not show up in this one.
    Device::SetRegisterLookup(&CRegistersLogicController::FindRegister);
    CRegistersLogicController::ClearValues();
    TFrameConfigurationScreen::RegisterFactory();
    TFormMain* form = ScreenshotSupport::ModelSelectionWindow();
    const SharedList<Device> devices = CDescriptionsController::GetDeviceList();
    // The identifiers and versions inserted here are those of KM4AI (302, 11) and KM2AO (304, 10)
    // in the list above. Module registers are created after both insertions, so that they cover
    // both modules.
    for (const std::shared_ptr<Device>& device : std::as_const(*devices)) {
        if (device->GetAbout().GetProductName() == QStringLiteral("KR800")) {
            (void)CConfigurationController::SetCurrentDevice(*device);
            (void)form->LoadCompatibleModules(*device);
            (void)form->InsertModule(302, 11, 1);
            (void)form->InsertModule(304, 10, 3);
            (void)form->CreateModuleRegisters(*device);
            break;
        }
    }
    form->ShowConfigurationScreen(false, true, 0, QString());
    // The cast gives null for any other kind of screen; the page choice is then skipped and the
    // form is still returned.
    if (auto* configuration = dynamic_cast<TFrameConfigurationScreen*>(form->ConfigurationScreen())) {
        (void)ScreenshotRegistry::WaitFor([configuration] { return configuration->AreListPagesBuilt(); });
        // The pages are waited for first, because a page has to be built before it and its tabs
        // can be selected.
        configuration->SelectConfigPage(TFrameConfigurationScreen::kCyclesPage);
        configuration->tabPagerButtons->setCurrentIndex(1);
    }
    ScreenshotSupport::Settle();
    return form;
}

void ForgetRackModulePage()
{
    if (const SharedList<Device> devices = CDescriptionsController::GetDeviceList()) {
        for (const std::shared_ptr<Device>& device : std::as_const(*devices)) {
            if (device->GetAbout().GetProductName() == QStringLiteral("KR800")) {
                device->GetDeviceRegisters().RemoveModuleRegisters();
            }
        }
    }
    TScreenFrames::SetConfigurationFactory({});
    TScreenFrames::SetFactory(2, {});
}

ORVALIS_SCREENSHOT(kRackModulePage, "configuration-kr800-module-page", RackModulePage, ForgetRackModulePage);
} // namespace
