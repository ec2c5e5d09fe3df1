// Installs the readers of the older XML device descriptions (versions 1, 5 and 6) in the description
// loader. Call once at start-up, before the descriptions are loaded.
#pragma once

namespace LegacyDeviceReaders {
/// Registers the three readers with CDeviceDescriptionController::SetLegacyXmlReader. What a reader
/// leaves out of a description that still loads goes to the program's log, one line each.
void RegisterLegacyDeviceReaders();
} // namespace LegacyDeviceReaders
