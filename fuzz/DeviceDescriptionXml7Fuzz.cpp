// Feeds arbitrary files to the device-description loader as version-7 XML descriptions (".kdd"): it may
// accept or refuse each one, but never crash, hang or let an exception out.
#include <cstddef>
#include <cstdint>

#include "DescriptionFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const FuzzInputFile input(QStringLiteral("description.kdd"));
    DescriptionFuzz::ReadDeviceDescription(input, data, size);
    return 0;
}
