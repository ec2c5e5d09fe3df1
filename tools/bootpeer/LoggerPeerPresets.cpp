#include "LoggerPeerPresets.h"

#include <QtCore/QDir>

#include "DescriptionDevice.h"

namespace LoggerPeerPresets {
namespace {
struct TPreset
{
    const char* name;
    uint8_t address;
    uint16_t deviceId;
    uint16_t bootloaderId;
    uint16_t commandRegister;
    bool protectedWrites;         // command writes with function 71, one register
    bool protectedMultipleWrites; // command writes with function 71 in the multiple-register layout
    const char* productCode;      // what the application reports as its product code; null: the default
};

// The serial-to-USB models answer at address 246 and report their device id as product code while
// their application runs; the I/O modules take their commands through the protected write.
constexpr TPreset kPresets[] = {
    {"logger", 1, 544, 0x0080, 1026, false, false, nullptr},
    {"usb-serial", 246, 99, 0x0150, 2000, false, true, "0099"},
    {"humvar-air", 246, 100, 0x0160, 56, false, true, "0100"},
    {"marlox-connect", 1, 768, 0x0190, 4059, true, false, nullptr},
    {"marlox-plexor", 1, 769, 0x0191, 4059, true, false, nullptr},
};
} // namespace

QStringList FamilyNames()
{
    QStringList names;
    for (const TPreset& preset : kPresets) {
        names.append(QString::fromLatin1(preset.name));
    }
    return names;
}

bool ForFamily(const QString& name, LoggerPeerSettings* settings)
{
    for (const TPreset& preset : kPresets) {
        if (name == QLatin1String(preset.name)) {
            settings->address = preset.address;
            settings->deviceId = preset.deviceId;
            settings->bootloaderId = preset.bootloaderId;
            settings->appCommandRegister = preset.commandRegister;
            settings->bootCommandRegister = preset.commandRegister;
            settings->protectedWrites = preset.protectedWrites;
            settings->protectedMultipleWrites = preset.protectedMultipleWrites;
            settings->applicationProductCode =
                preset.productCode != nullptr ? QByteArray(preset.productCode) : QByteArray();
            return true;
        }
    }
    return false;
}

bool ServeDescription(const QString& path, LoggerPeerSettings* settings, QString* error, QString* text)
{
    DescriptionDevice::InstallProgramReaders();
    Device description;
    if (!DescriptionDevice::LoadDescription(path, description, error)) {
        return false;
    }
    DescriptionDevice::TOptions options;
    options.slaveAddress = settings->address;
    options.password = DescriptionDevice::DefaultPassword();
    DescriptionDevice::TServedDevice served;
    if (!DescriptionDevice::Build(description, options, &served, error)) {
        return false;
    }
    const DeviceIdentification identity = description.GetIdentification();
    settings->applicationRegisters = served.registers;
    settings->password = served.password;
    settings->authenticationRegister = served.authenticationAddress;
    settings->firmwareVersionRegister = served.firmwareVersionAddress;
    // The program finds the description by the device identifier and firmware version it reads.
    settings->deviceId = static_cast<uint16_t>(identity.GetDeviceIdentifier());
    settings->appVersion = static_cast<uint16_t>(identity.GetFirmwareVersion());
    if (text != nullptr) {
        *text = QStringLiteral("%1 (device %2, firmware %3), %4 registers, from %5")
                    .arg(description.GetAbout().GetProductName())
                    .arg(identity.GetDeviceIdentifier())
                    .arg(identity.GetFirmwareVersion())
                    .arg(served.registerCount)
                    .arg(QDir::toNativeSeparators(path));
    }
    return true;
}
} // namespace LoggerPeerPresets
