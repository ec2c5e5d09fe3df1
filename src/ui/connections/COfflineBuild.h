// The offline configuration build: the compatible modules offered for a model's rack, the registers
// of placed modules, and the initial value of every register of a model chosen without a device.
//
// Nothing here changes a description of the catalogue: the build works on a copy of the model whose
// register list is its own, so module registers of a build, failed or cancelled, never reach the
// shared description. The result is handed back whole; the caller commits it (current device, value
// cache) only when the build succeeded. Main thread.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include <QtCore/QString>

#include "model/Device.h"
#include "model/InterfaceStructure.h"
#include "session/CModuleMap.h"
#include "session/CSlots.h"
#include "ui/tools/STModuleInfo.h"

namespace COfflineBuild {
inline constexpr int kModulesConfirmed = 0;
inline constexpr int kModulesCancelled = 2;
inline constexpr int kNoModuleDescription = 255;

inline constexpr int kBuildOk = 0;
inline constexpr int kBuildNotANumber = 1;      // a default value or a hardware-type value is no integer
inline constexpr int kBuildInvalidPassword = 2; // the stored device password is no integer

inline constexpr char kHardwareSetLow[] = "HR_HW_SET_LO";
inline constexpr char kHardwareSetHigh[] = "HR_HW_SET_HI";

using Log = std::function<void(const QString& line)>;

/// The catalogue's module descriptions by module key (CModuleMap::ModuleKey).
using ModuleDescriptions = TModuleMap;

/// The key of a description: its device identifier and its firmware version divided by 10.
uint32_t DescriptionKey(const Device& description);

/// The expansion-modules window as the build uses it.
class IModulesWindow
{
public:
    virtual ~IModulesWindow() = default;
    /// 2 and an empty rack of that size for 8 or 16; otherwise -3 and the rack unchanged.
    virtual int SetSlotCount(int count) = 0;
    virtual void LoadCompatibleModules(const std::vector<STModuleInfo>& modules) = 0;
    /// The module descriptions the rack may take, for the window's own use.
    virtual void SetModuleDescriptions(const ModuleDescriptions& descriptions) { (void)descriptions; }
    /// Lets the user place modules; 1 confirmed, 2 cancelled or closed.
    virtual int ShowModal() = 0;
    virtual CSlots GetSlots() const = 0;
};

/// Offers the rack's compatible modules of the model: sizes the rack, fills `descriptions`, logs each
/// module found or not found and shows the window. 0 confirmed, 2 cancelled, 255 when no compatible
/// module has a description (the window is then not shown).
int LoadCompatibleModules(const Device& model, const SharedList<Device>& catalogue, IModulesWindow& window,
                          ModuleDescriptions& descriptions, const Log& log);

struct TInitialValue
{
    QString uniqueIdentifier;
    int64_t value = 0;
};

struct TBuildInput
{
    Device model;                     // the chosen model (shares the catalogue's lists)
    InterfaceStructure interface;     // its interface description (variants)
    QString variantHardwareTypeValue; // of the chosen variant; empty counts as 0
    bool withModules = false;         // the rack below is placed into the model
    CSlots rack;
    ModuleDescriptions moduleDescriptions;
    Log log;
};

struct TBuildResult
{
    int code = kBuildOk;
    QString badText;                   // the text that is no integer
    Device device;                     // the model with its own register list, module registers added
    std::vector<TInitialValue> values; // in register order: the model's, then each module's
};

/// Builds the offline configuration. Changes nothing outside the result.
TBuildResult Build(const TBuildInput& input);

/// Answers of the rack question.
inline constexpr int kRackYes = 1;    // place modules
inline constexpr int kRackNo = 7;     // go on without modules
inline constexpr int kRackClosed = 2; // the question was closed: nothing happens

/// What the proceed action needs of the screens around it.
struct TProceedHooks
{
    /// Asks whether modules are to be placed in the rack: kRackYes, kRackNo or kRackClosed.
    std::function<int()> askRack;
    IModulesWindow* modulesWindow = nullptr;
    /// Tells the user why the build stopped (kBuildNotANumber with the text, kBuildInvalidPassword).
    std::function<void(int code, const QString& badText)> reportError;
    /// Tells that modules were to be placed but none the model takes has a description: the rack stays
    /// empty and the build goes on.
    std::function<void()> tellNoModules;
    /// Shows the configuration screen for the device, which is already the current device.
    std::function<void(const Device& device)> handOver;
    Log log;
};

enum class TProceedResult
{
    Cancelled,  // the rack question or the modules window was cancelled: nothing changed
    Failed,     // the build stopped: nothing changed but the modules window's rack
    HandedOver, // the current device, the value cache and the screen were set
};

/// The proceed action of the model selection for the current device and the chosen variant's
/// hardware-type value. Only a complete build is committed.
TProceedResult Proceed(const QString& variantHardwareTypeValue, const SharedList<Device>& catalogue,
                       const TProceedHooks& hooks);

/// Stores each value as the current and as the read value of its register, in order; an entry without
/// an identifier is skipped with a log line.
void SetValuesOnCache(const std::vector<TInitialValue>& values, const Log& log);
} // namespace COfflineBuild
