// Feeds arbitrary files to the device-description loader as JSON device descriptions ("…KDD….json"),
// with the JSON reader installed as the program installs it.
#include <cstddef>
#include <cstdint>

#include "DescriptionFuzz.h"
#include "model/readers/CDeviceDescriptionController.h"
#include "model/readers/JsonDeviceDescriptionParser.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    JsonDeviceDescriptionParser::RegisterJsonDeviceReader();
    CDeviceDescriptionController::SetDefaultDevicePassword(QStringLiteral("9053"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const FuzzInputFile input(QStringLiteral("device_KDD.json"));
    DescriptionFuzz::ReadDeviceDescription(input, data, size);
    return 0;
}
