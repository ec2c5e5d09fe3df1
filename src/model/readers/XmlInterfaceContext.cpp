/*
 * Looks up elements of a pugixml tree by name and converts their text for the interface readers.
 * NamedText is the usual path: Child finds or appends the element, TextOf extracts its content,
 * and TryInt or TryBool converts it. The lists run through Items and ValueList instead. Soft
 * problems add to the context's messages in reading order, while XmlReading::Fail gives up the
 * whole file.
 */
#include "model/readers/XmlInterfaceContext.h"

#include "model/readers/XmlReading.h"

namespace {
const QString kMissingNodeMessage = QStringLiteral("Error in node: ");

bool IsTextNode(const pugi::xml_node& node)
{
    return node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata;
}
} // namespace

XmlInterfaceContext::XmlInterfaceContext(bool version2)
    : m_version2(version2)
{
}

// The handle is a copy, but the append changes the document itself. A second lookup of a missing
// name therefore finds the first one's empty element, and Has turns true from then on, so test
// with Has before calling this.
pugi::xml_node XmlInterfaceContext::Child(pugi::xml_node parent, const char* name) const
{
    pugi::xml_node found = parent.child(name);
    if (found) {
        return found;
    }
    found = parent.append_child(name);
    if (!found) {
        // Only a node that cannot hold elements (text, comment) refuses a child.
        XmlReading::Fail(parent,
                         QStringLiteral("is not an element and has no child %1").arg(QLatin1String(name)));
    }
    return found;
}

bool XmlInterfaceContext::Has(const pugi::xml_node& parent, const char* name)
{
    return static_cast<bool>(parent.child(name));
}

bool XmlInterfaceContext::TextOf(const pugi::xml_node& node, QString* text)
{
    const pugi::xml_node first = node.first_child();
    if (!first) {
        text->clear();
        return true;
    }
    // A second content node of whatever kind, even a comment kept beside the text, makes the
    // content ambiguous; *text is then left as it was.
    if (!IsTextNode(first) || first.next_sibling()) {
        return false;
    }
    *text = QString::fromUtf8(first.value());
    return true;
}

QString XmlInterfaceContext::NamedText(pugi::xml_node parent, const char* name)
{
    QString text;
    // Absent, empty and non-text elements all end here, so callers cannot tell them apart by the
    // result.
    if (!TextOf(Child(parent, name), &text) || text.isEmpty()) {
        if (m_version2) {
            Message(kMissingNodeMessage + QLatin1String(name));
        }
        return {};
    }
    return text;
}

std::vector<pugi::xml_node> XmlInterfaceContext::Items(const pugi::xml_node& list)
{
    std::vector<pugi::xml_node> items;
    for (const pugi::xml_node item : list.children()) {
        if (item.type() == pugi::node_element) {
            items.push_back(item);
        }
    }
    return items;
}

QStringList XmlInterfaceContext::ValueList(pugi::xml_node parent, const char* name) const
{
    QStringList values;
    for (const pugi::xml_node& item : Items(Child(parent, name))) {
        QString text;
        // One bad item gives up the file instead of being skipped, whereas a missing list is just
        // an empty one.
        if (!TextOf(item, &text) || text.isEmpty()) {
            XmlReading::Fail(item, QStringLiteral("is a list item without a value"));
        }
        values.append(text);
    }
    return values;
}

SharedList<RegisterIdentification> XmlInterfaceContext::RegisterList(pugi::xml_node parent,
                                                                     const char* name) const
{
    auto registers = MakeSharedList<RegisterIdentification>();
    for (const QString& id : ValueList(parent, name)) {
        registers->append(std::make_shared<RegisterIdentification>(id));
    }
    return registers;
}

bool XmlInterfaceContext::TryInt(const QString& text, int32_t* value)
{
    qsizetype start = 0;
    // Only the blank character is skipped, not tabs: "  42" gives start 2 and converts "42".
    while (start < text.size() && text.at(start) == QLatin1Char(' ')) {
        ++start;
    }
    return XmlReading::TryStrictInt(text.mid(start), value);
}

bool XmlInterfaceContext::TryBool(const QString& text, bool* value)
{
    return XmlReading::TryBoolText(text, value);
}

int32_t XmlInterfaceContext::RequiredInt(pugi::xml_node parent, const char* name)
{
    const QString text = NamedText(parent, name);
    int32_t value = 0;
    if (!TryInt(text, &value)) {
        // The child exists here even if the file lacked it, because NamedText has appended it, so
        // the fault has a node to point at.
        XmlReading::Fail(parent.child(name), QStringLiteral("'%1' is not an integer").arg(text));
    }
    return value;
}

bool XmlInterfaceContext::RequiredBool(pugi::xml_node parent, const char* name)
{
    const QString text = NamedText(parent, name);
    bool value = false;
    if (!TryBool(text, &value)) {
        XmlReading::Fail(parent.child(name), QStringLiteral("'%1' is not a boolean").arg(text));
    }
    return value;
}
