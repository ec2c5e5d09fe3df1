// Feeds arbitrary files to the device-description loader with the readers of the older XML layouts
// (versions 1, 5 and 6) installed, as the program installs them: each file is accepted or refused,
// never a crash, hang or escaping exception.
#include <cstddef>
#include <cstdint>

#include "DescriptionFuzz.h"
#include "model/legacy/LegacyDeviceReaders.h"
#include "model/readers/CDeviceDescriptionController.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    LegacyDeviceReaders::RegisterLegacyDeviceReaders();
    CDeviceDescriptionController::SetDefaultDevicePassword(QStringLiteral("9053"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const FuzzInputFile input(QStringLiteral("legacy.kdd"));
    DescriptionFuzz::ReadDeviceDescription(input, data, size);
    return 0;
}
