// Small device descriptions built in code for the tests of the expansion modules and the device
// reading: modules of a given identity and size with a few registers, and the rack devices that take
// them.
#pragma once

#include <memory>

#include "model/Device.h"

namespace ModuleDescriptions {
// The defaults let a caller write just the identifier in braces, or stop after any field. The
// order of the fields is therefore part of how the callers' lists read.
struct TRegisterSpec
{
    QString identifier;
    uint16_t address = 0;
    bool directAccess = false;
    QString mnemonic;
    QString defaultValue;
};

// Fills a separate information object and then hands it to the register, so each spec ends up with
// information of its own. Every register built here is marked physical, whatever the spec says.
inline std::shared_ptr<CRegister> Physical(const TRegisterSpec& spec)
{
    auto information = std::make_shared<PhysicalInformation>();
    information->SetUniqueIdentifier(spec.identifier);
    information->SetAddress(spec.address);
    information->SetDirectAccess(spec.directAccess);
    information->SetMnemonic(spec.mnemonic);
    information->SetDefaultValue(spec.defaultValue);
    information->SetPhysical(true);
    auto reg = std::make_shared<PhysicalRegister>();
    reg->SetInformation(information);
    return reg;
}

/// A description of that identity whose registers are the given ones.
inline std::shared_ptr<Device> Description(uint16_t identifier, uint16_t firmware, const QString& product,
                                           int moduleSize, std::initializer_list<TRegisterSpec> registers,
                                           const QStringList& compatible = {}, uint32_t rackRows = 0,
                                           uint32_t rackColumns = 0)
{
    // Registers keep the order in which the caller wrote them, and repeated identifiers are not
    // filtered out.
    auto list = MakeSharedList<CRegister>();
    for (const TRegisterSpec& spec : registers) {
        list->append(Physical(spec));
    }
    // Only the register list carries data. The identification, communication, protection and
    // open-session groups are default-constructed, so a test that needs one of them must build its
    // device another way.
    const DeviceRegisters deviceRegisters(list, IdentificationRegisters(), CommunicationRegisters(),
                                          ProtectionRegisters(), OpenSessionRegisters(), QString());
    // The module size is stored as text, so 2 becomes "2". Rack rows and columns are zero unless
    // given, which is how a plain module differs from a rack device. The compatible names are
    // copied into a new shared list, independent of the caller's.
    return std::make_shared<Device>(
        DeviceIdentification(identifier, 1, 1, firmware, 0, QString(), QString(), QString(),
                             QString::number(moduleSize), QString(), QString()),
        About(product, product + QStringLiteral(" module"), QString(), QString(), QString(), QString(),
              QString(), false, QString()),
        QStringLiteral("0000"), QString(), deviceRegisters,
        Communication(MakeSharedList<SerialConfiguration>(), MakeSharedList<ProtocolParameters>(),
                      MakeSharedList<SupportedCommand>()),
        AfterReadRule(), RackDimensions(rackRows, rackColumns), LocalModulesList(), RegisterBlockArrays(),
        CompatibleModules(std::make_shared<QStringList>(compatible)), ModuleChannels(), RegisterFields(),
        MakeSharedStringList());
}

// Copies the pointers and not the devices: a description changed through the caller's pointer
// changes in the list too.
inline SharedList<Device> List(std::initializer_list<std::shared_ptr<Device>> devices)
{
    auto list = MakeSharedList<Device>();
    for (const auto& device : devices) {
        list->append(device);
    }
    return list;
}

// Reduces a device to its register names in list order, so a test can compare the whole set, order
// and duplicates included, in one expectation.
inline QStringList Identifiers(const Device& device)
{
    QStringList identifiers;
    // The const view keeps the loop from detaching the shared Qt list, which would copy it.
    for (const auto& reg : std::as_const(*device.GetDeviceRegisters().GetRegisters())) {
        identifiers.append(reg->GetInformation()->GetUniqueIdentifier());
    }
    return identifiers;
}
} // namespace ModuleDescriptions
