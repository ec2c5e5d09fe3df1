// The write of the configuration session, register by register or in blocks, and the device
// password change that precedes every write of a new device password.

#include <functional>
#include <limits>
#include <optional>

#include <QtCore/QThread>

#include "comm/BleOperations.h"
#include "comm/CCommunicationOperations.h"
#include "comm/CModBus.h"
#include "comm/CModBusBLE.h"
#include "comm/CModBusTCP.h"
#include "comm/CRegisterIndex.h"
#include "comm/OperationSupport.h"
#include "logic/CCommandSelection.h"
#include "model/CRegisterValueCache.h"
#include "model/Device.h"
#include "model/RegisterFields.h"
#include "services/CConfigurationController.h"
#include "services/CLogController.h"

namespace CCommunicationController {
namespace {
using OperationSupport::IsEmpty;
using OperationSupport::LogNothingToWrite;
using OperationSupport::LogText;
using OperationSupport::Text;
using OperationSupport::TMedium;

// IsSecret matches this mnemonic as well as the identifiers of the device description, so an
// open-session register stays out of the log even when the description gives no identifier for it.
const QString kOpenSessionMnemonic = QStringLiteral("OPEN_SESSION");

/// One single-register write: function, address, word; 0 on success.
using TWriteOne = std::function<int(int function, int address, int16_t word)>;
/// The password change on the medium's open transport.
using TChangePassword = std::function<int(int16_t newPassword)>;

/// The code of the exception the device answered the last request with (it refused it); 0 for none.
using TRefused = std::function<int()>;

// Carries all that differs between the media, so RunWriter and WriteRegistersOneByOne serve
// serial, TCP and BLE alike. The callbacks built further down capture locals of their creator by
// reference, so a writer must not outlive the function that made it.
struct TSessionWriter
{
    TMedium medium;
    TWriteOne writeOne;
    TChangePassword changePassword;
    // May be empty: the writer tests it before the call, because calling an empty std::function
    // throws.
    TRefused refused;
};

/// Values of the session and password registers never reach the log.
bool IsSecret(const Device& device, const CRegisterIndex::TEntry& entry)
{
    const QString identifier = entry.information->GetUniqueIdentifier();
    const DeviceRegisters registers = device.GetDeviceRegisters();
    const ProtectionRegisters protection = registers.GetProtectionRegisters();
    const QString openSession = registers.GetOpenSessionRegisters().GetUniqueIdentifier();
    // Each identifier of the description is tested for emptiness first. Without that, a
    // description that leaves one out would match a register whose own identifier is empty.
    return entry.information->GetMnemonic() == kOpenSessionMnemonic ||
           (!protection.GetPersonalization().isEmpty() && identifier == protection.GetPersonalization()) ||
           (!protection.GetAutentication().isEmpty() && identifier == protection.GetAutentication()) ||
           (!openSession.isEmpty() && identifier == openSession);
}

// Sends the registers in list order and stops at the first failure, so what was sent before stays
// in the device. The read values are updated only from what went through: the whole list at the
// end, or the part before the failed register. Each value belongs to the register at the same list
// position.
int WriteRegistersOneByOne(const TSessionWriter& writer, const Device& device, int function,
                           const TRegisterList& registerIds, const TValueList& values)
{
    const bool overTcp = writer.medium == TMedium::Tcp;
    if (overTcp && !OperationSupport::ConnectRunTcp()) {
        return kWriterConnectFailed;
    }
    // The exits after the connect go through here, so a TCP run that stops early logs the same
    // closing text as one that reaches the end.
    const auto fail = [overTcp](int result) {
        if (overTcp) {
            LogText(kTextClosed);
        }
        return result;
    };
    const CRegisterIndex index(device);
    const QString personalization = device.GetDeviceRegisters().GetProtectionRegisters().GetPersonalization();
    const qsizetype count = registerIds->size();
    bool taken = false; // a register before this one went through
    for (qsizetype i = 0; i < count; ++i) {
        // A register the index does not know has no address to write to, so it is passed over and
        // does not end the run.
        const CRegisterIndex::TEntry* entry = index.Find(registerIds->at(i)->GetUniqueIdentifier());
        if (entry == nullptr) {
            continue;
        }
        const int64_t value = values.value(i);
        // The device has to take the new password through the two writes of PresentPasswords
        // first. On success the loop goes on and treats the register like the others, so it is
        // normally written once more by its own request; on failure nothing further is sent.
        if (entry->information->GetUniqueIdentifier() == personalization) {
            const int changed = writer.changePassword(static_cast<int16_t>(value & 0xFFFF));
            if (changed != 0) {
                return fail(changed);
            }
        }
        // Without a rack, serial and TCP send only registers that are PhysicalInformation; the
        // others are left out without an error. Over BLE they are sent.
        if (writer.medium != TMedium::Ble && !device.HasRack() &&
            !std::dynamic_pointer_cast<PhysicalInformation>(entry->information)) {
            continue;
        }
        // Checked before sending: the no-value marker must never reach a device as a word.
        if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max()) {
            return fail(kWriterValueOutOfRange);
        }
        // Decided once for both log lines below. The value must be left out of the line before the
        // request and of the line after it, or the secret would show in one of them.
        const bool secret = IsSecret(device, *entry);
        QString line = Text(kTextWriting) + entry->information->GetMnemonic();
        if (!secret) {
            line += Text(kTextWriteValue) + QString::number(value);
        }
        if (writer.medium == TMedium::Serial) {
            line += QLatin1Char(' ') + entry->information->GetUniqueIdentifier() +
                    QStringLiteral(": Address: ") + QString::number(entry->information->GetAddress());
        }
        CLogController::Log(line);
        // Only the low 16 bits travel: 70000 is sent as 4464, because 70000 - 65536 = 4464.
        const int result =
            writer.writeOne(function, entry->information->GetAddress(), static_cast<int16_t>(value & 0xFFFF));
        // Stays empty for a secret register, so its log line holds the result alone.
        QString resultLine;
        if (!secret) {
            resultLine =
                Text(kTextWrittenValue) + QString::number(static_cast<int32_t>(value)) + QStringLiteral(". ");
        }
        CLogController::Log(resultLine + Text(kTextWriteResult) + ResultText(result));
        if (result != 0) {
            // Every register before this one was confirmed by the device: it holds them now, and a
            // send that follows need not write them again.
            for (qsizetype done = 0; done < i; ++done) {
                // For a value that passed the range check, the mask and the cast change nothing:
                // -5 becomes 0xFFFFFFFB and then -5 again.
                CRegistersLogicController::SetReadValue(registerIds->at(done)->GetUniqueIdentifier(),
                                                        static_cast<int32_t>(values.value(done) & 0xFFFFFFFF));
            }
            // The code is 0 when the device sent no exception, for instance when no answer came.
            // Such a failure is returned to the caller but not noted as a refusal.
            if (const int code = writer.refused ? writer.refused() : 0; code != 0) {
                const QString refused = entry->information->GetUniqueIdentifier();
                // One request carries one register here, so the same identifier stands for both
                // ends of the refused range. The last argument is true when no register was
                // written before this one.
                OperationSupport::NoteRefusedWrite(refused, refused, code, !taken);
            }
            return fail(kWriterRequestFailed);
        }
        taken = true;
    }
    if (overTcp) {
        LogText(kTextClosed);
    }
    // Reached only when no request failed. The block write compares a register's current value
    // with this read value to find what has changed, so the cache has to follow what was sent.
    for (qsizetype i = 0; i < count; ++i) {
        CRegistersLogicController::SetReadValue(registerIds->at(i)->GetUniqueIdentifier(),
                                                static_cast<int32_t>(values.value(i) & 0xFFFFFFFF));
    }
    return kResultOk;
}

/// A block write of the password register alone would give the register a new value while the device
/// keeps authenticating with the old password, or be refused outside a session: a new password goes
/// through the password change first, as it does register by register. A listed value equal to the
/// stored password is no change (a page sent whole lists the register unchanged).
int ChangePasswordBeforeBlocks(const TSessionWriter& writer, const Device& device,
                               const TRegisterList& registerIds, const TValueList& values)
{
    // A device whose description names no password register has no password to change, and the
    // blocks may follow at once.
    const QString personalization = device.GetDeviceRegisters().GetProtectionRegisters().GetPersonalization();
    if (personalization.isEmpty()) {
        return kResultOk;
    }
    const CRegisterIndex index(device);
    for (qsizetype i = 0; i < registerIds->size(); ++i) {
        const CRegisterIndex::TEntry* entry = index.Find(registerIds->at(i)->GetUniqueIdentifier());
        if (entry == nullptr || entry->information->GetUniqueIdentifier() != personalization) {
            continue;
        }
        // Both sides are compared as 16-bit words, because that is all the device receives. A
        // stored 65535 and a listed -1 are the same word, so they count as no change.
        const auto newPassword = static_cast<int16_t>(values.value(i) & 0xFFFF);
        const std::optional<int32_t> stored = OperationSupport::StoredPassword();
        if (stored && static_cast<int16_t>(*stored & 0xFFFF) == newPassword) {
            return kResultOk;
        }
        // Only the first entry of the password register counts, since the loop ends with it. When
        // no numeric password is stored, the change returns kPasswordNotNumeric, and RunWriter
        // then sends no block.
        return writer.changePassword(newPassword);
    }
    return kResultOk;
}

/// Chooses the writer and its function and runs it; the block writer is given by the medium.
int RunWriter(const TSessionWriter& writer, const Device& device, const TRegisterList& registerIds,
              const TValueList& values,
              const std::function<int(int function, const SharedList<CRegisterField>& fields)>& writeBlocks)
{
    // Done before anything can fail, so that a refusal noted by an earlier write is not taken for
    // one of this write.
    OperationSupport::NoteRefusedWrite(QString(), QString());
    const CRegisterIndex index(device);
    int firstCommand = 0;
    // The list must hold at least one register, since constFirst has nothing to return on an empty
    // one; the callers sort that case out before they come here. The first register's write
    // command stands for the whole list.
    if (const CRegisterIndex::TEntry* first = index.Find(registerIds->constFirst()->GetUniqueIdentifier())) {
        const QString text = first->information->GetWriteCommand();
        // A blank command is allowed and leaves firstCommand at 0, which means that the device's
        // own write function is used below. Text that cannot be parsed ends the write, even where
        // the blocks would not have used the command.
        if (!text.trimmed().isEmpty()) {
            const std::optional<int> parsed = OperationSupport::ParseCommand(text);
            if (!parsed) {
                return kWriterRequestFailed; // a description that names no function: nothing is sent
            }
            firstCommand = *parsed;
        }
    }
    // Over TCP a single register takes the register-by-register path even if the device allows
    // multiple writes. Over serial and BLE it goes to the block writer, which sends it as one
    // word.
    if (AllowsMultipleWrite(device) && (writer.medium != TMedium::Tcp || registerIds->size() > 1)) {
        // The password has to be changed before the first block, because a block may carry the
        // password register along with others.
        const int changed = ChangePasswordBeforeBlocks(writer, device, registerIds, values);
        if (changed != kResultOk) {
            return changed;
        }
        const int function = writer.medium == TMedium::Ble ? ModbusFrame::kMakerWriteMultiple
                                                           : GetMultipleWriteCommand(device);
        return writeBlocks(function, device.GetRegisterFields().GetFields());
    }
    // One function serves every register of the list: that of the first register if it names one,
    // otherwise the device's.
    const int function = firstCommand != 0 ? firstCommand : GetWriteCommand(device);
    return WriteRegistersOneByOne(writer, device, function, registerIds, values);
}

/// The two session writes of a password change: the stored password, then the new one.
int PresentPasswords(const std::function<int(int address, int16_t word)>& writeOne, int16_t newPassword)
{
    // The order matters: the stored password is presented first, and the new one is written only
    // if the device took it. The configuration is updated last, so a failure in either write
    // leaves the stored password as it was and a later attempt presents the same one again.
    const Device device = CConfigurationController::GetCurrentDevice();
    const std::optional<int32_t> stored = OperationSupport::StoredPassword();
    // Without a numeric password there is nothing to present, so this ends before any request.
    if (!stored) {
        return kPasswordNotNumeric;
    }
    const CRegisterIndex index(device);
    const CRegisterIndex::TEntry* authentication =
        index.Find(device.GetDeviceRegisters().GetProtectionRegisters().GetAutentication());
    // A description without a known authentication register makes the first write go to address 0.
    const int address = authentication != nullptr ? authentication->information->GetAddress() : 0;
    int result = writeOne(address, static_cast<int16_t>(*stored & 0xFFFF));
    if (result != 0) {
        return result;
    }
    result = writeOne(device.GetProtectionRegisterAddress(), newPassword);
    if (result != 0) {
        return result;
    }
    // The word is stored in its signed form: 40000 arrives here as -25536 and is stored as that.
    // Masked with 0xFFFF, it gives the same word 0x9C40 again.
    CConfigurationController::SetPassword(QString::number(newPassword));
    return kResultOk;
}
} // namespace

