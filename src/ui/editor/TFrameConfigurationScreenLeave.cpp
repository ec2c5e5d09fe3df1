// Leaving the configuration screen: the unsaved-changes question and what each answer does, the
// automatic save, the device usage records, and the clean-up on the way out.
#include "comm/CCommunicationController.h"
#include "model/Device.h"
#include "model/readers/CDescriptionsController.h"
#include "services/CConfigurationController.h"
#include "services/CTranslationController.h"
#include "ui/dialogs/TFSaveOrSend.h"
#include "ui/editor/TFrameConfigurationScreen.h"
#include "ui/main/TFormMain.h"

namespace {
constexpr int kTextSaving = 273;
constexpr int kTextClosing = 276;
} // namespace

bool TFrameConfigurationScreen::GetValuesChanged() const
{
    if (valuesChanged) {
        return true;
    }
    // What the pages changed is in the cache, whatever the kind of row, editor or page that changed it.
    const QStringList blocks = hasRack ? ModuleBlockRegisters() : QStringList();
    return !CLeaveDecision::UnsavedEdits(CConfigurationController::GetCurrentDevice(), blocks, keptValues,
                                         openedValues)
                .isEmpty();
}

CLeaveDecision::TAnswer TFrameConfigurationScreen::AskSaveOrSend()
{
    TFSaveOrSend dialog(this);
    (void)dialog.exec();
    switch (dialog.choice) {
    case TFSaveOrSend::kChoiceExit:
        return CLeaveDecision::TAnswer::Discard;
    case TFSaveOrSend::kChoiceSave:
        return CLeaveDecision::TAnswer::SaveFile;
    case TFSaveOrSend::kChoiceSend:
        return CLeaveDecision::TAnswer::Send;
    default:
        return CLeaveDecision::TAnswer::Stay;
    }
}

void TFrameConfigurationScreen::FrameExit()
{
    CLeaveDecision::TLeaveState state;
    state.idle = idle;
    state.armed = leaveCheckArmed;
    state.rampSoakOpen = mainForm && mainForm->IsRampSoakOpen();
    if (!CLeaveDecision::Runs(state)) {
        return;
    }
    // A value typed and not left is a change to save or send; a refused one keeps the user here.
    if (!CommitPendingEdit()) {
        exitCancelled = true;
        return;
    }
    state.valuesChanged = GetValuesChanged();
    exitCancelled = false;
    StopWorkers();
    if (CLeaveDecision::Asks(state)) {
        const CLeaveDecision::TAnswer answer = AskSaveOrSend();
        switch (CLeaveDecision::ActionFor(answer)) {
        case CLeaveDecision::TAction::SaveFile:
            if (mainForm) {
                mainForm->btnSaveFileClick();
            } else {
                SaveConfiguration(false, false);
            }
            break;
        case CLeaveDecision::TAction::Send:
            // An offline configuration first looks for its device: the scan starts and the screen stays.
            if (offline && mainForm) {
                mainForm->btnSendDeviceClick();
            } else {
                SendToDevice();
            }
            break;
        case CLeaveDecision::TAction::None:
            break;
        }
        if (!CLeaveDecision::Leaves(answer, GetValuesChanged())) {
            exitCancelled = true;
            return;
        }
    }

    // Leaving is decided from here on.
    registerPresence.Clear();
    const CLeaveDecision::TLeaveSteps steps =
        CLeaveDecision::StepsOnLeaving(writtenToDevice, CConfigurationController::GetAutoSave() == 1,
                                       CConfigurationController::GetFeedback() == 1 &&
                                           CConfigurationController::GetTelemetryDisabled() == 0);
    if (steps.automaticSave) {
        SetBusy(true, CTranslationController::GetText(kTextSaving));
        SaveConfiguration(true, false);
        SetBusy(false, QString());
    }
    if (steps.queueUsage) {
        SetBusy(true, CTranslationController::GetText(kTextClosing));
        QueueUsageRecords();
        SetBusy(false, QString());
    }
    RemoveModuleAdditions();
    // The device is left: the next one opened gets a connection of its own.
    (void)CCommunicationController::CloseTcp();
}

void TFrameConfigurationScreen::QueueUsageRecords()
{
    const Device device = CConfigurationController::GetCurrentDevice();
    SummarizeParameters(static_cast<int16_t>(device.GetIdentification().GetDeviceIdentifier()), false, 0,
                        CDescriptionsController::GetInterfaceStructure(device));
    if (!hasRack) {
        return;
    }
    // The modules fitted now, found by the module key of identifier and version.
    for (const CRegisterPresence::TPluggedModule& module : PluggedModules()) {
        SummarizeParameters(
            static_cast<int16_t>(module.description.GetIdentification().GetDeviceIdentifier()), false,
            module.slot, CDescriptionsController::GetInterfaceStructure(module.description));
    }
}

void TFrameConfigurationScreen::SummarizeParameters(int16_t typeCode, bool keep, int slot,
                                                    const InterfaceStructure& structure)
{
    const Device device = CConfigurationController::GetCurrentDevice();
    CParameterSummary::TSummaryContext context;
    context.slot = slot;
    context.hasRack = hasRack;
    context.passwordRegister = device.GetDeviceRegisters().GetProtectionRegisters().GetPersonalization();
    context.defaultPassword = CConfigurationController::GetPassword() == device.GetDefaultPassword();
    const CParameterSummary::Record record =
        CParameterSummary::Summarize(structure.GetDiagInfo(), structure.GetRAS(), context);
    if (keep) {
        usageCounters = record;
    } else if (mainForm) {
        mainForm->QueueDeviceUsage(typeCode, record);
    }
}

void TFrameConfigurationScreen::RemoveModuleAdditions()
{
    // The module screens come with the module sessions; the module registers go with the device left.
    CConfigurationController::GetCurrentDevice().GetDeviceRegisters().RemoveModuleRegisters();
}
