// The list page's send: the changed configuration of the current device written in one configuration
// session, with the password gate and the module sessions around it.

#include <utility>

#include <QtCore/QScopeGuard>
#include <QtCore/QThread>

#include "comm/CCommunicationController.h"
#include "comm/CCommunicationOperations.h"
#include "comm/ModbusFrame.h"
#include "logic/CRegisterLookup.h"
#include "model/CRegisterValueCache.h"
#include "model/Device.h"
#include "services/CConfigurationController.h"
#include "services/CTranslationController.h"
#include "session/CModuleSessions.h"
#include "session/CSessionPassword.h"
#include "ui/pages/CEditApplication.h"
#include "ui/pages/CSendList.h"
#include "ui/pages/TConfigurationPagesHost.h"
#include "ui/pages/TFrameListConfiguration.h"

namespace {
constexpr int kTextNoDevice = 249;
constexpr int kTextNoAnswerInTime = 2140;
constexpr int kTextSessionNotOpened = 2118;
constexpr int kTextPartlyWritten = 3731;
constexpr int kTextRefused = 3655;
constexpr int kTextBlockRefused = 3656;
constexpr int kTextSessionRefused = 3695;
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

// A device over TCP that took the connection and did not answer in time is there: telling the user
// it could not be reached would mislead.
int IdentifyFailureText(int result)
{
    const bool slow = CCommunicationController::GetProtocolType() == CCommunicationController::kProtocolTcp &&
                      (result == CCommunicationController::kConnectTimedOut ||
                       result == CCommunicationController::kIdentifyTcpRequestFailed);
    return slow ? kTextNoAnswerInTime : kTextNoDevice;
}

// The opening stopped before the device's session write went out only when a password was not read;
// any other failure may have opened the session with its reply lost.
bool SessionWriteWentOut(int openResult)
{
    return openResult != CModuleSessions::kModulePasswordNotRead &&
           openResult != CModuleSessions::kDevicePasswordNotRead;
}

/// The validation of a block write's values; hidden registers out of their limits get their defaults
/// in block.values. A device written through its register fields is checked as every other: the block
/// carries its read-only registers too, which the validation passes over.
CEditApplication::TValidation ValidateBlock(CSendList::TBlockWrite& block)
{
    // Composed registers never reach here: their components were split when they were edited.
    return CEditApplication::ValidateValues(block.registers, block.values);
}

/// The validation of what the module blocks of a rack device write with their cached values; the
/// blocks put the defaults of hidden registers in place themselves, so nothing is kept from here.
CEditApplication::TValidation ValidateModuleBlocks(const QStringList& ids)
{
    CSendList::TBlockWrite block;
    block.registers = MakeSharedList<RegisterIdentification>();
    for (const QString& id : ids) {
        block.registers->append(std::make_shared<RegisterIdentification>(id));
        block.values.append(CRegistersLogicController::GetValue(id));
    }
    return ValidateBlock(block);
}
} // namespace

int TFrameListConfiguration::Communicate(const std::function<int()>& call)
{
    int result = 0;
    if (m_host == nullptr) {
        return call();
    }
    m_host->RunCommunication([&] { result = call(); });
    return result;
}