// For a password change outside a session write. The session writers call the variant of their
// medium directly, because they already hold the transport.
int ChangeDevicePassword(int16_t newPassword)
{
    switch (GetProtocolType()) {
    case kProtocolSerial:
        return ChangeDevicePasswordRtu(GetModBus(), newPassword);
    case kProtocolTcp:
        return ChangeDevicePasswordTcp(GetModBusTCP(), newPassword);
    case kProtocolBle:
        return ChangeDevicePasswordBle(newPassword);
    default:
        return kResultOk;
    }
}

// Uses the CModBus it is handed, so within a session write both password writes go through the
// same object as the registers that follow.
int ChangeDevicePasswordRtu(CModBus& modBus, int16_t newPassword)
{
    const auto slave = static_cast<uint16_t>(CConfigurationController::GetCommunicationParameters().Address);
    return PresentPasswords(
        [&](int address, int16_t word) {
            // The pointer refers to the lambda's own copy of the word, which lives only until
            // Request returns.
            return modBus.Request(slave, ModbusFrame::kMakerPasswordWrite, static_cast<uint16_t>(address), 1,
                                  &word);
        },
        newPassword);
}

int ChangeDevicePasswordTcp(CModBusTCP& modBusTcp, int16_t newPassword)
{
    const ParametersCommunication parameters = CConfigurationController::GetCommunicationParameters();
    return PresentPasswords(
        [&](int address, int16_t word) {
            // The word is passed twice, as the data pointer and inside the tag; both must hold the
            // same value.
            return modBusTcp.Request(parameters.TcpProtocolType, &word,
                                     OperationSupport::PlainTag(address, ModbusFrame::kMakerPasswordWrite,
                                                                parameters.Address, 1, word));
        },
        newPassword);
}

