// Builders shared by the connection tests: models with registers, racks and variants, a catalogue made
// of them, and a private user data folder for the user files.
#pragma once

#include <memory>

#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

#include "model/CRegisterValueCache.h"
#include "model/Device.h"
#include "model/InterfaceStructure.h"
#include "model/readers/CDescriptionsController.h"
#include "services/CConfigurationController.h"
#include "services/CFilesController.h"

namespace ConnectionsFixture {
// Builds the model objects the connection tests need from a few plain values. A test fills a
// TModel, turns it into a device with Model and into its interface description with Interface, and
// hands both to SetCatalogue, which installs them as loaders and builds the shared catalogue.
// ResetCatalogue has to undo that afterwards, because the catalogue is static. TUserData does the
// same for the user files by moving the data root into a temporary folder.
inline std::shared_ptr<CRegister> Physical(const QString& id, uint16_t address, const QString& defaultValue,
                                           bool directAccess = false,
                                           const QString& mnemonic = QStringLiteral("M"))
{
    // The readable name is made from the identifier, so HR_A is called "HR_A name".
    auto information = std::make_shared<PhysicalInformation>(
        id, address, directAccess, mnemonic, id + QStringLiteral(" name"), QString(), defaultValue, QString(),
        QString(), QString(), nullptr, QString(), 4, false);
    return std::make_shared<PhysicalRegister>(information, SpecialDependency(), Constraints(),
                                              VisualFormatting());
}

// Builds a register composed of others. The parts are only named, not looked up, so they may refer
// to registers that are added later or not at all. Their order is kept.
inline std::shared_ptr<CRegister> Virtual(const QString& id, const QStringList& parts,
                                          const QString& defaultValue)
{
    auto information = std::make_shared<VirtualInformation>(
        id, QStringLiteral("V"), id, QString(), defaultValue, QString(), QStringLiteral("1"), QString(),
        QStringLiteral("IPV4"), QString(), QString(), QString(), QString(), QString(), QString());
    auto concatenations = MakeSharedList<Concatenation>();
    for (const QString& part : parts) {
        // Each part passes its value on unchanged, through the expression X.
        concatenations->append(std::make_shared<Concatenation>(part, Expression(QStringLiteral("X"))));
    }
    return std::make_shared<VirtualRegister>(information, SpecialDependency(), Constraints(),
                                             Composition(concatenations), VisualFormatting());
}

// The defaults describe the smallest controller: no registers, a rack of 0 by 0, no compatible
// modules and no authentication register. A test sets just the fields it is about.
struct TModel
{
    uint16_t identifier = 10;
    uint16_t firmware = 100;
    QString product = QStringLiteral("K10");
    QString commercial = QStringLiteral("K10 Controller");
    // Shared pointers: devices made from the same TModel share these register objects, though each
    // has its own list.
    QList<std::shared_ptr<CRegister>> registers;
    // Identifier of one of the registers, given as text and not checked here.
    QString authentication;
    uint32_t rackRows = 0;
    uint32_t rackColumns = 0;
    QStringList compatible;
    QString moduleType;
    QString moduleSize;
    bool special = false;
    QString defaultPassword;
    QString tag = QStringLiteral("TAG");
};

// Used by both Model and Interface, so a device and an interface made from equal TModel values
// carry the same identification.
inline DeviceIdentification Identity(const TModel& m)
{
    return DeviceIdentification(m.identifier, 1, 2, m.firmware, 0, QStringLiteral("LiquidCrystalKarvo"),
                                m.moduleType, {}, m.moduleSize, {}, {});
}

inline std::shared_ptr<Device> Model(const TModel& m)
{
    // A new list for every device. Registers appended to the TModel afterwards do not reach
    // devices already made.
    auto list = MakeSharedList<CRegister>();
    *list = m.registers;
    const DeviceRegisters registers(list, IdentificationRegisters(), CommunicationRegisters(),
                                    ProtectionRegisters(m.authentication, QString(), false, 0, 0),
                                    OpenSessionRegisters(), QString());
    auto compatible = MakeSharedStringList();
    *compatible = m.compatible;
    return std::make_shared<Device>(
        Identity(m),
        About(m.product, m.commercial, QStringLiteral("About ") + m.product, QString(), QString(), QString(),
              QString(), m.special, m.tag),
        m.defaultPassword, QString(), registers, Communication(), AfterReadRule(),
        RackDimensions(m.rackRows, m.rackColumns), LocalModulesList(), RegisterBlockArrays(),
        CompatibleModules(compatible), ModuleChannels(), RegisterFields(), MakeSharedStringList());
}

// One hardware variant. The value is text, as in the description, so a test can also give an empty
// one.
struct TVariant
{
    QString identification;
    QString description;
    QString hardwareTypeAddress;
    QString hardwareTypeValue;
};

// Without variants the list is empty but not null, which is how a model without variants looks.
inline std::shared_ptr<InterfaceStructure> Interface(const TModel& m, const QList<TVariant>& variants = {},
                                                     const QString& totalPrograms = QString())
{
    auto pas = MakeSharedList<PAInformation>();
    for (const TVariant& v : variants) {
        // The full description is derived from the short one: "Alpha" gives "Alpha full".
        pas->append(std::make_shared<PAInformation>(
            v.identification, v.description, v.description + QStringLiteral(" full"), v.hardwareTypeAddress,
            v.hardwareTypeValue, MakeSharedList<RegisterIdentification>(), MakeSharedStringList(), 0));
    }
    return std::make_shared<InterfaceStructure>(
        MakeSharedList<Category>(), InterfaceIdentification(1, Identity(m)), MakeSharedList<CategoryOrder>(),
        MonitoringScreen(), pas, RASInformation(totalPrograms, QString(), QString(), QString(), nullptr),
        RTSInformation(), DiagInfo(), ViewModeIdentification(), MakeSharedList<PAInformation>());
}

/// Makes the catalogue of these descriptions and interfaces.
inline void SetCatalogue(const QList<std::shared_ptr<Device>>& devices,
                         const QList<std::shared_ptr<InterfaceStructure>>& interfaces)
{
    // Captured by value, since the controller keeps the loader after the caller's lists are gone.
    CDescriptionsController::SetDeviceLoader([devices]() {
        // A new list for each call, so changing one result does not alter the next.
        auto list = MakeSharedList<Device>();
        list->append(devices);
        return list;
    });
    CDescriptionsController::SetInterfaceLoader([interfaces]() {
        auto list = MakeSharedList<InterfaceStructure>();
        list->append(interfaces);
        return list;
    });
    // Comes last: the catalogue is built from the loaders that are set at this moment.
    CDescriptionsController::BuildCatalogue();
}

// Works in two steps. The catalogue is first rebuilt from empty lists, because taking the loaders
// away alone would leave the old one standing. Then the loaders are cleared, so nothing of the
// test stays installed.
inline void ResetCatalogue()
{
    CDescriptionsController::SetDeviceLoader([]() { return MakeSharedList<Device>(); });
    CDescriptionsController::SetInterfaceLoader([]() { return MakeSharedList<InterfaceStructure>(); });
    CDescriptionsController::BuildCatalogue();
    CDescriptionsController::SetDeviceLoader({});
    CDescriptionsController::SetInterfaceLoader({});
}

/// A private user data folder for the test's lifetime.
class TUserData
{
public:
    TUserData() { CConfigurationController::SetDataRoot(m_dir.filePath(QStringLiteral("appdata"))); }
    // The body runs before m_dir is destroyed, so the root is reset while the folder still exists.
    ~TUserData() { CConfigurationController::SetDataRoot(QString()); }
    // A copy would reset the data root when it is destroyed, while the first object still needs
    // it.
    TUserData(const TUserData&) = delete;
    TUserData& operator=(const TUserData&) = delete;

    // No separator is added, so the devices folder has to end with one.
    QString Devices(const QString& file) const { return CFilesController::GetDevicesFolder() + file; }

private:
    // QTemporaryDir deletes the folder and all files in it on destruction.
    QTemporaryDir m_dir;
};
} // namespace ConnectionsFixture
