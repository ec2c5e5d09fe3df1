// What the XML interface readers keep while they read one file: the lookup, text, list and number
// rules of the format, the messages for the user and the notes for the log. One context per file,
// made and dropped by the reader's entry; never shared between threads.
#pragma once

#include <cstdint>
#include <vector>

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <pugixml.hpp>

#include "model/RegisterIdentification.h"
#include "model/SharedList.h"

class XmlInterfaceContext
{
public:
    /// The version-2 layout reports an absent or empty named text with "Error in node: <name>";
    /// the version-1 layout reads it as empty text silently and has fewer elements.
    explicit XmlInterfaceContext(bool version2);

    /// The first child element of exactly that name. When there is none, an empty element of that
    /// name is appended to the parent and returned, so later counts of the parent include it.
    pugi::xml_node Child(pugi::xml_node parent, const char* name) const;
    /// Presence test for optional elements; appends nothing.
    static bool Has(const pugi::xml_node& parent, const char* name);

    /// The element's single text or CDATA content; empty text for an element without content.
    /// False when the element holds anything else (a child element, several content nodes).
    static bool TextOf(const pugi::xml_node& node, QString* text);
    /// Text of the named child (looked up as Child does); absent, empty or without text gives empty
    /// text, after the message in version 2.
    QString NamedText(pugi::xml_node parent, const char* name);

    /// Items of a list element: its child elements in document order. Comments and stray text are
    /// no items, so an annotated list reads as the plain one.
    static std::vector<pugi::xml_node> Items(const pugi::xml_node& list);
    /// Every item's text, in order; an item with empty text or without text fails the file.
    QStringList ValueList(pugi::xml_node parent, const char* name) const;
    SharedList<RegisterIdentification> RegisterList(pugi::xml_node parent, const char* name) const;

    /// Integer text: leading blanks skipped, optional sign, decimal or "$", "x", "0x" hexadecimal,
    /// 32 bits. Anything else, the empty text included, does not convert.
    static bool TryInt(const QString& text, int32_t* value);
    /// Boolean text: a number (0 false) or "true"/"false" in any letter case.
    static bool TryBool(const QString& text, bool* value);

    /// The named child's integer (or boolean) text; the file fails when it does not convert. The
    /// message for an absent or empty element comes first.
    int32_t RequiredInt(pugi::xml_node parent, const char* name);
    bool RequiredBool(pugi::xml_node parent, const char* name);

    /// "Error in node: <name>" for the user, in reading order.
    void Message(const QString& text) { m_messages.append(text); }
    QStringList Messages() const { return m_messages; }
    /// Something read in an unexpected but accepted way; the loader logs these.
    void Warn(const QString& text) { m_warnings.append(text); }
    QStringList Warnings() const { return m_warnings; }

    bool IsVersion2() const { return m_version2; }

    /// Device identifier of this file's Identification; variants and conversion targets without
    /// their own take it. Starts at 0 for every file.
    int32_t InterfaceDeviceIdentifier = 0;

private:
    bool m_version2 = false;
    QStringList m_messages;
    QStringList m_warnings;
};