int ChangeDevicePasswordBle(int16_t newPassword)
{
    const auto slave = static_cast<int16_t>(CConfigurationController::GetCommunicationParameters().Address);
    return PresentPasswords(
        [&](int address, int16_t word) {
            // BLE presents both passwords as a multiple write of one register, where serial and
            // TCP use the password function.
            return GetModBusBLE().Request(slave, ModbusFrame::kMakerWriteMultiple,
                                          static_cast<int16_t>(address), 1, &word);
        },
        newPassword);
}

// An unknown protocol is an error here and nothing is sent. writeAll has an effect only in the
// block writer; register by register, listed registers are sent whether changed or not.
int WriteRegistersWithSession(const TRegisterList& registerIds, const TValueList& values, bool writeAll)
{
    switch (GetProtocolType()) {
    case kProtocolSerial:
        return WriteRegistersWithSessionRtu(registerIds, values, writeAll);
    case kProtocolTcp:
        return WriteRegistersWithSessionTcp(registerIds, values, writeAll);
    case kProtocolBle:
        return WriteRegistersWithSessionBle(registerIds, values, writeAll);
    default:
        return kUnknownProtocolWrite;
    }
}

int WriteRegistersWithSessionRtu(const TRegisterList& registerIds, const TValueList& values, bool writeAll)
{
    // The device is fetched once and handed down, so the choice of writer and the register index
    // in RunWriter rest on the same description.
    const Device device = CConfigurationController::GetCurrentDevice();
    if (IsEmpty(registerIds)) {
        LogNothingToWrite();
        return kResultOk;
    }
    return OperationSupport::WriteOverSerial([&](CModBus& modBus, const ParametersCommunication& parameters) {
        const auto slave = static_cast<uint16_t>(parameters.Address);
        // Everything captured by reference here lives until RunWriter returns, and the writer is
        // not kept beyond that.
        const TSessionWriter writer{
            TMedium::Serial,
            [&](int function, int address, int16_t word) {
                return modBus.Request(slave, static_cast<uint16_t>(function), static_cast<uint16_t>(address),
                                      1, &word);
            },
            [&](int16_t newPassword) { return ChangeDevicePasswordRtu(modBus, newPassword); },
            [&] { return modBus.GetExceptionCode(); }};
        return RunWriter(writer, device, registerIds, values,
                         [&](int function, const SharedList<CRegisterField>& fields) {
                             // The refusal callback is handed on because the block writer sends
                             // its requests itself and has to ask the same transport for the
                             // exception code.
                             return WriteRegisterBlocksRtu(modBus, parameters.Address, function, registerIds,
                                                           values, fields, writeAll, writer.refused);
                         });
    });
}

