// A description's DOM may hold an element's first text in a node of its own or in the element itself
// (XmlReading::LeafText). Readers must build the same from both. These helpers make, from one authored
// description, the variants where the two forms differ most (a text before a container's first
// element, a leaf text followed by an element or a CDATA, an empty text written as "&#0;") and read
// each in both forms into comparable lines.
#pragma once

#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <QtCore/QFile>
#include <QtCore/QStringList>

#include <gtest/gtest.h>

#include "model/Device.h"
#include "model/readers/ModelDump.h"
#include "model/readers/XmlReading.h"

namespace LeafTextVariants {
using TReadDevice = std::function<int(const pugi::xml_node&, Device&, QString*, QStringList*)>;

/// Result code, message, warnings and the dumped model of reading xml in the given form.
inline QStringList ReadLines(const TReadDevice& read, const QByteArray& xml, XmlReading::LeafText form)
{
    pugi::xml_document document;
    QString reason;
    if (!XmlReading::LoadDocumentFromBytes(document, xml, &reason, form)) {
        return {QStringLiteral("not loaded: ") + reason};
    }
    Device device;
    QString error;
    QStringList warnings;
    const int code = read(document.document_element(), device, &error, &warnings);
    ModelDump::TDumper dumper;
    dumper.Line(0, QStringLiteral("result %1 error '%2'").arg(code).arg(error));
    for (const QString& warning : warnings) {
        dumper.Line(1, QStringLiteral("warning ") + warning);
    }
    if (code == 0) {
        dumper.DeviceOf(QStringLiteral("variant"), device);
    }
    return dumper.Lines;
}

struct TVariant
{
    std::string what;
    QByteArray xml;
};

namespace Detail {
// Stands for "&#0;" until the document is written out: a text cannot hold the NUL it reads as.
constexpr const char* kNulMark = "\x01NUL\x01";

inline void Elements(pugi::xml_node node, std::vector<pugi::xml_node>* out)
{
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
        if (child.type() == pugi::node_element) {
            out->push_back(child);
            Elements(child, out);
        }
    }
}

inline bool IsLeafWithText(const pugi::xml_node& element)
{
    const pugi::xml_node first = element.first_child();
    return first && first.type() == pugi::node_pcdata && !first.next_sibling();
}

inline QByteArray Written(const pugi::xml_document& document)
{
    std::ostringstream out;
    document.save(out, "", pugi::format_raw | pugi::format_no_declaration);
    std::string text = out.str();
    for (size_t at = text.find(kNulMark); at != std::string::npos; at = text.find(kNulMark, at)) {
        text.replace(at, std::strlen(kNulMark), "&#0;");
    }
    return QByteArray::fromStdString(text);
}
} // namespace Detail

/// For every element of the file: a text before its first child (containers and leaves alike); for
/// every leaf with a text, that text followed by an element, followed by a CDATA, and replaced by an
/// empty text written "&#0;".
inline std::vector<TVariant> VariantsOf(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    const QByteArray bytes = file.readAll();
    pugi::xml_document original;
    EXPECT_TRUE(original.load_buffer(bytes.constData(), static_cast<size_t>(bytes.size())));
    std::vector<pugi::xml_node> elements;
    Detail::Elements(original, &elements);
    std::vector<TVariant> variants;
    for (size_t i = 0; i < elements.size(); ++i) {
        const bool leaf = Detail::IsLeafWithText(elements[i]);
        const std::string place = std::to_string(i) + " " + elements[i].name();
        for (int kind = 0; kind < (leaf ? 4 : 1); ++kind) {
            pugi::xml_document document;
            document.reset(original);
            std::vector<pugi::xml_node> copies;
            Detail::Elements(document, &copies);
            pugi::xml_node element = copies[i];
            std::string what;
            switch (kind) {
            case 0:
                element.prepend_child(pugi::node_pcdata).set_value("7");
                what = "text first in ";
                break;
            case 1:
                element.append_child("Z").append_child(pugi::node_pcdata).set_value("8");
                what = "element after the text of ";
                break;
            case 2:
                element.append_child(pugi::node_cdata).set_value("9");
                what = "CDATA after the text of ";
                break;
            default:
                element.first_child().set_value(Detail::kNulMark);
                what = "empty text in ";
                break;
            }
            variants.push_back({what + place, Detail::Written(document)});
        }
    }
    return variants;
}

/// Every variant of the file reads alike in both forms; the original too.
inline void ExpectBothFormsReadAlike(const TReadDevice& read, const QString& path)
{
    std::vector<TVariant> variants = VariantsOf(path);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    variants.push_back({"as written", file.readAll()});
    int differing = 0;
    for (const TVariant& variant : variants) {
        const QStringList nodes = ReadLines(read, variant.xml, XmlReading::LeafText::AsChildNode);
        const QStringList inElement = ReadLines(read, variant.xml, XmlReading::LeafText::InElement);
        if (nodes != inElement && ++differing <= 5) {
            qsizetype line = 0;
            while (line < nodes.size() && line < inElement.size() && nodes[line] == inElement[line]) {
                ++line;
            }
            ADD_FAILURE() << path.toStdString() << ", " << variant.what << ", line " << line
                          << ":\n  text nodes: " << nodes.value(line).toStdString()
                          << "\n  in element: " << inElement.value(line).toStdString();
        }
    }
    EXPECT_EQ(differing, 0) << variants.size() << " variants of " << path.toStdString();
}
} // namespace LeafTextVariants
