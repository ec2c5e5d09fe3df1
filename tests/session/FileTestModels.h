// Descriptions for the configuration- and favourite-file tests, built in code: a model KX100
// (identifier 4801, firmware 120, hardware 2) with a writable set point and offset, a read-only status,
// the hardware type and a password register; the same model with firmware 130; a rack model KR8
// (identifier 5000, 8 slots).
#pragma once

#include <memory>

#include "model/Device.h"
#include "model/Statement.h"

namespace FileTestModels {
// Builds a new register on each call, so models made from separate calls share no register
// objects. The default value stays empty unless one is given.
inline std::shared_ptr<CRegister> MakeRegister(const QString& identifier, bool writable,
                                               const QString& defaultValue = QString())
{
    auto reg = std::make_shared<PhysicalRegister>();
    reg->GetInformation()->SetUniqueIdentifier(identifier);
    // Cuts the three characters of the HR_ prefix: HR_SP gets the mnemonic SP, and HR_RACK_STATE
    // gets RACK_STATE. An identifier without such a prefix would lose its first three letters.
    reg->GetInformation()->SetMnemonic(identifier.mid(3));
    reg->GetInformation()->SetExpandedName(identifier);
    reg->GetInformation()->SetDefaultValue(defaultValue);
    reg->GetInformation()->SetPhysical(true);
    const auto statement = [](const char* text) { return std::make_shared<Expression>(QLatin1String(text)); };
    // Only the first constraint follows the writable argument, as the expression 1 or 0. The next
    // two are the same for every register, and the last two are empty statements.
    reg->SetConstraints(Constraints(statement(writable ? "1" : "0"), statement("1"), statement("0"),
                                    std::make_shared<Statement>(), std::make_shared<Statement>()));
    return reg;
}

inline Device MakeModel(const QString& productName, uint16_t id, uint16_t firmware, uint16_t hardware,
                        const QList<std::shared_ptr<CRegister>>& registers, RackDimensions rack = {})
{
    // The model gets a list of its own, but the entries are shared pointers: passing the same
    // registers to two models would make both see a change to one of them.
    auto list = MakeSharedList<CRegister>();
    *list = registers;
    // The identification takes hardware before firmware, the reverse of this function's
    // parameters. Both are uint16_t, so a swap would compile unnoticed.
    const DeviceIdentification identification(id, 7, hardware, firmware, 0, QString(), QString(), QString(),
                                              QString(), QString(), QString());
    const About about(productName, productName, QString(), QString(), QString(), QString(), QString(), false,
                      QString());
    // The protection register is named by text, not by pointer, so the name must match the
    // identifier that Controller gives its password register. That register's default value also
    // repeats the password text passed here.
    return Device(identification, about, QStringLiteral("9053"), QString(),
                  DeviceRegisters(list, {}, {},
                                  ProtectionRegisters(QStringLiteral("HR_PASS"), QString(), false, 4, 4), {},
                                  {}),
                  {}, {}, rack, {}, {}, {}, {}, {}, MakeSharedStringList());
}

inline Device Controller(uint16_t firmware = 120)
{
    // The default of HR_HTYP repeats the hardware number passed above it, so change the two
    // together. HR_OFFSET has no default, which gives the tests a writable register with an empty
    // one.
    return MakeModel(QStringLiteral("KX100"), 4801, firmware, 2,
                     {MakeRegister(QStringLiteral("HR_SP"), true, QStringLiteral("20")),
                      MakeRegister(QStringLiteral("HR_OFFSET"), true),
                      MakeRegister(QStringLiteral("HR_STATUS"), false, QStringLiteral("1")),
                      MakeRegister(QStringLiteral("HR_HTYP"), false, QStringLiteral("2")),
                      MakeRegister(QStringLiteral("HR_PASS"), true, QStringLiteral("9053"))});
}

inline Device Rack()
{
    // Four by two gives the rack its 8 slots; the controllers keep the default dimensions.
    return MakeModel(
        QStringLiteral("KR8"), 5000, 10, 1,
        {MakeRegister(QStringLiteral("HR_RACK"), true), MakeRegister(QStringLiteral("HR_RACK_STATE"), false)},
        RackDimensions(4, 2));
}

/// The catalogue of the tests: the controller of firmware 130 first, then 120, then the rack.
inline SharedList<Device> Catalogue()
{
    // Both controllers carry identifier 4801, so a search by identifier alone meets firmware 130
    // first. Firmware 120 is found only when the firmware is compared too.
    auto list = MakeSharedList<Device>();
    list->append(std::make_shared<Device>(Controller(130)));
    list->append(std::make_shared<Device>(Controller(120)));
    list->append(std::make_shared<Device>(Rack()));
    return list;
}
} // namespace FileTestModels