int WriteRegistersWithSessionTcp(const TRegisterList& registerIds, const TValueList& values, bool writeAll)
{
    const Device device = CConfigurationController::GetCurrentDevice();
    if (!OperationSupport::BeginWrite(registerIds)) {
        return kResultOk;
    }
    const ParametersCommunication parameters = CConfigurationController::GetCommunicationParameters();
    LogText(kTextConnecting);
    LogText(kTextOpening);
    LogText(kTextConnected);
    CModBusTCP& modBusTcp = GetModBusTCP();
    if (OperationSupport::ConnectTcp(modBusTcp, parameters) != CModBusTCP::kConnectOk) {
        return kOpenCommError;
    }
    const TSessionWriter writer{
        TMedium::Tcp,
        [&](int function, int address, int16_t word) {
            return modBusTcp.Request(
                parameters.TcpProtocolType, &word,
                OperationSupport::PlainTag(address, function, parameters.Address, 1, word));
        },
        [&](int16_t newPassword) { return ChangeDevicePasswordTcp(modBusTcp, newPassword); },
        [&] { return modBusTcp.GetExceptionCode(); }};
    const int result = RunWriter(writer, device, registerIds, values,
                                 [&](int function, const SharedList<CRegisterField>& fields) {
                                     return WriteRegisterBlocksTcp(parameters.Address, function, registerIds,
                                                                   values, fields, writeAll, writer.refused);
                                 });
    // Whatever RunWriter returns, be it success, a refusal or a failed password change, passes
    // through EndWrite, the counterpart of BeginWrite.
    return OperationSupport::EndWrite(result);
}

