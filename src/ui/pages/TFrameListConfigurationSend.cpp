// The list page's send: the changed configuration of the current device written in one configuration
// session, with the password gate and the module sessions around it.

#include <QtCore/QScopeGuard>
#include <QtCore/QThread>

#include "comm/CCommunicationOperations.h"
#include "model/CRegisterValueCache.h"
#include "model/Device.h"
#include "services/CConfigurationController.h"
#include "services/CTranslationController.h"
#include "session/CSessionPassword.h"
#include "ui/pages/CEditApplication.h"
#include "ui/pages/CSendList.h"
#include "ui/pages/TConfigurationPagesHost.h"
#include "ui/pages/TFrameListConfiguration.h"

namespace {
constexpr int kTextNoDevice = 249;
constexpr int kTextNothingToSend = 227;
constexpr int kTextWritten = 229;
constexpr int kTextSending = 263;
// Devices need this pause after each register they take alone.
constexpr int kSingleWritePauseMs = 10;

TRegisterList OneRegister(const QString& id)
{
    TRegisterList list = MakeSharedList<RegisterIdentification>();
    list->append(std::make_shared<RegisterIdentification>(id));
    return list;
}

} // namespace

void TFrameListConfiguration::SendToDevice()
{
    if (m_host == nullptr) {
        return;
    }
    TInfoIndentification info;
    if (CCommunicationController::IdentifyDevice(&info) != CCommunicationController::kResultOk) {
        m_host->ShowPageMessage(CTranslationController::GetText(kTextNoDevice), QString());
        return;
    }
    if (!interfaceScreen) {
        return;
    }
    if (!m_host->PassPasswordGate()) {
        return;
    }
    CSessionPassword sessionPassword(m_host->AcceptedPassword());
    m_host->SetPageBusy(false, QString());
    m_host->SetPageBusy(true, CTranslationController::GetText(kTextSending));
    if (m_host->OpenModuleSessions() != 0) {
        if (m_log) {
            m_log(QStringLiteral("Session not open!"));
        }
        m_host->SetPageBusy(false, QString());
        // Nothing was written: the user must hear it, not only the log.
        constexpr int kTextSessionNotOpened = 2118;
        m_host->ShowPageMessage(CTranslationController::GetText(kTextSessionNotOpened), QString());
        return;
    }
    const Device device = CConfigurationController::GetCurrentDevice();
    const bool offline = m_host->IsOfflineScreen();
    const SharedList<RegisterIdentification> registers = CSendList::CollectRegistersToSend(device, offline);
    sessionPassword.KeepDevicePassword(registers, offline);
    bool written = false;
    // The registers of a module reached through its blocks are no registers of the device's own list:
    // their edits alone are something to send.
    if (registers->isEmpty() && !(device.HasRack() && m_host->HasModuleBlockChanges(offline))) {
        m_host->SetPageBusy(false, QString());
        m_host->ShowPageMessage(CTranslationController::GetText(kTextNothingToSend), QString());
    } else {
        WriteSingleWriteRegisters(registers, offline);
        written = WriteRegisters(registers, true, offline);
    }
    (void)m_host->CloseModuleSessions();
    m_host->SetPageBusy(false, QString());
    if (written && CSendList::ReturnsAfterSend(device)) {
        m_host->ReturnAfterSend();
    }
}

void TFrameListConfiguration::WriteSingleWriteRegisters(const SharedList<RegisterIdentification>& registers,
                                                        bool offline)
{
    const Device device = CConfigurationController::GetCurrentDevice();
    for (const QString& id : CSendList::SingleWriteRegisters(device, registers)) {
        // The block write that follows reports a failure; a single write only goes first.
        (void)CCommunicationController::WriteRegistersWithSession(
            OneRegister(id), {CRegistersLogicController::GetValue(id)}, offline);
        QThread::msleep(kSingleWritePauseMs);
    }
}

bool TFrameListConfiguration::WriteRegisters(const SharedList<RegisterIdentification>& registers,
                                             bool showDialog, bool offline)
{
    const Device device = CConfigurationController::GetCurrentDevice();
    CSendList::TBlockWrite block = CSendList::BlockWriteList(device, registers);
    const auto fields = device.GetRegisterFields().GetFields();
    if (!fields || fields->isEmpty()) {
        // Composed registers never reach here: their components were split when they were edited.
        const CEditApplication::TValidation validation =
            CEditApplication::ValidateValues(block.registers, block.values);
        if (!validation.ok) {
            if (!m_quietValidation && m_host != nullptr) {
                m_host->SetPageBusy(false, QString());
                m_host->ShowPageMessage(validation.message, validation.mnemonic);
            }
            return false;
        }
    }
    const int result =
        CCommunicationController::WriteRegistersWithSession(block.registers, block.values, offline);
    if (result != CCommunicationController::kResultOk) {
        if (m_host != nullptr) {
            m_host->SetPageBusy(false, QString());
            m_host->ShowResultCode(result);
        }
        return false;
    }
    if (device.HasRack() && m_host != nullptr) {
        const int moduleResult = m_host->WriteModuleBlocks(offline);
        if (moduleResult != CCommunicationController::kResultOk) {
            m_host->SetPageBusy(false, QString());
            m_host->ShowResultCode(moduleResult);
            return false;
        }
    }
    if (m_host != nullptr) {
        if (showDialog) {
            m_host->SetPageBusy(false, QString());
            m_host->ShowPageMessage(CTranslationController::GetText(kTextWritten), QString());
        }
        if (!noRefill && interfaceScreen) {
            m_host->FillRegisterList(interfaceScreen->GetRegisters(), false);
        }
        m_host->MarkWrittenToDevice();
    }
    return true;
}
