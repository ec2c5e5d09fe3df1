/*
 * Works out what the monitoring screen shows for a rack device: one text row per plugged module
 * and a list of input and output points with their names, slots, channels and addresses. Build
 * first collects the modules from the rack, then adds the points of the rack itself from the bits
 * of hardwareSet, and last those of each module from its description. CMonitoringCycle takes its
 * block sizes and single addresses from the resulting plan, so the order and numbering chosen here
 * decide which bits it reads.
 */
#include "session/CMonitoringPlan.h"

#include <bit>

#include "comm/CCommunicationOperations.h"
#include "logic/CComposedRegisters.h"
#include "logic/CValueToText.h"
#include "services/CTranslationController.h"

namespace CMonitoringPlan {
namespace {
namespace RL = CRegistersLogicController;

constexpr int kTextOutput = 1794;
constexpr int kTextInput = 1795;
// Each slot has ten addresses, starting at ten times its 1-based number: the module in slot 3 has
// its first input at 30 and its second at 31.
constexpr int kModuleAddressStride = 10;

const QString kSerialRegister = QStringLiteral("VR_SERIAL_EXT_MOD_");

// Counts the set bits in a window of the value: 0x0305 gives 2 for bits 0 to 7 and 2 for bits 8 to
// 15. The count must stay below 32, as a wider shift is undefined.
uint32_t CountBits(uint32_t value, int first, int count)
{
    return static_cast<uint32_t>(std::popcount((value >> first) & ((1u << count) - 1u)));
}

// Null covers both a key that is not in the map and an empty entry under it, so callers need a
// single test.
std::shared_ptr<Device> DescriptionOf(const CModule& module, const TModuleMap& modules)
{
    const auto it = modules.find(CModuleMap::ModuleKey(module.GetId(), module.GetVersion()));
    return it != modules.end() ? it->second : nullptr;
}

QString ModuleRowText(int slotIndex, const CModule& module, const Device* description)
{
    const QString serialRegister = kSerialRegister + QString::number(slotIndex + 1);
    // The value is composed before its text is fetched, since the text is taken from the
    // register's current value.
    RL::ComposeValue(serialRegister);
    const QString serialText = RL::GetDisplayText(serialRegister, false, false);
    // A module whose serial number is not known starts with its product name.
    const QString serial = serialText.isEmpty() ? QString() : serialText + QStringLiteral(" - ");
    if (description == nullptr) {
        // Without its description the rack's own name is all that is known of the module.
        return serial + module.GetName() + QStringLiteral(" (") + CSlots::Caption(slotIndex + 1) +
               QLatin1Char(')');
    }
    // A module of two slots names both ("Slot 3/4").
    const QString slotText = CSlots::Caption(description->GetIdentification().GetModuleSize() < 2
                                                 ? QString::number(slotIndex + 1)
                                                 : QString::number(slotIndex + 1) + QLatin1Char('/') +
                                                       QString::number(slotIndex + 2));
    const About about = description->GetAbout();
    return serial + about.GetProductName() + QStringLiteral(" (") + slotText + QStringLiteral(") - ") +
           CTranslationController::Translate(about.GetComercialName());
}
} // namespace

// A device without a rack gets a plan with nothing but hasRack filled in.
TPlan Build(const Device& device, const CSlots& rack, const TModuleMap& modules, uint32_t hardwareSet)
{
    TPlan plan;
    plan.hasRack = device.HasRack();
    if (!plan.hasRack) {
        return plan;
    }
    struct TPlugged
    {
        int slotIndex;
        CModule module;
        std::shared_ptr<Device> description;
    };
    QList<TPlugged> plugged;
    for (int index = 0; index < static_cast<int>(rack.GetSlotCount()); ++index) {
        const CSlot slot = rack.GetSlot(index);
        // A module over two slots is counted once, at its start; its continuation slot is passed
        // over here.
        if (slot.IsContinuation() || slot.IsEmpty() || slot.GetModule().GetId() == 0) {
            continue;
        }
        plugged.append({index, slot.GetModule(), DescriptionOf(slot.GetModule(), modules)});
    }
    plan.moduleCount = static_cast<int>(plugged.size());
    for (const TPlugged& entry : std::as_const(plugged)) {
        plan.moduleRows.append(
            {entry.slotIndex, ModuleRowText(entry.slotIndex, entry.module, entry.description.get())});
    }

    // The lowest byte holds the inputs and the next two the coils; the top byte is not used. For
    // 0x00010307 that is 3 inputs and 2 + 1 = 3 coils.
    plan.diCount = CountBits(hardwareSet, 0, 8);
    plan.coilCount = CountBits(hardwareSet, 8, 8) + CountBits(hardwareSet, 16, 8);
    const QString input = CTranslationController::GetText(kTextInput);
    const QString output = CTranslationController::GetText(kTextOutput);
    // Channels follow the count, not the bit positions: bits 0 and 2 give channels 0 and 1. The
    // address stays 0 because the cycle reads these points as one block.
    for (uint32_t k = 0; k < plan.diCount; ++k) {
        plan.ioPoints.append(
            {false, 0, static_cast<int>(k), 0, input + QLatin1Char(' ') + QString::number(k + 1)});
    }
    for (uint32_t k = 0; k < plan.coilCount; ++k) {
        plan.ioPoints.append(
            {true, 0, static_cast<int>(k), 0, output + QLatin1Char(' ') + QString::number(k + 1)});
    }
    for (const TPlugged& entry : std::as_const(plugged)) {
        if (!entry.description) {
            // The module keeps its text row and its place in moduleCount, but without a
            // description its channels are unknown and it adds no points.
            plan.undescribedSlots.append(entry.slotIndex);
            continue;
        }
        const ModuleChannels channels = entry.description->GetModuleChannels();
        const QString product = entry.description->GetAbout().GetProductName();
        const int base = kModuleAddressStride * (entry.slotIndex + 1);
        // Inputs and coils count separately within a module, so the first of each shares the base
        // address; they are read by different requests. Channels of other types advance neither
        // count.
        int kDi = 0;
        int kCoil = 0;
        for (int c = 0; c < channels.GetCount(); ++c) {
            const int type = channels.GetChannelType(c);
            if (type == kChannelDiscreteInput) {
                // The number in the label runs on across modules, unlike the channel: after a
                // module with 4 inputs, the next one's first input is labelled 5 but has channel
                // 0.
                ++plan.moduleDiCount;
                plan.ioPoints.append({false, entry.slotIndex + 1, kDi, base + kDi,
                                      input + QLatin1Char(' ') + QString::number(plan.moduleDiCount) +
                                          QStringLiteral(" (") + product + QLatin1Char(')')});
                ++kDi;
            } else if (type == kChannelCoil) {
                ++plan.moduleCoilCount;
                plan.ioPoints.append({true, entry.slotIndex + 1, kCoil, base + kCoil,
                                      output + QLatin1Char(' ') + QString::number(plan.moduleCoilCount) +
                                          QStringLiteral(" (") + product + QLatin1Char(')')});
                ++kCoil;
            }
        }
    }
    // The cycle skips its whole input and output step when this is false.
    plan.hasIo =
        plan.diCount != 0 || plan.coilCount != 0 || plan.moduleDiCount != 0 || plan.moduleCoilCount != 0;
    return plan;
}

QString PointName(const TIoPoint& point)
{
    return CCommunicationController::BitRegisterName(point.coil ? QStringLiteral("COIL_")
                                                                : QStringLiteral("DISCRETE_INPUT_"),
                                                     point.slotNumber, point.channel);
}
} // namespace CMonitoringPlan
