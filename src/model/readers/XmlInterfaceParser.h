// Readers of XML interface descriptions: the version-1 layout (identification, categories, order)
// and the version-2 layout (adds custom pages, monitoring, variants, conversion targets, programs,
// diagnostics and the view mode). Each call reads one root element and keeps nothing afterwards;
// the root's document gets the empty elements the lookups append.
#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <pugixml.hpp>

#include "model/InterfaceStructure.h"
#include "model/SharedList.h"

class XmlInterfaceContext;

namespace XmlInterfaceParser {
enum : int
{
    kReadOk = 0,
    kReadRejected = 1,
};

/// What one reading produced besides the structure.
struct ReadNotes
{
    /// Why the file was rejected (its place in the file and the fault).
    QString error;
    /// "Error in node: <name>" per absent or empty named text, in reading order (version 2 only).
    QStringList messages;
    /// What was accepted but read in a way the author may not have meant; for the log.
    QStringList warnings;
};

/// Read the root element Interface; out is set only on kReadOk.
[[nodiscard]] int ReadInterfaceDescriptionV1(pugi::xml_node root, InterfaceStructure& out,
                                             ReadNotes* notes = nullptr);
[[nodiscard]] int ReadInterfaceDescriptionV2(pugi::xml_node root, InterfaceStructure& out,
                                             ReadNotes* notes = nullptr);

/// Parts shared by both layouts; raise XmlReading::XmlReadError on a fault.
InterfaceIdentification ReadIdentification(XmlInterfaceContext& ctx, pugi::xml_node root);
SharedList<Category> ReadCategories(XmlInterfaceContext& ctx, pugi::xml_node root);
SharedList<CategoryOrder> ReadOrder(XmlInterfaceContext& ctx, pugi::xml_node root);
CustomProperties ReadCustomProperties(XmlInterfaceContext& ctx, pugi::xml_node node);
} // namespace XmlInterfaceParser
