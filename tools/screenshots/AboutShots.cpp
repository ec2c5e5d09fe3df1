// The about dialog (with a catalogue of two devices, and with the search button under the mouse) and the
// new-version notice.

#include <QtWidgets/QToolButton>

#include "ScreenshotRegistry.h"
#include "model/readers/CDescriptionsController.h"
#include "services/CTranslationController.h"
#include "ui/main/NewVersionNotice.h"
#include "ui/main/TDialog.h"
#include "ui/main/TDialogAbout.h"

namespace {
std::shared_ptr<Device> ShotDevice(uint16_t identifier, const QString& name, uint16_t firmware)
{
    const DeviceIdentification identity(identifier, 1, 20, firmware, 0, QStringLiteral("LiquidCrystalKarvo"),
                                        {}, {}, {}, {}, {});
    return std::make_shared<Device>(
        identity, About(name, name, {}, {}, {}, {}, {}, false, {}), QString(), QString(), DeviceRegisters(),
        Communication(), AfterReadRule(), RackDimensions(), LocalModulesList(), RegisterBlockArrays(),
        CompatibleModules(), ModuleChannels(), RegisterFields(), SharedStringList());
}

void ShotCatalogue()
{
    const QList<std::shared_ptr<Device>> devices{ShotDevice(10, QStringLiteral("KC480"), 40),
                                                 ShotDevice(20, QStringLiteral("KR800"), 12),
                                                 ShotDevice(30, QStringLiteral("KT220"), 7)};
    CDescriptionsController::SetDeviceLoader([devices] {
        auto list = MakeSharedList<Device>();
        list->append(devices);
        return list;
    });
    CDescriptionsController::SetInterfaceLoader([devices] {
        auto list = MakeSharedList<InterfaceStructure>();
        for (const auto& device : devices) {
            const DeviceIdentification id = device->GetIdentification();
            list->append(std::make_shared<InterfaceStructure>(
                MakeSharedList<Category>(), InterfaceIdentification(1, id), MakeSharedList<CategoryOrder>(),
                MonitoringScreen(), MakeSharedList<PAInformation>(), RASInformation(), RTSInformation(),
                DiagInfo(), ViewModeIdentification(), MakeSharedList<PAInformation>()));
        }
        return list;
    });
    CDescriptionsController::BuildCatalogue();
}

void ForgetCatalogue()
{
    CDescriptionsController::SetDeviceLoader({});
    CDescriptionsController::SetInterfaceLoader({});
}

TDialogAbout* About(bool hover)
{
    ShotCatalogue();
    auto* dialog = new TDialogAbout(nullptr);
    if (hover) {
        dialog->SetButtonHover(dialog->btnSearchForUpdates, true);
    }
    return dialog;
}

ORVALIS_SCREENSHOT(
    kAbout, "about", [] { return About(false); }, ForgetCatalogue);
ORVALIS_SCREENSHOT(
    kAboutHover, "about-hover", [] { return About(true); }, ForgetCatalogue);
ORVALIS_SCREENSHOT(kNewVersionNotice, "new-version-notice", [] {
    const QStringList lines{CTranslationController::GetText(268), QStringLiteral("\n"),
                            QStringLiteral("- Faster loading of the device descriptions."),
                            QStringLiteral("- New transmitter model KT220.")};
    return NewVersionNotice::BuildNotice(nullptr, lines).release();
});
} // namespace
