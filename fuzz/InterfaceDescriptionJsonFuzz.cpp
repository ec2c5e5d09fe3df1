// Feeds arbitrary files to the interface-description loader as JSON interface descriptions
// ("…KID….json").
#include <cstddef>
#include <cstdint>

#include "FuzzInputFile.h"
#include "model/InterfaceStructure.h"
#include "model/readers/CInterfaceDescriptionController.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const FuzzInputFile input(QStringLiteral("interface_KID.json"));
    input.Write(data, size);
    InterfaceStructure read;
    QString error;
    QStringList messages;
    QStringList warnings;
    (void)CInterfaceDescriptionController::ReadInterfaceDescriptionFile(input.Path(), read, &error, &messages,
                                                                        &warnings);
    return 0;
}
