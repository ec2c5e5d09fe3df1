// Helpers of the legacy reader tests: reading authored descriptions of versions 1, 5 and 6, finding
// registers in the result, and a printed digest of a description for comparing readers.
#pragma once

#include <memory>
#include <typeinfo>
#include <vector>

#include <QtCore/QStringList>

#include <gtest/gtest.h>

#include "model/Device.h"
#include "model/readers/CDeviceDescriptionController.h"
#include "model/readers/ReaderTestHelpers.h"
#include "model/readers/XmlReading.h"
#include "support/TestSupport.h"

namespace LegacyTest {
using TReadDevice = int (*)(const pugi::xml_node&, Device&, QString*, QStringList*);

// Result of one reading, kept by value so that a test can go on inspecting it after the XML
// document is gone. The code starts at -1, which is what a test sees when the XML could not be
// parsed and the reader was not called.
struct TReadResult
{
    int code = -1;
    Device device;
    QString error;
    QStringList warnings;
};

// Parses the bytes and hands the root element to the given reader. The document is local and is
// destroyed on return, so a reader has to copy what it needs into the Device: a pugi node kept
// there would dangle.
inline TReadResult ReadBytes(TReadDevice read, const QByteArray& xml)
{
    TReadResult result;
    pugi::xml_document document;
    // As the loader reads device descriptions.
    if (!XmlReading::LoadDocumentFromBytes(document, xml, &result.error, XmlReading::LeafText::InElement)) {
        // Text that is not well-formed XML ends here with code still -1, so a check for kReadOk
        // points at the text of the test and not at the reader.
        return result;
    }
    result.code = read(document.document_element(), result.device, &result.error, &result.warnings);
    return result;
}

// The name is relative to the legacy/ directory of the fixtures. The bytes take the same way as
// XML built inside a test, so both kinds of test see the same parsing options.
inline TReadResult ReadFixture(TReadDevice read, const QString& name)
{
    return ReadBytes(read, TestSupport::ReadFixture(QStringLiteral("legacy/") + name));
}

/// Reads one authored description of legacy/ with the given reader before each test.
class TFixtureFileTest : public ::testing::Test
{
protected:
    // Stores what to read and reads nothing yet. Reading waits for SetUp, where a failed ASSERT
    // can still stop the test.
    TFixtureFileTest(TReadDevice read, const char* fixture)
        : m_read(read)
        , m_fixture(QString::fromLatin1(fixture))
    {
    }

    // GoogleTest makes a new fixture object for each test, so the file is parsed again each time
    // and no test sees changes made by another. A failed ASSERT here also keeps the test body from
    // running on a half-filled device.
    void SetUp() override
    {
        m_result = ReadFixture(m_read, m_fixture);
        ASSERT_EQ(m_result.code, CDeviceDescriptionController::kReadOk) << m_result.error.toStdString();
    }

    /// The first register of that name; null (and a failure) when there is none.
    std::shared_ptr<CRegister> Register(const char* id) const
    {
        auto reg = ReaderTest::FindRegister(m_result.device, QString::fromLatin1(id));
        // EXPECT records the failure and lets the function return the null pointer; ASSERT cannot
        // be used in a function that returns a value.
        EXPECT_TRUE(reg) << id;
        return reg;
    }

