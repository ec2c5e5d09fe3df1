// Pieces that the readers of versions 1, 5 and 6 read alike: the parity words of versions 1 and 5,
// the Modbus RTU parameters, the about texts and the identification register group. They raise
// XmlReading::XmlReadError on a fault; each reader decides where a fault is caught. Stateless.
#pragma once

#include <cstdint>
#include <functional>

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <pugixml.hpp>

#include "model/Communication.h"
#include "model/DeviceIdentification.h"
#include "model/DeviceRegisters.h"
#include "model/SharedList.h"

class LegacyReadingContext;

namespace LegacyXmlCommon {
inline constexpr char kDefaultFontName[] = "LiquidCrystalKarvo";
/// Every older layout lets the device write several registers with this function code.
inline constexpr int32_t kMultipleWriteCommand = 16;

/// Runs the read of a whole description: a fault it raises (XmlReadError or any other exception)
/// rejects the file, with the fault's message in error. The context's warnings are handed out even
/// for a rejected file. Returns the loader's kReadOk or kReadRejected.
[[nodiscard]] int ReadWhole(LegacyReadingContext& ctx, const std::function<void()>& read, QString* error,
                            QStringList* warnings);

/// Versions 1 and 5, without regard to letter case: "par", "even" give 2; "mpar", "odd" give 1; all
/// else 0 (digits included). Older description files were written for exactly these words.
int32_t ParityCodeFromWords(const QString& text);

/// ModbusRTU of SupportedProtocols: AllowsMultipleWrite, AllowsMultipleRead (booleans),
/// DefaultWriteCommand, DefaultReadCommand (integers), read in this order; all required.
ModbusRTUParameters ReadModbusRtuParameters(const pugi::xml_node& modbus);

/// The About record once SpecialVersion (already "0" when it was empty) and TagName (already " " when
/// it was empty) are taken: converts SpecialVersion and reads the seven further texts.
About BuildAbout(const pugi::xml_node& about, const QString& specialVersion, const QString& tagName);

/// The texts FirmwareVersion, HardwareVersion and DeviceIdentifier, stored as the device identifier,
/// the second (read as the firmware-version register) and the third identifier.
IdentificationRegisters ReadIdentificationRegisters(const pugi::xml_node& node);
CommunicationRegisters ReadCommunicationRegisters(const pugi::xml_node& node);

/// The named child, which must be there: an absent one is a fault naming the parent and the child.
pugi::xml_node RequiredChild(const pugi::xml_node& parent, const char* name);
/// The named child's text, which must be there and not be empty.
QString RequiredChildText(const pugi::xml_node& parent, const char* name);

/// The first child that is an element (text and other nodes passed over); an empty node when none.
pugi::xml_node FirstChildElement(const pugi::xml_node& node);

/// The child's text for naming a register in a log line; never raises.
QString PeekChildText(const pugi::xml_node& node, const char* name);
} // namespace LegacyXmlCommon
