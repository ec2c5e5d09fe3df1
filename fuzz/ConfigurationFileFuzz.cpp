// Feeds arbitrary files to the configuration-file reader (".orvc" files that users exchange) against a
// small catalogue. A refused file must leave the value cache as it was; an accepted one must name the
// model of its identity and only modules of slots the rack has, each slot once and in order.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "FileTestModels.h"
#include "FuzzInputFile.h"
#include "model/CRegisterValueCache.h"
#include "session/CConfigurationFileReader.h"

namespace {
const QString kLeftOver = QStringLiteral("HR_LEFT_OVER");
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const FuzzInputFile input(QStringLiteral("configuration.orvc"));
    static const SharedList<Device> catalogue = FileTestModels::Catalogue();
    input.Write(data, size);
    CRegistersLogicController::ClearValues();
    CRegistersLogicController::SetValue(kLeftOver, 77);

    CConfigurationFileReader::LoadedConfiguration loaded;
    QStringList log;
    const int result = CConfigurationFileReader::LoadConfiguration(input.Path(), catalogue, &loaded, &log);
    if (result != CConfigurationFileReader::kReadOk) {
        if (CRegistersLogicController::GetValue(kLeftOver) != 77) {
            std::abort();
        }
        return 0;
    }
    if (CRegistersLogicController::GetValue(kLeftOver) != CRegistersLogicController::NoValue) {
        std::abort();
    }
    if (loaded.device.GetIdentification().GetDeviceIdentifier() == 0) {
        std::abort();
    }
    int lastSlot = 0;
    for (const CConfigurationFileReader::FileModule& module : loaded.modules) {
        if (!loaded.moduleModel || module.slotNumber <= lastSlot ||
            static_cast<uint32_t>(module.slotNumber) >
                loaded.moduleModel->GetRackDimensions().GetSlotCount() ||
            module.identifier == 0) {
            std::abort();
        }
        lastSlot = module.slotNumber;
    }
    return 0;
}