void TFrameListConfiguration::SendToDevice()
{
    if (m_host == nullptr) {
        return;
    }
    TInfoIndentification info;
    const int identified = Communicate([&] { return CCommunicationController::IdentifyDevice(&info); });
    if (identified != CCommunicationController::kResultOk) {
        m_host->ShowPageMessage(CTranslationController::GetText(IdentifyFailureText(identified)), QString());
        return;
    }
    // Over Bluetooth LE the identification succeeds whether or not the device answered, and fills the
    // record only when it did (its vendor is never empty then). A device out of range is told as one
    // that could not be reached, not as a password that could not be read by the step after.
    if (CCommunicationController::GetProtocolType() == CCommunicationController::kProtocolBle &&
        info.Vendor.isEmpty()) {
        m_host->ShowPageMessage(CTranslationController::GetText(kTextNoDevice), QString());
        return;
    }
    if (!interfaceScreen) {
        return;
    }
    const Device device = CConfigurationController::GetCurrentDevice();
    const bool offline = m_host->IsOfflineScreen();
    // A configuration that the block write would refuse reaches nothing of the device: not the
    // registers written alone before it, nor the bus address written alone after it.
    if (const CEditApplication::TValidation validation =
            ValidateSend(CSendList::CollectRegistersToSend(device, offline));
        !validation.ok) {
        m_host->ShowPageMessage(validation.message, validation.mnemonic);
        return;
    }
    if (!m_host->PassPasswordGate()) {
        return;
    }
    CSessionPassword sessionPassword(m_host->AcceptedPassword());
    m_host->SetPageBusy(false, QString());
    m_host->SetPageBusy(true, CTranslationController::GetText(kTextSending));
    if (const int opened = m_host->OpenModuleSessions(); opened != 0) {
        if (m_log) {
            m_log(QStringLiteral("Session not open!"));
        }
        if (SessionWriteWentOut(opened)) {
            (void)m_host->CloseModuleSessions();
        }
        m_host->SetPageBusy(false, QString());
        // Nothing was written: the user must hear it, not only the log.
        m_host->ShowPageMessage(CTranslationController::GetText(kTextSessionNotOpened), QString());
        return;
    }
    const SharedList<RegisterIdentification> registers = CSendList::CollectRegistersToSend(device, offline);
    sessionPassword.KeepDevicePassword(registers, offline);
    bool written = false;
    int failure = CCommunicationController::kResultOk;
    std::optional<int> movedTo; // the bus address written
    // The registers of a module reached through its blocks are no registers of the device's own list:
    // their edits alone are something to send.
    const bool nothingToSend =
        registers->isEmpty() && !(device.HasRack() && m_host->HasModuleBlockChanges(offline));
    if (!nothingToSend) {
        SharedList<RegisterIdentification> rest = registers;
        const QString busAddress = CSendList::TakeBusAddress(device, rest);
        if (!rest->isEmpty() || device.HasRack()) {
            WriteSingleWriteRegisters(rest, offline);
            written = WriteRegisters(rest, false, offline, &failure);
        } else {
            written = true;
        }
        if (written && !busAddress.isEmpty()) {
            movedTo = WriteBusAddress(busAddress, offline, &failure);
            written = movedTo.has_value();
            if (written) {
                m_host->MarkWrittenToDevice();
            }
        }
    }
    // The sessions end before anything is told: a device may take its configuration only at their end,
    // and a message waiting for the user would hold them open.
    (void)(movedTo ? m_host->CloseModuleSessionsAfterAddress(*movedTo) : m_host->CloseModuleSessions());
    m_host->SetPageBusy(false, QString());
    if (nothingToSend) {
        m_host->ShowPageMessage(CTranslationController::GetText(kTextNothingToSend), QString());
    } else if (written) {
        m_host->ShowPageMessage(WrittenMessage(), QString());
    } else if (failure != CCommunicationController::kResultOk) {
        ShowWriteFailure(failure);
    }
    if (const QString namesNotKept = TakeProgramNamesFailure(); !namesNotKept.isEmpty()) {
        m_host->ShowPageMessage(namesNotKept, QString()); // the device's address was not taken
    }
    if (written && CSendList::ReturnsAfterSend(device)) {
        m_host->ReturnAfterSend();
    }
}

std::optional<int> TFrameListConfiguration::WriteBusAddress(const QString& id, bool offline, int* failure)
{
    const int64_t address = CRegistersLogicController::GetValue(id);
    auto list = MakeSharedList<RegisterIdentification>();
    list->append(std::make_shared<RegisterIdentification>(id));
    const int result = Communicate(
        [&] { return CCommunicationController::WriteRegistersWithSession(list, {address}, offline); });
    m_refused = CCommunicationController::TakeRefusedWrite();
    if (result != CCommunicationController::kResultOk) {
        *failure = result;
        return std::nullopt;
    }
    return static_cast<int>(address);
}

QString TFrameListConfiguration::WrittenMessage()
{
    const QString written = CTranslationController::GetText(kTextWritten);
    const QString namesNotKept = TakeProgramNamesFailure();
    return namesNotKept.isEmpty() ? written : written + QStringLiteral("\n\n") + namesNotKept;
}

void TFrameListConfiguration::ShowWriteFailure(int result)
{
    if (m_host == nullptr) {
        return;
    }
    m_host->SetPageBusy(false, QString());
    const CCommunicationController::TRefusedWrite refused =
        std::exchange(m_refused, CCommunicationController::TRefusedWrite());
    // A device outside its configuration session refuses the first write as a request it cannot take
    // now: its session did not open with the password it was given. No parameter is at fault.
    if (result == CCommunicationController::kWriteError && !refused.first.isEmpty() && refused.nothingTaken &&
        refused.code == ModbusFrame::kExceptionIllegalFunction) {
        if (m_log) {
            m_log(QStringLiteral("Session not open!"));
        }
        m_host->ShowPageMessage(CTranslationController::GetText(kTextSessionRefused), QString());
        return;
    }
    // The device answered that it will not take this register or block: it holds what was written
    // before and nothing from there on. Sending again as it is would only meet the same refusal.
    if (result == CCommunicationController::kWriteError && !refused.first.isEmpty()) {
        using CRegistersLogicController::ParameterText;
        const QString text =
            refused.first == refused.last
                ? CTranslationController::GetText(kTextRefused)
                      .replace(QStringLiteral("[PARAM]"), ParameterText(refused.first))
                : CTranslationController::GetText(kTextBlockRefused)
                      .replace(QStringLiteral("[FIRST]"), ParameterText(refused.first))
                      .replace(QStringLiteral("[LAST]"), ParameterText(refused.last));
        m_host->ShowPageMessage(
            text, CRegistersLogicController::FindRegister(refused.first)->GetInformation()->GetMnemonic());
        return;
    }
    // Blocks before the one that failed were taken, and the failed one may have been: the device holds
    // part of the configuration, and the next send writes what still differs.
    if (result == CCommunicationController::kWriteError) {
        m_host->ShowPageMessage(CTranslationController::GetText(kTextPartlyWritten), QString());
    } else {
        m_host->ShowResultCode(result);
    }
}

