#include "model/legacy/LegacyDeviceReaders.h"

#include "model/legacy/CDeviceDescriptionV1Parser.h"
#include "model/legacy/CDeviceDescriptionV5Parser.h"
#include "model/legacy/CDeviceDescriptionV6Parser.h"
#include "model/readers/CDeviceDescriptionController.h"

namespace LegacyDeviceReaders {
// What a reader leaves out of a description that still loads comes back as warnings; the loader logs
// each with the file's name.
void RegisterLegacyDeviceReaders()
{
    CDeviceDescriptionController::SetLegacyXmlReader(1, &CDeviceDescriptionV1Parser::ReadDevice);
    CDeviceDescriptionController::SetLegacyXmlReader(5, &CDeviceDescriptionV5Parser::ReadDevice);
    CDeviceDescriptionController::SetLegacyXmlReader(6, &CDeviceDescriptionV6Parser::ReadDevice);
}
} // namespace LegacyDeviceReaders
