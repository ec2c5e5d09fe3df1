// A simulated device made from a device description: it answers identification with the
// description's identity, holds every register the description names with a value the program shows,
// keeps the description's password and session registers, and for a rack serves the modules plugged
// in its slots. Reads descriptions with the program's own readers and values with its register logic.
// Build runs on the calling thread and borrows the register logic's current device and value cache:
// call it before the program's own state is set up (it leaves the previous current device in place and
// the value cache empty).
#pragma once

#include <cstdint>

#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QPair>
#include <QtCore/QString>

#include "DeviceSimulator.h"
#include "RegisterMap.h"
#include "model/Device.h"

namespace DescriptionDevice {
// A rack device holds the registers of the module in slot n at the module's addresses plus
// kSlotBaseAddress + kSlotStride x (n - 1), unless the module's register is reached directly.
inline constexpr int kSlotBaseAddress = 2600;
inline constexpr int kSlotStride = 50;
inline constexpr char kSlotSuffix[] = "_EXT_MOD_";
// The register of a rack head that holds how many modules are plugged in, when its description has one.
inline constexpr char kModuleCountRegister[] = "HR_MODULE_COUNT";

/// One expansion module plugged into the rack: its first slot (1-based) and its description.
struct TPluggedModule
{
    int slot = 0;
    Device description;
    QString source; // the path or name it was given by, for messages
};

struct TOptions
{
    uint8_t slaveAddress = 1;
    uint16_t password = 0;
    QList<TPluggedModule> modules;
    /// Values given by hand, keyed by mnemonic or unique identifier: a number for a register, the text
    /// (an IP address, a MAC address, a name) for a composed text register. They win over every other.
    QList<QPair<QString, QString>> seeds;
};

/// What a simulated device holds for one description.
struct TServedDevice
{
    RegisterMap registers;
    QMap<DeviceSimulator::Tunnel, RegisterMap> modules;
    uint8_t slaveAddress = 1;
    uint16_t password = 0;
    int authenticationAddress = -1; // -1: the description names no authentication register
    int passwordAddress = -1;       // the register holding the password; -1: none named
    int openSessionAddress = -1;    // -1: writes need no session
    int busAddressAddress = -1;     // the register of its bus address; -1: none named
    int firmwareVersionAddress = -1; // the register of its firmware version; -1: none named
    int registerCount = 0;          // registers of the description (and of its plugged modules) held
    QList<SimModuleSession> moduleSessions; // plugged modules whose description names a session
    QList<SimRackModule> rackModules;       // every plugged module, with its registers in the rack
};

/// Installs what the program installs at start before it reads descriptions: the JSON and legacy
/// readers and the register lookup of the current device. Safe to call more than once.
void InstallProgramReaders();

/// Reads one device description with the program's loader; false with the reason in `error`.
[[nodiscard]] bool LoadDescription(const QString& path, Device& device, QString* error);

/// The password the program presents when none was stored: the default device password setting.
uint16_t DefaultPassword();

/// Finds a module for a rack: `nameOrPath` is a description file, or the product name of one of the
/// descriptions in `folder` (letter case ignored). False with the reason in `error`.
[[nodiscard]] bool FindModule(const QString& nameOrPath, const QString& folder, Device& module,
                              QString* error);

/// The registers, identification objects, password, session and modules of the description. Composed
/// texts hold what a device in the field holds (addresses of one private network, host and network
/// names, a few channel tags with their count). False with the reason when a plugged module does not
/// fit the rack or a seed names no register or gives a value the register cannot hold.
[[nodiscard]] bool Build(const Device& description, const TOptions& options, TServedDevice* served,
                         QString* error);

/// The registers a rack holds for the module in `slot`, as the program derives them when it places
/// the module: identifiers with the slot suffix, addresses moved to the slot unless reached directly,
/// constraints for the slot.
QList<std::shared_ptr<CRegister>> ModuleRegisters(const Device& module, int slot);

/// Puts a built device into a simulator (registers, modules, address, password, sessions, the names
/// of its plugged modules).
void Serve(DeviceSimulator& simulator, const TServedDevice& served);

/// The identification objects a description answers with: 0 its product name, 1 and 3 its device
/// identifier, 2 its firmware version, as decimal texts.
QMap<int, QByteArray> IdentificationObjects(const Device& description);
} // namespace DescriptionDevice
