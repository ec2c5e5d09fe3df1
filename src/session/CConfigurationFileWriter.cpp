#include "session/CConfigurationFileWriter.h"

#include <QtCore/QDir>

#include "logic/CConstraintChecks.h"
#include "model/CRegisterValueCache.h"
#include "model/Device.h"
#include "services/CConfigurationController.h"
#include "services/CLogController.h"
#include "services/CTranslationController.h"
#include "services/IniFile.h"

namespace CConfigurationFileWriter {
namespace {
constexpr int kTextSaving = 210;
constexpr int kTextWritingValues = 211;
constexpr int kTextSavedTo = 213;
constexpr int64_t kLowestWritten = -65536;
constexpr int64_t kHighestWritten = 65535;
const QString kDevice = QStringLiteral("DEVICE");
const QString kModuleMark = QStringLiteral("_EXT_MOD_");
} // namespace

int32_t RangeValue(int64_t value)
{
    if (value < kLowestWritten || value > kHighestWritten) {
        return 0;
    }
    return static_cast<int32_t>(value);
}

int32_t HardwareTypeNumber(bool hasRack)
{
    const auto value = [](const char* name) {
        return static_cast<uint32_t>(CRegistersLogicController::GetValue(QLatin1String(name)));
    };
    if (hasRack) {
        return static_cast<int32_t>((value("HR_HW_SET_HI") << 16) | value("HR_HW_SET_LO"));
    }
    return static_cast<int32_t>(value("HR_HTYP"));
}

QString SectionFor(const QString& uniqueIdentifier, bool hasRack)
{
    if (hasRack && uniqueIdentifier.contains(kModuleMark)) {
        return QStringLiteral("SM") + uniqueIdentifier.right(1);
    }
    return CRegistersLogicController::IsWritable(uniqueIdentifier) ? QStringLiteral("REGISTERS_WRITABLE")
                                                                   : QStringLiteral("REGISTERS_NOT_WRITABLE");
}

QString AutomaticPath(const Device& device)
{
    return QDir(CConfigurationController::GetDirectory())
        .filePath(device.GetAbout().GetProductName() + QStringLiteral(".orvc"));
}

int WriteConfigurationFile(const QString& path, const Device& device,
                           const SharedList<RegisterIdentification>& registers,
                           const QString& hardwareVariantText, const QString& versionText, QString* error)
{
    const bool hasRack = device.HasRack();
    const int32_t hardwareType = HardwareTypeNumber(hasRack);
    IniFile file(path);
    CLogController::LogSeparator();
    CLogController::Log(CTranslationController::GetText(kTextSaving));
    CLogController::Log(CTranslationController::GetText(kTextWritingValues));

    file.EraseSection(QStringLiteral("INFO"));
    file.WriteString(QStringLiteral("INFO"), QStringLiteral("APPLICATION"),
                     QStringLiteral("Orvalis Windows"));
    file.WriteString(QStringLiteral("INFO"), QStringLiteral("VERSION"), versionText);

    const DeviceIdentification identification = device.GetIdentification();
    file.EraseSection(kDevice);
    file.WriteInteger(kDevice, QStringLiteral("ID"), identification.GetDeviceIdentifier());
    file.WriteInteger(kDevice, QStringLiteral("FIRMWARE"), identification.GetFirmwareVersion());
    file.WriteInteger(kDevice, QStringLiteral("HARDWARE"), identification.GetHardwareVersion());
    file.WriteInteger(kDevice, QStringLiteral("VERSION"), identification.GetVersion());
    if (!hardwareVariantText.isEmpty()) {
        file.WriteString(kDevice, QStringLiteral("PA"), hardwareVariantText);
    }

    for (const char* section : {"REGISTERS", "REGISTERS_WRITABLE", "REGISTERS_NOT_WRITABLE"}) {
        file.EraseSection(QLatin1String(section));
    }
    for (int slot = 1; slot <= 8; ++slot) {
        file.EraseSection(QStringLiteral("SM%1").arg(slot));
    }

    const QString password = device.GetDeviceRegisters().GetProtectionRegisters().GetAutentication();
    if (registers) {
        for (const std::shared_ptr<RegisterIdentification>& entry : *registers) {
            const QString identifier = entry->GetUniqueIdentifier();
            if (identifier == password) {
                continue;
            }
            const int32_t value = RangeValue(CRegistersLogicController::GetValue(identifier));
            if (identifier == QStringLiteral("HR_HTYP")) {
                file.WriteInteger(kDevice, QStringLiteral("HARDWARE TYPE"), hardwareType);
            }
            file.WriteInteger(SectionFor(identifier, hasRack), identifier, value);
        }
    }
    if (!file.UpdateFile()) {
        const QString message = QStringLiteral("Unable to write to %1").arg(path);
        CLogController::Log(message + QStringLiteral(": ") + file.ErrorString());
        if (error != nullptr) {
            *error = message;
        }
        return kWriteFailed;
    }
    CLogController::Log(CTranslationController::GetText(kTextSavedTo) + path);
    return kWriteOk;
}
} // namespace CConfigurationFileWriter
