// Feeds arbitrary files to the interface-description loader as JSON interface descriptions
// ("…KID….json").
#include <cstddef>
#include <cstdint>

#include "DescriptionFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const FuzzInputFile input(QStringLiteral("interface_KID.json"));
    DescriptionFuzz::ReadInterfaceDescription(input, data, size);
    return 0;
}
