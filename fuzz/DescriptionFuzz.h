// The one step of the description targets: the input becomes the target's file and the loader reads it
// as it reads a file a user put in the folder. It may accept or refuse each one, but never crash, hang
// or let an exception out.
#pragma once

#include <cstddef>
#include <cstdint>

#include <QtCore/QString>
#include <QtCore/QStringList>

#include "FuzzInputFile.h"
#include "model/Device.h"
#include "model/InterfaceStructure.h"
#include "model/readers/CDeviceDescriptionController.h"
#include "model/readers/CInterfaceDescriptionController.h"

namespace DescriptionFuzz {
inline void ReadDeviceDescription(const FuzzInputFile& input, const uint8_t* data, size_t size)
{
    input.Write(data, size);
    Device device;
    QString error;
    QStringList warnings;
    (void)CDeviceDescriptionController::ReadDeviceDescriptionFile(input.Path(), device, &error, &warnings);
}

inline void ReadInterfaceDescription(const FuzzInputFile& input, const uint8_t* data, size_t size)
{
    input.Write(data, size);
    InterfaceStructure read;
    QString error;
    QStringList messages;
    QStringList warnings;
    (void)CInterfaceDescriptionController::ReadInterfaceDescriptionFile(input.Path(), read, &error, &messages,
                                                                        &warnings);
}
} // namespace DescriptionFuzz
