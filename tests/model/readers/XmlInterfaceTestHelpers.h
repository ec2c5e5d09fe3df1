// Helpers of the XML interface reader tests: reading an authored document with either layout and
// flattening register lists for comparison.
#pragma once

#include <QtCore/QStringList>

#include <pugixml.hpp>

#include "model/InterfaceStructure.h"
#include "model/readers/XmlInterfaceParser.h"
#include "model/readers/XmlReading.h"
#include "support/TestSupport.h"

namespace InterfaceTest {
struct TRead
{
    // Stays -1 when the bytes do not load as XML, because then neither layout reader runs and
    // notes.error holds the reason.
    int code = -1;
    InterfaceStructure structure;
    XmlInterfaceParser::ReadNotes notes;
};

// The parsed document ends with this call, so tests see only what the reader put into the
// structure and the notes.
inline TRead ReadBytes(const QByteArray& xml, int version)
{
    TRead read;
    pugi::xml_document document;
    QString reason;
    if (!XmlReading::LoadDocumentFromBytes(document, xml, &reason)) {
        read.notes.error = reason;
        return read;
    }
    // Any version other than 1 is read with the version 2 layout.
    read.code = version == 1 ? XmlInterfaceParser::ReadInterfaceDescriptionV1(document.document_element(),
                                                                              read.structure, &read.notes)
                             : XmlInterfaceParser::ReadInterfaceDescriptionV2(document.document_element(),
                                                                              read.structure, &read.notes);
    return read;
}

inline TRead ReadFixture(const QString& name, int version)
{
    return ReadBytes(TestSupport::ReadFixture(QStringLiteral("interface/") + name), version);
}

/// A complete identification, so that a document built around it reports nothing by itself.
inline QString Identification(int deviceIdentifier = 1500)
{
    return QStringLiteral(
               "<Identification><Version>3</Version><DeviceIdentification>"
               "<DeviceIdentifier>%1</DeviceIdentifier><DeviceFirmwareVersion>12</DeviceFirmwareVersion>"
               "<DeviceHardwareVersion>2</DeviceHardwareVersion><DeviceVersion>1</DeviceVersion>"
               "</DeviceIdentification></Identification>")
        .arg(deviceIdentifier);
}

/// The body between a complete identification and the end of the root element.
inline TRead Read(const QString& body, int version = 2)
{
    // The version is filled in first; identification and body then go in together in one pass, so
    // a percent sign in the body is not taken for a placeholder.
    return ReadBytes(QStringLiteral("<Interface version=\"%1\">%2%3</Interface>")
                         .arg(version)
                         .arg(Identification(), body)
                         .toUtf8(),
                     version);
}

// Keeps the list order, so a comparison also checks the order of the registers.
inline QStringList Ids(const SharedList<RegisterIdentification>& list)
{
    QStringList ids;
    for (const auto& entry : *list) {
        ids.append(entry->GetUniqueIdentifier());
    }
    return ids;
}

// Builds the expected messages in order: Missing({"TimeFormat"}) gives the single text "Error in
// node: TimeFormat".
inline QStringList Missing(std::initializer_list<const char*> names)
{
    QStringList messages;
    for (const char* name : names) {
        messages.append(QStringLiteral("Error in node: ") + QLatin1String(name));
    }
    return messages;
}
} // namespace InterfaceTest
