// Builds small devices for the register-logic tests and makes them the current device.
#pragma once

#include <memory>

#include <QtCore/QList>
#include <QtCore/QString>

#include "model/CRegisterValueCache.h"
#include "model/Device.h"
#include "services/CConfigurationController.h"
#include "services/MemoryPasswordStore.h"

namespace LogicTest {
inline std::shared_ptr<Statement> Expr(const char* text)
{
    return std::make_shared<Expression>(QString::fromUtf8(text));
}

// A plain Statement stands for "no expression", so constructors get an object and not a null
// pointer.
inline std::shared_ptr<Statement> Empty() { return std::make_shared<Statement>(); }

// Only the last two of the five statements are bounds; the first three stay empty. Lower comes
// before upper, and both have the same type, so swapping them compiles.
inline Constraints Limits(std::shared_ptr<Statement> lower, std::shared_ptr<Statement> upper)
{
    return Constraints(Empty(), Empty(), Empty(), std::move(lower), std::move(upper));
}

// A null afterWrite gives a register without any dependency, while an empty list still creates an
// AfterWriteRule that has no statements. A null isSigned is replaced by an empty statement.
inline std::shared_ptr<CRegister> MakeRegister(const QString& id,
                                               const Constraints& constraints = Constraints(),
                                               SharedList<Statement> afterWrite = nullptr,
                                               std::shared_ptr<Statement> isSigned = nullptr)
{
    auto information = std::make_shared<PhysicalInformation>(
        id, 0, false, QString(), QString(), QString(), QString(), QString(), QString(), QString(),
        isSigned ? isSigned : Empty(), QString(), 4, false);
    const SpecialDependency dependency =
        afterWrite ? SpecialDependency(QString(), std::make_shared<BeforeWriteRule>(),
                                       std::make_shared<AfterWriteRule>(
                                           MakeSharedList<ClearCachedRegisterValues>(), afterWrite))
                   : SpecialDependency();
    return std::make_shared<PhysicalRegister>(information, dependency, constraints, VisualFormatting());
}

inline SharedList<Statement> Statements(std::initializer_list<std::shared_ptr<Statement>> statements)
{
    auto list = MakeSharedList<Statement>();
    for (const auto& statement : statements) {
        list->append(statement);
    }
    return list;
}

// The lists start as null, meaning "none given", and MakeDevice turns each null into an empty
// list. A test names only the parts it needs.
struct TDeviceSpec
{
    QList<std::shared_ptr<CRegister>> registers;
    bool rack = false;
    uint16_t deviceIdentifier = 1;
    SharedList<CChannel> channels;
    SharedList<Statement> afterRead;
    SharedList<ProtocolParameters> protocols;
};

inline Device MakeDevice(const TDeviceSpec& spec)
{
    auto registers = MakeSharedList<CRegister>();
    registers->append(spec.registers);
    // Only the first number comes from the spec, so devices that differ in deviceIdentifier alone
    // have otherwise equal identifications.
    const DeviceIdentification identification(spec.deviceIdentifier, 1, 1, 1, 0, QString(), QString(),
                                              QString(), QString(), QString(), QString());
    return Device(
        identification, About(), QString(), QString(), DeviceRegisters(registers, {}, {}, {}, {}, QString()),
        Communication(MakeSharedList<SerialConfiguration>(),
                      spec.protocols ? spec.protocols : MakeSharedList<ProtocolParameters>(),
                      MakeSharedList<SupportedCommand>()),
        AfterReadRule(spec.afterRead ? spec.afterRead : MakeSharedList<Statement>()),
        spec.rack ? RackDimensions(1, 2) : RackDimensions(0, 0),
        LocalModulesList(spec.channels ? spec.channels : MakeSharedList<CChannel>()), RegisterBlockArrays(),
        CompatibleModules(), ModuleChannels(), RegisterFields(), MakeSharedStringList());
}

/// Makes the device current with an empty value cache and rule list.
inline void UseDevice(const Device& device)
{
    // The in-memory password store goes in before the reset and the device change, so both run
    // with it in place. Values and changed rules are cleared before the new device is set, so
    // nothing cached for the previous one carries over. There is no matching teardown: the device
    // stays current after the test, and each test that needs a known state calls this itself. The
    // result of setting the device is not checked here.
    CConfigurationController::SetPasswordStore(std::make_shared<MemoryPasswordStore>());
    CConfigurationController::ResetState();
    CRegistersLogicController::ClearValues();
    CRegistersLogicController::ClearRulesChanged();
    (void)CConfigurationController::SetCurrentDevice(device);
}

// Gives a list with a single channel that has limits and otherwise empty texts, ready for
// TDeviceSpec::channels. Both statements are moved on into Limits, in the same lower, upper order.
inline SharedList<CChannel> Channel(std::shared_ptr<Statement> lower, std::shared_ptr<Statement> upper)
{
    auto channels = MakeSharedList<CChannel>();
    channels->append(std::make_shared<CChannel>(QString(), QString(), QString(), QString(), QString(),
                                                QString(), Limits(std::move(lower), std::move(upper))));
    return channels;
}
} // namespace LogicTest
