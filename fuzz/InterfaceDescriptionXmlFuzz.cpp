// Feeds arbitrary files to the interface-description loader as XML interface descriptions (".kid",
// both layouts, chosen by the file's version as the loader chooses).
#include <cstddef>
#include <cstdint>

#include "DescriptionFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const FuzzInputFile input(QStringLiteral("interface.kid"));
    DescriptionFuzz::ReadInterfaceDescription(input, data, size);
    return 0;
}
