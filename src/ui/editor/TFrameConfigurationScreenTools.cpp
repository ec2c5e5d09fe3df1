// The tool frames the configuration screen puts into the pop-up host.
#include "ui/dialogs/TFormAux.h"
#include "ui/editor/TFrameConfigurationScreen.h"
#include "ui/tools/TFrameFirmwareUpdate.h"

void TFrameConfigurationScreen::ShowFirmwareUpdate()
{
    if (FormAux == nullptr) {
        return;
    }
    auto* frame = new TFrameFirmwareUpdate(this, 1, ModulesWindow());
    frame->SetOwnerScreen(this);
    FormAux->HostFrame(frame);
}
