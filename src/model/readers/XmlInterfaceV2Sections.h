// Version-2 interface reader, the sections after the categories: monitoring screen, hardware
// variants and conversion targets, usage-record checks and view mode. Raise
// XmlReading::XmlReadError on a fault; ReadInterfaceDescriptionV2 turns that into a rejected file.
#pragma once

#include <pugixml.hpp>

#include "model/DiagInfo.h"
#include "model/InterfaceStructure.h"
#include "model/MonitoringScreen.h"
#include "model/PAInformation.h"
#include "model/SharedList.h"

class XmlInterfaceContext;

namespace XmlInterfaceParser {
/// Always read; an absent Monitoring gives the default screen with the four default chart units.
MonitoringScreen ReadMonitoring(XmlInterfaceContext& ctx, pugi::xml_node root);
/// The list element of that name ("PAS" or "ModelConversion"); an entry without its own device
/// identifier takes the one of the file's identification.
SharedList<PAInformation> ReadVariants(XmlInterfaceContext& ctx, pugi::xml_node root, const char* name);
DiagInfo ReadDiagInfo(XmlInterfaceContext& ctx, pugi::xml_node root);
/// Absent: view mode 2 with the icon visible; present, both values must convert.
ViewModeIdentification ReadViewMode(XmlInterfaceContext& ctx, pugi::xml_node root);
} // namespace XmlInterfaceParser