void TFrameListConfiguration::WriteSingleWriteRegisters(const SharedList<RegisterIdentification>& registers,
                                                        bool offline)
{
    const Device device = CConfigurationController::GetCurrentDevice();
    const QStringList singles = CSendList::SingleWriteRegisters(device, registers);
    if (singles.isEmpty()) {
        return;
    }
    // Written ahead of a configuration the block write then refuses, they would change the device
    // (its bus settings among them) behind the refusal. The block write tells why.
    if (!ValidateSend(registers).ok) {
        return;
    }
    (void)Communicate([&] {
        for (const QString& id : singles) {
            // The block write that follows reports a failure; a single write only goes first.
            (void)CCommunicationController::WriteRegistersWithSession(
                OneRegister(id), {CRegistersLogicController::GetValue(id)}, offline);
            QThread::msleep(kSingleWritePauseMs);
        }
        return 0;
    });
}

CEditApplication::TValidation
TFrameListConfiguration::ValidateSend(const SharedList<RegisterIdentification>& registers) const
{
    CSendList::TBlockWrite block = CSendList::BlockWriteList(CConfigurationController::GetCurrentDevice(), registers);
    return ValidateWrite(block);
}

CEditApplication::TValidation TFrameListConfiguration::ValidateWrite(CSendList::TBlockWrite& block) const
{
    CEditApplication::TValidation validation = ValidateBlock(block);
    if (validation.ok && CConfigurationController::GetCurrentDevice().HasRack() && m_host != nullptr) {
        validation = ValidateModuleBlocks(m_host->ModuleBlockRegisters());
    }
    return validation;
}

bool TFrameListConfiguration::WriteRegisters(const SharedList<RegisterIdentification>& registers,
                                             bool showDialog, bool offline, int* failure)
{
    const Device device = CConfigurationController::GetCurrentDevice();
    CSendList::TBlockWrite block = CSendList::BlockWriteList(device, registers);
    // The block goes with the values the validation gives it: hidden registers with their defaults.
    if (const CEditApplication::TValidation validation = ValidateWrite(block); !validation.ok) {
        if (!m_quietValidation && m_host != nullptr) {
            m_host->SetPageBusy(false, QString());
            m_host->ShowPageMessage(validation.message, validation.mnemonic);
        }
        return false;
    }
    // A failure is told at once, or handed to the caller to tell once the session has ended.
    const auto failed = [&](int result) {
        if (failure != nullptr) {
            *failure = result;
        } else {
            ShowWriteFailure(result);
        }
        return false;
    };
    const int result = Communicate([&] {
        return CCommunicationController::WriteRegistersWithSession(block.registers, block.values, offline);
    });
    m_refused = CCommunicationController::TakeRefusedWrite();
    if (m_host != nullptr) {
        m_host->ClearConfirmedMarks(); // before any message: the rows show what the device holds
    }
    if (result != CCommunicationController::kResultOk) {
        return failed(result);
    }
    if (device.HasRack() && m_host != nullptr) {
        const int moduleResult = m_host->WriteModuleBlocks(offline);
        if (moduleResult != CCommunicationController::kResultOk) {
            m_refused = CCommunicationController::TakeRefusedWrite(); // a module block it refused
            return failed(moduleResult);
        }
    }
    if (m_host != nullptr) {
        // The names the user gave the device's programs belong to what it now holds.
        m_programNamesFailure = m_host->KeepProgramNames(offline);
        if (showDialog) {
            m_host->SetPageBusy(false, QString());
            m_host->ShowPageMessage(WrittenMessage(), QString());
        }
        if (!noRefill && interfaceScreen) {
            m_host->FillRegisterList(interfaceScreen->GetRegisters(), false);
        }
        m_host->MarkWrittenToDevice();
    }
    return true;
}
