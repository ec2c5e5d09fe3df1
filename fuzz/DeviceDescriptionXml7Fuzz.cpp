// Feeds arbitrary files to the device-description loader as version-7 XML descriptions (".kdd"): it may
// accept or refuse each one, but never crash, hang or let an exception out.
#include <cstddef>
#include <cstdint>

#include "FuzzInputFile.h"
#include "model/Device.h"
#include "model/readers/CDeviceDescriptionController.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const FuzzInputFile input(QStringLiteral("description.kdd"));
    input.Write(data, size);
    Device device;
    QString error;
    QStringList warnings;
    (void)CDeviceDescriptionController::ReadDeviceDescriptionFile(input.Path(), device, &error, &warnings);
    return 0;
}
