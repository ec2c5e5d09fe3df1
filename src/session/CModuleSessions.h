// The write sessions around a send to a rack device: each plugged module whose description names an
// open-session register gets its own session (over TCP only), then the device gets its session. The
// send of the configuration screen and the batch send call these around their writes. Main thread;
// the reads and writes block for their duration.
#pragma once

#include <cstdint>
#include <optional>

#include "model/Device.h"
#include "session/CModuleMap.h"
#include "session/CModuleRack.h"
#include "session/CSlots.h"

namespace CModuleSessions {
/// Opening stopped: a module's password could not be read (nothing was written for it).
inline constexpr int kModulePasswordNotRead = -30;
/// Opening stopped: the device's password could not be read (nothing was written for it).
inline constexpr int kDevicePasswordNotRead = -31;

struct TSessionContext
{
    Device device;           // the current device, module registers included
    CSlots rack;             // the plugged modules
    TModuleMap descriptions; // module descriptions by module key
    CModuleRack::TLog log;
    /// The device password a send's check accepted: the device session opens with it. Without one it
    /// is read from the device.
    std::optional<int64_t> devicePassword;
};

/// Opens the module sessions, in slot order, then the device session. 0 when every session is open.
/// The first failure ends the opening: the sessions opened before it are closed again and its code
/// is returned (a communication code, or kModulePasswordNotRead / kDevicePasswordNotRead).
[[nodiscard]] int OpenModuleSessions(const TSessionContext& context);

/// Ends the sessions OpenModuleSessions opens (a value other than the password in each open-session
/// register): every module session, then the device session. Goes on past a failure; the first
/// failure's code, 0 when all ended (a failed read of the device's session register does not count).
int CloseModuleSessions(const TSessionContext& context);
} // namespace CModuleSessions