int WriteRegistersWithSessionBle(const TRegisterList& registerIds, const TValueList& values, bool writeAll)
{
    const Device device = CConfigurationController::GetCurrentDevice();
    if (!OperationSupport::BeginWrite(registerIds)) {
        return kResultOk;
    }
    const ParametersCommunication parameters = CConfigurationController::GetCommunicationParameters();
    const auto slave = static_cast<int16_t>(parameters.Address);
    // There is no connect step here, unlike over TCP. The callbacks fetch the BLE transport at
    // each call, so the last two need no capture.
    const TSessionWriter writer{TMedium::Ble,
                                [&](int function, int address, int16_t word) {
                                    return GetModBusBLE().Request(slave, static_cast<int16_t>(function),
                                                                  static_cast<int16_t>(address), 1, &word);
                                },
                                [](int16_t newPassword) { return ChangeDevicePasswordBle(newPassword); },
                                [] { return GetModBusBLE().GetExceptionCode(); }};
    const int result = RunWriter(writer, device, registerIds, values,
                                 [&](int function, const SharedList<CRegisterField>& fields) {
                                     return WriteRegisterBlocksBle(parameters.Address, function, registerIds,
                                                                   values, fields, writeAll, writer.refused);
                                 });
    return OperationSupport::EndWrite(result);
}
} // namespace CCommunicationController
