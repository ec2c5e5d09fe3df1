// Version-7 XML device description reader: turns the root element Device of a loaded document into
// one Device. Each read keeps its state in its own context, so several files may be read at once.
#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <pugixml.hpp>

#include "model/Communication.h"
#include "model/Device.h"
#include "model/DeviceIdentification.h"
#include "model/DeviceModules.h"
#include "model/RegisterFields.h"
#include "model/Rules.h"

class V7ReadingContext;

namespace DeviceDescriptionV7Parser {
enum : int
{
    kReadOk = 0,
    kReadRejected = 1,
};

/// Reads the whole description. On kReadRejected nothing partial is returned and error says where
/// and why; warnings lists what was left out of a description that still loads.
[[nodiscard]] int ReadDeviceDescriptionV7(const pugi::xml_node& root, Device& device,
                                          QString* error = nullptr, QStringList* warnings = nullptr);

// The element readers below raise XmlReading::XmlReadError on a fault.
DeviceIdentification ReadIdentification(const pugi::xml_node& node);
About ReadAbout(const pugi::xml_node& node);
RackDimensions ReadRackDimensions(const pugi::xml_node& node);
CompatibleModules ReadCompatibleModules(const pugi::xml_node& node);
ModuleChannels ReadModuleChannels(const pugi::xml_node& node);
LocalModulesList ReadLocalModules(const V7ReadingContext& ctx, const pugi::xml_node& node);
SharedList<CChannel> ReadLocalModuleChannels(const V7ReadingContext& ctx, const pugi::xml_node& node);
RegisterFields ReadRegisterFields(const pugi::xml_node& node);
SharedStringList ReadSingleWriteList(const pugi::xml_node& node);
Communication ReadCommunication(const pugi::xml_node& node);

using ParityMapping = int32_t (*)(const QString& text);
/// "2", "par", "even" give 2; "1", "impar", "odd" give 1; all else 0. Exact letter case. Version 6
/// writes its parities alike.
int32_t ParityCode(const QString& text);
/// The Serial element: a new list with one SerialConfiguration of its four lists, in document order.
/// The older layouts read it alike, each with its own parity words.
SharedList<SerialConfiguration> ReadSerialConfiguration(const pugi::xml_node& serial, ParityMapping parity);
/// Checked and discarded: only a fault in it matters (it rejects the file).
InputFunctionException ReadInputFunctionException(const V7ReadingContext& ctx, const pugi::xml_node& node);
AfterReadRule ReadAfterReadRules(const V7ReadingContext& ctx, const pugi::xml_node& node);
} // namespace DeviceDescriptionV7Parser