    // Protected, so that tests can also look at the warnings and walk the whole register list.
    TReadResult m_result;

private:
    TReadDevice m_read;
    QString m_fixture;
};

/// A valid version-5 or -6 description around the given register lists and further parts.
inline QByteArray Wrap56(int version, const QString& physical, const QString& virtuals = {},
                         const QString& groups = {}, const QString& communication = {})
{
    // A given groups text replaces the default protection block as a whole; the two are not
    // merged.
    const QString protection = groups.isEmpty() ? QStringLiteral("<ProtectionRegisters><Autentication>HR_PASS"
                                                                 "</Autentication><Personalization>HR_PERS"
                                                                 "</Personalization></ProtectionRegisters>")
                                                : groups;
    const QString protocols =
        communication.isEmpty()
            ? QStringLiteral("<SupportedProtocols><ModbusRTU><AllowsMultipleWrite>1"
                             "</AllowsMultipleWrite><AllowsMultipleRead>1</AllowsMultipleRead>"
                             "<DefaultWriteCommand>6</DefaultWriteCommand><DefaultReadCommand>3"
                             "</DefaultReadCommand></ModbusRTU></SupportedProtocols>")
            : communication;
    // The five texts go in with a single arg call, which replaces all markers in one pass. With
    // chained calls a marker inside an inserted text could be taken for one of the outer ones.
    // When virtuals is empty, the VirtualRegisters element is absent, not merely empty.
    return QStringLiteral("<Device version=\"%1\"><Identification><FirmwareVersion>12</FirmwareVersion>"
                          "<Version>1</Version><DeviceIdentifier>10</DeviceIdentifier></Identification>"
                          "<Protection><DefaultPassword>1234</DefaultPassword></Protection>"
                          "<Registers><PhysicalRegisters>%2</PhysicalRegisters>%3"
                          "<ConfigurationRegisters>%4</ConfigurationRegisters></Registers>"
                          "<Communication>%5</Communication></Device>")
        .arg(QString::number(version), physical,
             virtuals.isEmpty() ? QString()
                                : QStringLiteral("<VirtualRegisters>%1</VirtualRegisters>").arg(virtuals),
             protection, protocols)
        .toUtf8();
}

/// One physical register of versions 5 and 6: its information children and its further parts.
inline QString Physical56(const QString& id,
                          const QString& information = QStringLiteral("<Address>1</Address>"),
                          const QString& parts = {})
{
    // The identifier comes first in PhysicalInformation and the information children follow it;
    // parts become siblings of PhysicalInformation. Passing an empty information text gives a
    // register without an Address.
    return QStringLiteral("<R><PhysicalInformation><UniqueIdentifier>%1</UniqueIdentifier>%2</"
                          "PhysicalInformation>%3</R>")
        .arg(id, information, parts);
}

/// A valid version-1 description around the given RegistersDescriptions children.
inline QByteArray Wrap1(const QString& registers, const QString& communication = {})
{
    // A given communication text stands in for the whole Communication element here, including its
    // tag, whereas Wrap56 supplies that tag itself.
    const QString comm =
        communication.isEmpty()
            ? QStringLiteral(
                  "<Communication version=\"1\"><SupportedConfiguration version=\"1\"/>"
                  "<SupportedProtocols version=\"1\"><ModbusRTU><AllowsMultipleWrite>1</AllowsMultipleWrite>"
                  "<AllowsMultipleRead>1</AllowsMultipleRead><DefaultWriteCommand>6</DefaultWriteCommand>"
                  "<DefaultReadCommand>3</DefaultReadCommand></ModbusRTU></SupportedProtocols>"
                  "<SupportedCommands version=\"1\"/></Communication>")
            : communication;
    return QStringLiteral(
               "<Device version=\"1\"><Identification version=\"1\"><FirmwareVersion>12</FirmwareVersion>"
               "<HardwareVersion>12</HardwareVersion><Version>1</Version><DeviceIdentifier>10"
               "</DeviceIdentifier></Identification><About version=\"1\"/>"
               "<Registers version=\"1\"><RegistersDescriptions>%1</RegistersDescriptions></Registers>%2"
               "</Device>")
        .arg(registers, comm)
        .toUtf8();
}

/// One version-1 register: element version, Information (version 2 unless given) and further parts.
inline QString Register1(const QString& id, const QString& parts = {}, const QString& registerVersion = "1",
                         const QString& information = {})
{
    // The id is used just for the default Information. A caller that passes its own must write the
    // UniqueIdentifier into it, or the register has none.
    const QString info =
        information.isEmpty()
            ? QStringLiteral("<Information version=\"2\"><UniqueIdentifier>%1</UniqueIdentifier>"
                             "<Address>1</Address></Information>")
                  .arg(id)
            : information;
    // Adds a minimal Constraints element unless parts brings one, so the register does not end up
    // with two. The search is plain text and finds the tag at any depth of parts.
    const QString constraints =
        parts.contains(QLatin1String("<Constraints"))
            ? QString()
            : QStringLiteral("<Constraints version=\"1\"><Access version=\"1\"/></Constraints>");
    return QStringLiteral("<R version=\"%1\">%2%3%4</R>").arg(registerVersion, info, constraints, parts);
}

using ReaderTest::FindRegister;
using ReaderTest::Printed;
using ReaderTest::RegisterIds;

// Compares the dynamic type, so an object of a derived class does not pass for its base, as it
// would with dynamic_pointer_cast. Null is tested first and gives false.
template <class T, class U> bool IsExactly(const std::shared_ptr<U>& object)
{
    return object && typeid(*object) == typeid(T);
}

// Copies the numbers out of their shared pointers, so that a comparison looks at values and not at
// addresses. Neither the list nor an element may be null.
inline std::vector<int> Ints(const SharedList<int32_t>& list)
{
    std::vector<int> values;
    for (const auto& value : *list) {
        values.push_back(*value);
    }
    return values;
}

/// Everything of a description that the rest of the program reads, one fact a line.
QStringList Digest(const Device& device);
} // namespace LegacyTest
