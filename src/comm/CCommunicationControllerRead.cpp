// Reading a register list into the value cache, in blocks or one register per request, over the
// serial line, TCP and Bluetooth LE.

#include <functional>

#include "comm/BleOperations.h"
#include "comm/BlockReader.h"
#include "comm/CCommunicationOperations.h"
#include "comm/CModBus.h"
#include "comm/CModBusBLE.h"
#include "comm/CModBusTCP.h"
#include "comm/CRegisterIndex.h"
#include "comm/OperationSupport.h"
#include "logic/CCommandSelection.h"
#include "logic/CStatementEvaluation.h"
#include "model/CRegisterValueCache.h"
#include "model/Device.h"
#include "services/CConfigurationController.h"
#include "services/CLogController.h"

namespace CCommunicationController {
namespace {
using OperationSupport::IsEmpty;
using OperationSupport::kBroadcastSlave;
using OperationSupport::LogText;
using OperationSupport::TMedium;

// Upper limits for the registers asked for in one block request. They are chosen in
// ReadRegisterBlocks by medium and, for TCP, by slave address.
constexpr int kSerialBlockSize = 100;
constexpr int kTcpBlockSize = 75;
constexpr int kTcpBroadcastBlockSize = 100; // slave address 255
constexpr int kBleBlockSize = 100;
// Handed to FindWindow for Bluetooth LE, where the other media hand over 0xFFFF.
constexpr int kBleInitialLow = 3000;
const QString kOpenSessionMnemonic = QStringLiteral("OPEN_SESSION");

/// One request: function, start, count, words; 0 on success.
using TRequest = std::function<int(int function, int start, int count, int16_t* words)>;

// Everything the two readers need to work the same way on each medium. The device and the index
// are held by reference, so both must outlive the context; the entry functions keep them as locals
// beside it.
struct TReadContext
{
    TMedium medium;
    const Device& device;
    const CRegisterIndex& index;
    // Identifier of the register that is answered from the stored password on the serial line and
    // TCP instead of being requested.
    QString personalization;
    // Identifier of a register whose value is left out of the log.
    QString authentication;
    int slave;
    TRequest request;
};

// A value waiting for the whole list to succeed. The readers collect these and hand them to
// StoreAll at the end, so a read that fails halfway changes nothing in the cache.
struct TStoredValue
{
    QString identifier;
    int64_t value;
};

void StoreAll(const QList<TStoredValue>& values)
{
    for (const TStoredValue& stored : values) {
        CRegistersLogicController::SetReadValue(stored.identifier, stored.value);
    }
}

bool IsSignedRegister(const CRegisterIndex::TEntry& entry)
{
    return CRegistersLogicController::IsSigned(*entry.reg);
}

// Works in three steps: find the address window the wanted registers span, read it into the table
// block by block, then pick each register's word out of the table. Values reach the cache only
// after all three have succeeded.
int ReadRegisterBlocks(const TReadContext& context, int function, const TRegisterList& registerIds,
                       int firstAddress, int lastAddress)
{
    const bool tellsPassword = context.medium != TMedium::Ble;
    BlockReader::TTable table = BlockReader::FindWindow(
        registerIds, context.index, firstAddress, lastAddress,
        context.medium == TMedium::Ble ? kBleInitialLow : 0xFFFF,
        [&context, tellsPassword](const QString& identifier, const CRegisterIndex::TEntry& entry) {
            // The password register is kept out of the window because its value comes from
            // StoredPassword further down. Bluetooth LE has no such exception and reads it like
            // the others.
            if (tellsPassword && identifier == context.personalization) {
                return false;
            }
            // Only the serial line turns non-physical registers away at this point. On TCP they
            // pass the filter but are dropped in the loop that collects the values.
            return context.medium != TMedium::Serial || entry.information->IsPhysical();
        });
    // No register to request counts as success, and the cache stays as it was.
    if (table.IsEmpty()) {
        return kResultOk;
    }
    int blockSize = kSerialBlockSize;
    if (context.medium == TMedium::Tcp) {
        // The slave address decides the TCP size: 100 registers for address 255, 75 for every
        // other.
        blockSize = context.slave == kBroadcastSlave ? kTcpBroadcastBlockSize : kTcpBlockSize;
    } else if (context.medium == TMedium::Ble) {
        blockSize = kBleBlockSize;
    }
    const auto requestBlock = [&context, function](int start, int count, int16_t* words) {
        return context.request(function, start, count, words);
    };
    // Stays empty when the function already is the maker's, since a second attempt would only
    // repeat the same request.
    BlockReader::TRequest makersRead;
    if (function != ModbusFrame::kMakerRead) {
        // Some devices answer a block only to the maker's read function.
        makersRead = [&context](int start, int count, int16_t* words) {
            return context.request(ModbusFrame::kMakerRead, start, count, words);
        };
    }
    const int read = BlockReader::ReadTable(context.medium, blockSize, requestBlock, makersRead, table);
    if (read != kResultOk) {
        return read;
    }
    // Fetched once before the loop. A missing password matters only if the password register turns
    // up in the list.
    const std::optional<int32_t> password = OperationSupport::StoredPassword();
    QList<TStoredValue> values;
    for (const auto& id : std::as_const(*registerIds)) {
        const QString identifier = id->GetUniqueIdentifier();
        const CRegisterIndex::TEntry* entry = context.index.Find(identifier);
        // Registers the device's description does not know are passed over without an error, so
        // kResultOk does not promise a new value for each one asked for.
        if (entry == nullptr) {
            continue;
        }
        // Comes before the password test, so on the serial line and TCP the password register too
        // gets a value only if it is physical.
        if (context.medium != TMedium::Ble && !entry->information->IsPhysical()) {
            continue;
        }
        int32_t raw = 0;
        if (tellsPassword && identifier == context.personalization) {
            if (!password) {
                return kMultipleReadError; // nothing to present as the password register's value
            }
            raw = *password;
        } else {
            const int address = entry->information->GetAddress();
            if (!table.Holds(address)) {
                continue; // outside the window: never read
            }
            raw = table.At(address);
        }
        // The same 16 bits give different values by signedness: 0xFC18 is stored as -1000 for a
        // signed register and as 64536 for an unsigned one.
        values.append({identifier, OperationSupport::WidenWord(raw, IsSignedRegister(*entry))});
    }
    StoreAll(values);
    return kResultOk;
}

// Sends one request per register and stops at the first failure. If the third of five registers
// fails, the two already read are dropped with the local list and the cache keeps its former
// values.
int ReadRegistersOneByOne(const TReadContext& context, int function, const TRegisterList& registerIds)
{
    if (context.medium == TMedium::Tcp && !OperationSupport::ConnectRunTcp()) {
        return kOpenCommError;
    }
    const bool tellsPassword = context.medium != TMedium::Ble;
    QList<TStoredValue> values;
    for (const auto& id : std::as_const(*registerIds)) {
        const QString identifier = id->GetUniqueIdentifier();
        const CRegisterIndex::TEntry* entry = context.index.Find(identifier);
        // Virtual registers are skipped on every medium here, while the block reader goes by
        // IsPhysical and does not apply that to Bluetooth LE.
        if (entry == nullptr || std::dynamic_pointer_cast<VirtualInformation>(entry->information)) {
            continue;
        }
        // Every line by the register's signedness, as the block reads: an unsigned word read over TCP
        // or Bluetooth LE taken as signed would show 65000 as -536.
        const bool applySign = IsSignedRegister(*entry);
        // Answered without a request, and before the log line with the mnemonic is written. With
        // no stored password the whole read fails.
        if (tellsPassword && identifier == context.personalization) {
            const std::optional<int32_t> password = OperationSupport::StoredPassword();
            if (!password) {
                return kSingleReadError;
            }
            values.append({identifier, OperationSupport::WidenWord(*password, applySign)});
            continue;
        }
        const QString mnemonic = entry->information->GetMnemonic();
        CLogController::Log(OperationSupport::Text(kTextReading) + mnemonic);
        int registerFunction = function;
        int result = 0;
        // A register's own read command takes precedence over the function chosen for the list.
        // Bluetooth LE ignores it here, and a blank command keeps the list's function.
        if (context.medium != TMedium::Ble && !entry->information->GetReadCommand().trimmed().isEmpty()) {
            const std::optional<int> own =
                OperationSupport::ParseCommand(entry->information->GetReadCommand());
            // A command that cannot be parsed sets result to 1, which skips the request below. The
            // -1 is therefore never sent, and the read ends as a failed one after its result is
            // logged.
            registerFunction = own.value_or(-1);
            result = own ? 0 : 1;
        }
        if (context.medium == TMedium::Tcp) {
            OperationSupport::PauseBeforeTcpRequest();
        }
        int16_t word = 0;
        if (result == 0) {
            result = context.request(registerFunction, entry->information->GetAddress(), 1, &word);
        }
        if (context.medium != TMedium::Ble) {
            // Session and password registers carry secrets: their values never reach the log.
            const bool hidden = mnemonic == kOpenSessionMnemonic || identifier == context.authentication;
            QString line;
            if (!hidden) {
                line = OperationSupport::Text(kTextReadValue) + QString::number(word) + QStringLiteral(". ");
            }
            // The result is logged for hidden registers as well, so a failed session or password
            // read can still be seen.
            line += OperationSupport::Text(kTextReadResult) + ResultText(result);
            CLogController::Log(line);
        }
        if (result != 0) {
            if (context.medium == TMedium::Tcp) {
                LogText(kTextClosed);
            }
            return kSingleReadError;
        }
        // Only collected here. StoreAll runs once the loop has gone through the entire list.
        values.append({identifier, OperationSupport::WidenWord(word, applySign)});
    }
    if (context.medium == TMedium::Tcp) {
        LogText(kTextClosed);
    }
    StoreAll(values);
    return kResultOk;
}

/// Chooses the reader and its function and runs it.
int RunReader(const TReadContext& context, const TRegisterList& registerIds, int firstAddress,
              int lastAddress, bool oneByOne)
{
    // Clears the note of an earlier read first, so that after a failure without any request the
    // old start and count are not taken for this one's.
    OperationSupport::NoteFailedRead(false, 0, 0);
    const Device& device = context.device;
    // Blocks need a device that allows them, more than one register and a caller that did not ask
    // for single reads. If any of these is missing, each register gets its own request.
    if (AllowsMultipleRead(device) && registerIds->size() > 1 && !oneByOne) {
        return ReadRegisterBlocks(context, GetReadCommand(device), registerIds, firstAddress, lastAddress);
    }
    // A device with a rack is read with the maker's function. For the others the device's read
    // command applies unless the first register brings its own: if that parses to 4, then 4 serves
    // the whole list, while 0 or an unreadable command changes nothing.
    int function = ModbusFrame::kMakerRead;
    if (!device.HasRack()) {
        function = GetReadCommand(device);
        // The list must not be empty here. The entry functions return before this point when there
        // is nothing to read.
        const CRegisterIndex::TEntry* first =
            context.index.Find(registerIds->constFirst()->GetUniqueIdentifier());
        if (first != nullptr) {
            const std::optional<int> own =
                OperationSupport::ParseCommand(first->information->GetReadCommand());
            if (own && *own != 0) {
                function = *own;
            }
        }
    }
    return ReadRegistersOneByOne(context, function, registerIds);
}

/// The read's context on a medium whose transport runs `request`; `exceptionCode` gives the code of
/// the exception the device answered the transport's last request with (0 for none), so that a failed
/// request is noted as refused or as not answered.
TReadContext MakeContext(TMedium medium, const Device& device, const CRegisterIndex& index, int slave,
                         TRequest request, std::function<int()> exceptionCode)
{
    const ProtectionRegisters protection = device.GetDeviceRegisters().GetProtectionRegisters();
    // Wraps the transport so that both readers get failures noted without doing it themselves. The
    // exception code is asked for only after a failed request, and straight away, because it
    // belongs to the transport's last request.
    TRequest noted = [request = std::move(request), exceptionCode = std::move(exceptionCode)](
                         int function, int start, int count, int16_t* words) {
        const int result = request(function, start, count, words);
        if (result != 0) {
            OperationSupport::NoteFailedRead(exceptionCode() != 0, start, count);
        }
        return result;
    };
    // The values are matched to the members by position, so their order must follow the
    // declaration of TReadContext.
    return TReadContext{medium,
                        device,
                        index,
                        protection.GetPersonalization(),
                        protection.GetAutentication(),
                        slave,
                        std::move(noted)};
}
} // namespace

// An unknown protocol returns at once, before any log entry or connection, and leaves the cached
// values alone.
int ReadRegisterList(const TRegisterList& registerIds, int firstAddress, int lastAddress, bool oneByOne)
{
    switch (GetProtocolType()) {
    case kProtocolSerial:
        return ReadRegisterListRtu(registerIds, firstAddress, lastAddress, oneByOne);
    case kProtocolTcp:
        return ReadRegisterListTcp(registerIds, firstAddress, lastAddress, oneByOne);
    case kProtocolBle:
        return ReadRegisterListBle(registerIds, firstAddress, lastAddress, oneByOne);
    default:
        return kInvalidSerialParameters;
    }
}

// Opening and closing the port is left to ReadOverSerial, which is given the work as a lambda. The
// lambda captures by reference, so it relies on being run before this function returns.
int ReadRegisterListRtu(const TRegisterList& registerIds, int firstAddress, int lastAddress, bool oneByOne)
{
    // A copy of the device is kept for the whole read, as the index and the context refer to it.
    const Device device = CConfigurationController::GetCurrentDevice();
    if (IsEmpty(registerIds)) {
        OperationSupport::LogEmptyList();
        return kResultOk;
    }
    return OperationSupport::ReadOverSerial([&](CModBus& modBus, const ParametersCommunication& parameters) {
        const CRegisterIndex index(device);
        const uint16_t slave = static_cast<uint16_t>(parameters.Address);
        const TReadContext context = MakeContext(
            TMedium::Serial, device, index, parameters.Address,
            [&modBus, slave](int function, int start, int count, int16_t* words) {
                return modBus.Request(slave, static_cast<uint16_t>(function), static_cast<uint16_t>(start),
                                      static_cast<uint16_t>(count), words);
            },
            [&modBus] { return modBus.GetExceptionCode(); });
        return RunReader(context, registerIds, firstAddress, lastAddress, oneByOne);
    });
}

int ReadRegisterListTcp(const TRegisterList& registerIds, int firstAddress, int lastAddress, bool oneByOne)
{
    const Device device = CConfigurationController::GetCurrentDevice();
    if (!OperationSupport::BeginRead(registerIds)) {
        return kResultOk;
    }
    const ParametersCommunication parameters = CConfigurationController::GetCommunicationParameters();
    CModBusTCP& modBusTcp = GetModBusTCP();
    // The connection has to stand before the context is used. On failure the function leaves
    // directly, without going through EndTcpRead.
    if (OperationSupport::ConnectTcp(modBusTcp, parameters) != CModBusTCP::kConnectOk) {
        return kOpenCommError;
    }
    const CRegisterIndex index(device);
    const int variant = parameters.TcpProtocolType;
    const int unit = parameters.Address;
    const TReadContext context =
        MakeContext(TMedium::Tcp, device, index, parameters.Address,
                    [&modBusTcp, variant, unit](int function, int start, int count, int16_t* words) {
                        return modBusTcp.Request(variant, words,
                                                 OperationSupport::PlainTag(start, function, unit, count));
                    },
                    [&modBusTcp] { return modBusTcp.GetExceptionCode(); });
    return OperationSupport::EndTcpRead(RunReader(context, registerIds, firstAddress, lastAddress, oneByOne));
}

// Opens no connection itself: each request goes to the object GetModBusBLE returns, and EndBleRead
// receives the reader's result.
int ReadRegisterListBle(const TRegisterList& registerIds, int firstAddress, int lastAddress, bool oneByOne)
{
    const Device device = CConfigurationController::GetCurrentDevice();
    if (!OperationSupport::BeginRead(registerIds)) {
        return kResultOk;
    }
    const ParametersCommunication parameters = CConfigurationController::GetCommunicationParameters();
    const CRegisterIndex index(device);
    const auto slave = static_cast<int16_t>(parameters.Address);
    const TReadContext context = MakeContext(
        TMedium::Ble, device, index, parameters.Address,
        [slave](int function, int start, int count, int16_t* words) {
            // The casts keep the low 16 bits, so an address above 32767 turns negative without
            // losing its bit pattern: 40000 becomes -25536.
            return GetModBusBLE().Request(slave, static_cast<int16_t>(function), static_cast<int16_t>(start),
                                          static_cast<int16_t>(count), words);
        },
        [] { return GetModBusBLE().GetExceptionCode(); });
    return OperationSupport::EndBleRead(RunReader(context, registerIds, firstAddress, lastAddress, oneByOne));
}
} // namespace CCommunicationController
