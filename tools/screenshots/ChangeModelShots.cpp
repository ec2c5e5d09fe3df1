// The model-conversion frame of the shipped KC480 in its first variant: the other variant offered, and
// the Q40M12 family chosen in the family selector.

#include <QtCore/QCoreApplication>
#include <QtWidgets/QComboBox>

#include "DescriptionDevice.h"
#include "ScreenshotRegistry.h"
#include "model/CRegisterValueCache.h"
#include "model/readers/CDescriptionsController.h"
#include "model/readers/CDeviceDescriptionController.h"
#include "services/CConfigurationController.h"
#include "ui/editor/TFrameChangeModel.h"

namespace {
// Rebuilds the description catalogue, looks up the KC480 in it and opens the conversion frame on
// that device, with the family selector moved on request. The register values and the current
// device are program-wide state, so they are set before the frame is made. Without a KC480 in the
// catalogue there is no frame and the result is null.
QWidget* ChangeModelFrame(bool conversionFamily)
{
    DescriptionDevice::InstallProgramReaders();
    CDeviceDescriptionController::SetDescriptorsFolder(QCoreApplication::applicationDirPath() +
                                                       QStringLiteral("/descriptors"));
    // Has to run between the two folder calls: the folder beside the executable is set just for
    // this build.
    CDescriptionsController::BuildCatalogue();
    CDeviceDescriptionController::SetDescriptorsFolder(QString());
    // Drops values left by an earlier shot; it must come before HR_HTYP is set below, or it would
    // wipe that too.
    CRegistersLogicController::ClearValues();
    const SharedList<Device> catalogue = CDescriptionsController::GetDeviceList();
    for (const auto& device : std::as_const(*catalogue)) {
        if (device->GetAbout().GetProductName() != QStringLiteral("KC480")) {
            continue;
        }
        (void)CConfigurationController::SetCurrentDevice(*device);
        CRegistersLogicController::SetValue(QStringLiteral("HR_HTYP"), 0);
        const InterfaceStructure interface = CDescriptionsController::GetInterfaceStructure(*device);
        auto* frame = new TFrameChangeModel(nullptr, interface.GetPAS(), interface.GetModelConversion());
        frame->TranslateCaptions();
        frame->ShowModelLists();
        if (conversionFamily) {
            frame->cbSelectFamily->setCurrentIndex(1);
            // The handler is called directly once the index is set, so the frame has reacted to
            // the new family before it is returned.
            frame->cbSelectFamilyClick();
        }
        return frame;
    }
    return nullptr;
}

ORVALIS_SCREENSHOT(kChangeModel, "change-model", [] { return ChangeModelFrame(false); });
ORVALIS_SCREENSHOT(kChangeModelConversion, "change-model-conversion", [] { return ChangeModelFrame(true); });
} // namespace
