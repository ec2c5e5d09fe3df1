/*
 * Opens and ends write sessions by writing the password, or a value that differs from it, into
 * open-session registers. Both entry points derive the module list afresh from the rack, the
 * descriptions and the current protocol, so closing needs the same context and connection type as
 * opening. Each module's password is read over TCP just before its session register is written,
 * while the device's may come from the context instead. No record of open sessions outlives a
 * call: the opening keeps its own list just long enough to undo them after a failure.
 */
#include "session/CModuleSessions.h"

#include "comm/CCommunicationController.h"
#include "comm/CCommunicationOperations.h"
#include "comm/ModbusFrame.h"
#include "logic/CRegisterLookup.h"
#include "model/CRegisterValueCache.h"
#include "services/CConfigurationController.h"

namespace CModuleSessions {
namespace {
namespace CC = CCommunicationController;
constexpr int kProtocolTcp = 1;

void Write(const CModuleRack::TLog& log, const QString& line)
{
    // An empty std::function throws when called, so a context without a log is allowed and simply
    // writes no lines.
    if (log) {
        log(line);
    }
}

// Gives -1 when the register found has no physical information or carries another identifier, so a
// lookup that lands elsewhere is not taken for the wanted address.
int AddressOf(const QString& identifier)
{
    const auto information = std::dynamic_pointer_cast<PhysicalInformation>(
        CRegistersLogicController::FindRegister(identifier)->GetInformation());
    return information && information->GetUniqueIdentifier() == identifier ? information->GetAddress() : -1;
}

TRegisterList One(const QString& identifier)
{
    TRegisterList list = MakeSharedList<RegisterIdentification>();
    list->append(std::make_shared<RegisterIdentification>(identifier));
    return list;
}

/// A module of the rack with a session: its slot copies of the password and open-session registers.
struct TModuleSession
{
    int slotNumber = 0;
    QString passwordRegister;
    QString openSessionRegister;
};

// Without compatible modules, or on a connection other than TCP, the list is empty and both entry
// points go straight to the device session.
QList<TModuleSession> ModuleSessions(const TSessionContext& context)
{
    QList<TModuleSession> sessions;
    const SharedStringList compatible = context.device.GetCompatibleModules();
    if (!compatible || compatible->isEmpty() ||
        CConfigurationController::GetCommunicationParameters().ProtocolType != kProtocolTcp) {
        return sessions;
    }
    for (int index = 0; index < static_cast<int>(context.rack.GetSlotCount()); ++index) {
        const CSlot slot = context.rack.GetSlot(index);
        if (!slot.IsModuleStart()) {
            continue;
        }
        const CModule module = slot.GetModule();
        const auto found =
            context.descriptions.find(CModuleMap::ModuleKey(module.GetId(), module.GetVersion()));
        if (found == context.descriptions.end() || !found->second) {
            continue;
        }
        const DeviceRegisters registers = found->second->GetDeviceRegisters();
        const QString openSession = registers.GetOpenSessionRegisters().GetUniqueIdentifier();
        if (openSession.isEmpty()) {
            continue;
        }
        // The rack index starts at 0 and slot numbers at 1: index 2 gives slot 3 and the suffix
        // _EXT_MOD_3, which names that slot's register copies.
        const int n = index + 1;
        const QString suffix = CModuleRack::kModuleSuffix + QString::number(n);
        const QString password = registers.GetProtectionRegisters().GetAutentication();
        // A missing password name stays empty instead of becoming a bare suffix;
        // ModuleSessionWrite then reports the password as not read.
        sessions.append({n, password.isEmpty() ? QString() : password + suffix, openSession + suffix});
    }
    return sessions;
}

/// Reads the module's password and writes it into its open-session register; nothing is written
/// when the password cannot be read.
/// A value other than the password ends a session.
int64_t Ending(int64_t password)
{
    // A password of 1234 is ended with 0; a password of 0 needs 1, because writing 0 would repeat
    // the password.
    return password == 0 ? 1 : 0;
}

int ModuleSessionWrite(const TModuleSession& session, const CModuleRack::TLog& log, bool closing = false)
{
    const int passwordAddress = session.passwordRegister.isEmpty() ? -1 : AddressOf(session.passwordRegister);
    const int sessionAddress = AddressOf(session.openSessionRegister);
    int16_t password = 0;
    // The address tests come first so that no read is made with -1. This read reports success with
    // 1, whereas the write below reports it with 0.
    if (passwordAddress < 0 || sessionAddress < 0 ||
        CC::ReadRegisterOverTcp(&password, passwordAddress) != 1) {
        Write(log, QStringLiteral("Module password not read (slot %1)").arg(session.slotNumber));
        return kModulePasswordNotRead;
    }
    // Every session write goes out, whether or not the cache already holds that value.
    const int64_t value = closing ? Ending(password) : password;
    return CC::WriteRegisters(One(session.openSessionRegister), {value},
                              sessionAddress, sessionAddress, 0, 0, 0, ModbusFrame::kMakerWriteMultiple,
                              false, true);
}

// An accepted password saves the read; otherwise the device is asked, and a failed read returns
// before anything is written.
int DeviceSessionWrite(const QString& openSession, const std::optional<int64_t>& accepted, bool closing = false)
{
    int64_t password = 0;
    if (accepted) {
        password = *accepted;
    } else {
        int16_t read = 0;
        if (CC::ReadPasswordRegister(&read) != 1) {
            return kDevicePasswordNotRead;
        }
        password = read;
    }
    return CC::WriteRegistersWithSession(One(openSession), {closing ? Ending(password) : password}, true);
}

// Tries every session even after a failure and keeps a code already in first, so the caller gets
// the earliest one.
void CloseModules(const QList<TModuleSession>& sessions, const CModuleRack::TLog& log, int& first)
{
    for (const TModuleSession& session : sessions) {
        const int result = ModuleSessionWrite(session, log, true);
        if (first == 0) {
            first = result;
        }
    }
}
} // namespace

int OpenModuleSessions(const TSessionContext& context)
{
    Write(context.log, QStringLiteral("Open Session"));
    const QList<TModuleSession> sessions = ModuleSessions(context);
    QList<TModuleSession> opened;
    int ignored = 0;
    for (const TModuleSession& session : sessions) {
        const int result = ModuleSessionWrite(session, context.log);
        if (result != 0) {
            // The failing module is not yet in opened, so only the sessions before it are ended.
            // The codes of that clean-up are dropped in favour of the one that stopped the
            // opening.
            CloseModules(opened, context.log, ignored);
            return result;
        }
        opened.append(session);
    }
    const QString openSession =
        context.device.GetDeviceRegisters().GetOpenSessionRegisters().GetUniqueIdentifier();
    // A device without an open-session register is a success, and the module sessions stay open.
    if (openSession.isEmpty()) {
        return 0;
    }
    const int result = DeviceSessionWrite(openSession, context.devicePassword);
    if (result != 0) {
        Write(context.log, QStringLiteral("Device session not opened: %1").arg(result));
        CloseModules(opened, context.log, ignored);
    }
    return result;
}

int CloseModuleSessions(const TSessionContext& context)
{
    Write(context.log, QStringLiteral("Close Session"));
    int first = 0;
    CloseModules(ModuleSessions(context), context.log, first);
    const QString openSession =
        context.device.GetDeviceRegisters().GetOpenSessionRegisters().GetUniqueIdentifier();
    if (openSession.isEmpty()) {
        return first;
    }
    // The read only refreshes the cached session register: the end goes out whether it answered or not,
    // or a device that missed it would stay in its session.
    const int read = CC::ReadRegisterList(One(openSession), 0, 65535, false);
    if (read != 0) {
        Write(context.log, QStringLiteral("Session register not read: %1").arg(read));
    }
    const int result = DeviceSessionWrite(openSession, context.devicePassword, true);
    // A module's failure takes precedence, since the modules were ended before the device.
    return first != 0 ? first : result;
}
} // namespace CModuleSessions
