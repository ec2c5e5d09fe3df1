// The tool frames the configuration screen puts into the pop-up host.
#include "ui/dialogs/TFormAux.h"
#include "ui/editor/TFrameChangeModel.h"
#include "ui/editor/TFrameConfigurationScreen.h"
#include "ui/main/TFormMain.h"
#include "ui/tools/TFrameFirmwareUpdate.h"

// Opens no window of its own: the frame goes into the pop-up already running, so without one
// nothing happens.
void TFrameConfigurationScreen::ShowFirmwareUpdate()
{
    if (FormAux == nullptr) {
        return;
    }
    auto* frame = new TFrameFirmwareUpdate(this, 1, ModulesWindow());
    frame->SetOwnerScreen(this);
    FormAux->HostFrame(frame);
}

// Returns false when no pop-up is open to take the frame. The frame is remembered because
// ShowNewestFirmware works through it and answers false without it.
bool TFrameConfigurationScreen::ShowChangeModel()
{
    if (FormAux == nullptr) {
        return false;
    }
    auto* frame = new TFrameChangeModel(this, hardwareVariants, modelConversions);
    changeModelFrame = frame;
    frame->SetMainForm(mainForm);
    frame->TranslateCaptions();
    frame->ShowModelLists();
    FormAux->HostFrame(frame);
    return true;
}

bool TFrameConfigurationScreen::ShowNewestFirmware()
{
    return changeModelFrame && changeModelFrame->ShowNewestFirmware();
}
