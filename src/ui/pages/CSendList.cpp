/*
 * Picks from the value cache what a send writes and in which group. CollectRegistersToSend builds
 * the list and TakeBusAddress takes the address out of it. SingleWriteRegisters and BlockWriteList
 * only read the list they are given, so one register can appear in both results, and the address
 * stays out of them only if it was taken out first. Whether the device has register fields decides
 * if collecting and the block write ask for writability.
 */
#include "ui/pages/CSendList.h"

#include "logic/CConstraintChecks.h"
#include "model/CRegisterValueCache.h"
#include "model/Register.h"

namespace CSendList {
namespace {
using CRegistersLogicController::NoValue;

bool HasRegisterFields(const Device& device)
{
    // A missing field list and an empty one both count as having no fields.
    const auto fields = device.GetRegisterFields().GetFields();
    return fields && !fields->isEmpty();
}
} // namespace

SharedList<RegisterIdentification> CollectRegistersToSend(const Device& device, bool offline)
{
    auto list = MakeSharedList<RegisterIdentification>();
    const SharedList<CRegister> registers = device.GetDeviceRegisters().GetRegisters();
    if (!registers) {
        // The result is an empty list, not a null one, so functions that dereference it without a
        // test can take it.
        return list;
    }
    const bool fields = HasRegisterFields(device);
    const QString authentication = device.GetDeviceRegisters().GetProtectionRegisters().GetAutentication();
    for (const auto& reg : std::as_const(*registers)) {
        const auto information = reg->GetInformation();
        const QString id = information->GetUniqueIdentifier();
        // A composed register is only the display of its components, which are the registers the
        // device holds: an edit of it was split into them when it was made, so they carry the change.
        if (information->GetDirectAccess() || std::dynamic_pointer_cast<VirtualRegister>(reg)) {
            continue;
        }
        if (!fields) {
            if ((!authentication.isEmpty() && id == authentication) ||
                !CRegistersLogicController::IsWritable(id)) {
                continue;
            }
        }
        const int64_t value = CRegistersLogicController::GetValue(id);
        // Offline, a register the configuration gives no value has nothing to write.
        const bool send = offline ? value != NoValue
                                  : information->GetAlwaysWrites() || fields ||
                                        value != CRegistersLogicController::GetReadValue(id);
        if (send) {
            list->append(std::make_shared<RegisterIdentification>(id));
        }
    }
    return list;
}

QString TakeBusAddress(const Device& device, SharedList<RegisterIdentification>& list)
{
    const QString address = device.GetDeviceRegisters().GetCommunicationRegisters().GetAddress();
    if (address.isEmpty() || !list) {
        return {};
    }
    // A new list is built and the caller's handle moved to it, so other holders of the old list
    // still see the address in it.
    auto rest = MakeSharedList<RegisterIdentification>();
    for (const auto& entry : std::as_const(*list)) {
        if (entry->GetUniqueIdentifier() != address) {
            rest->append(entry);
        }
    }
    // Equal sizes mean the address was not in the list: the list stays as it was, and the empty
    // result says there is no address to write.
    if (rest->size() == list->size()) {
        return {};
    }
    list = rest;
    return address;
}

QStringList SingleWriteRegisters(const Device& device, const SharedList<RegisterIdentification>& list)
{
    QStringList order;
    SharedList<RegisterIdentification> lookIn = list;
    const SharedStringList named = device.GetSingleWriteList();
    // Registers named by the device are taken if listed, without asking whether they are writable;
    // the default ones must also be writable now. The list must not be null in either case.
    if (named && !named->isEmpty()) {
        order = *named;
    } else {
        order = kDefaultSingleWrites;
        lookIn = MakeSharedList<RegisterIdentification>();
        for (const auto& entry : std::as_const(*list)) {
            if (CRegistersLogicController::IsWritable(entry->GetUniqueIdentifier())) {
                lookIn->append(entry);
            }
        }
    }
    QStringList written;
    // Walking the order, not the list, fixes the sequence: with the defaults, a list holding
    // HR_OUHL before HR_TYPE still gives HR_TYPE first.
    for (const QString& id : std::as_const(order)) {
        const bool listed = std::any_of(lookIn->cbegin(), lookIn->cend(), [&id](const auto& entry) {
            return entry->GetUniqueIdentifier() == id;
        });
        if (listed) {
            written.append(id);
        }
    }
    return written;
}

TBlockWrite BlockWriteList(const Device& device, const SharedList<RegisterIdentification>& list)
{
    TBlockWrite block;
    block.registers = MakeSharedList<RegisterIdentification>();
    const bool fields = HasRegisterFields(device);
    for (const auto& entry : std::as_const(*list)) {
        const QString id = entry->GetUniqueIdentifier();
        const int64_t value = CRegistersLogicController::GetValue(id);
        if (fields ? value == NoValue : !CRegistersLogicController::IsWritable(id)) {
            continue;
        }
        // Registers and values are appended together, so values[i] belongs to registers[i]; a
        // skipped entry must be missing from both.
        block.registers->append(entry);
        block.values.append(value);
    }
    return block;
}

bool ReturnsAfterSend(const Device& device)
{
    const QString closeConfig = device.GetDeviceRegisters().GetCloseConfig();
    return !closeConfig.isEmpty() && CRegistersLogicController::GetValue(closeConfig) > 0;
}

bool SlotPasses(const TSlotCheck& slot)
{
    if (slot.continuation) {
        return true;
    }
    // Only the reported firmware is divided, since configuredVersion already holds the tenth. The
    // division drops the last digit: a reported 123 matches a configured 12.
    return slot.readOk && static_cast<int64_t>(slot.configuredId) == slot.reportedId &&
           slot.configuredVersion == slot.reportedFirmware / 10;
}

// For slot 2 the module's own identifier is read from HR_ID_EXT_MOD_2 and the configured one from
// HR_ID_CFG_EXT_MOD_2; the firmware pair differs by the same "_CFG".
QString ReportedIdRegister(int slot) { return QStringLiteral("HR_ID_EXT_MOD_%1").arg(slot); }
QString ReportedFirmwareRegister(int slot) { return QStringLiteral("HR_FW_VERSION_EXT_MOD_%1").arg(slot); }
QString ConfiguredIdRegister(int slot) { return QStringLiteral("HR_ID_CFG_EXT_MOD_%1").arg(slot); }
QString ConfiguredFirmwareRegister(int slot)
{
    return QStringLiteral("HR_FW_VERSION_CFG_EXT_MOD_%1").arg(slot);
}
} // namespace CSendList
