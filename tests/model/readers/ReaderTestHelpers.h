// Helpers of the reader tests: reading authored descriptions and finding registers in the result (the
// JSON and legacy reader tests share the lookups).
#pragma once

#include <memory>
#include <mutex>
#include <typeinfo>

#include <QtCore/QStringList>

#include <gtest/gtest.h>

#include "model/Device.h"
#include "model/readers/CDeviceDescriptionController.h"
#include "model/readers/DeviceDescriptionV7Parser.h"
#include "model/readers/XmlReading.h"
#include "support/TestSupport.h"

namespace ReaderTest {
inline int ReadKdd(const QString& fixture, Device& device, QString* error = nullptr,
                   QStringList* warnings = nullptr)
{
    return CDeviceDescriptionController::ReadDeviceDescriptionFile(
        TestSupport::FixturePath("xml7/" + fixture), device, error, warnings);
}

/// A minimal valid description around the given registers and further device-level elements.
inline QByteArray Wrap(const QString& registers, const QString& extra = {},
                       const QString& identification = QStringLiteral(
                           "<DeviceIdentifier>10</DeviceIdentifier><Version>1</Version>"
                           "<FirmwareVersion>12</FirmwareVersion>"))
{
    return QStringLiteral(
               "<Device version=\"7\"><Identification>%1</Identification>"
               "<About><ProductName>M10</ProductName></About>"
               "<Protection><DefaultPassword>1234</DefaultPassword></Protection>"
               "<Registers>%2</Registers>%3"
               "<Communication><SupportedProtocols><ModbusRTU><DefaultReadCommand>3</DefaultReadCommand>"
               "<DefaultWriteCommand>6</DefaultWriteCommand><AllowsMultipleRead>1</AllowsMultipleRead>"
               "<AllowsMultipleWrite>1</AllowsMultipleWrite></ModbusRTU></SupportedProtocols></Communication>"
               "</Device>")
        .arg(identification, registers, extra)
        .toUtf8();
}

inline QString Physical(const QString& id, const QString& information = {}, const QString& parts = {})
{
    return QStringLiteral("<R><PhysicalInformation><UniqueIdentifier>%1</UniqueIdentifier>%2</"
                          "PhysicalInformation>%3</R>")
        .arg(id, information, parts);
}

inline int ReadXml(const QByteArray& xml, Device& device, QString* error = nullptr,
                   QStringList* warnings = nullptr)
{
    pugi::xml_document document;
    QString reason;
    // As the loader reads device descriptions.
    if (!XmlReading::LoadDocumentFromBytes(document, xml, &reason, XmlReading::LeafText::InElement)) {
        if (error != nullptr) {
            *error = reason;
        }
        return -1;
    }
    return DeviceDescriptionV7Parser::ReadDeviceDescriptionV7(document.document_element(), device, error,
                                                              warnings);
}

inline std::shared_ptr<CRegister> FindRegister(const Device& device, const QString& id)
{
    const SharedList<CRegister> registers = device.GetDeviceRegisters().GetRegisters();
    for (const auto& reg : *registers) {
        if (reg->GetInformation()->GetUniqueIdentifier() == id) {
            return reg;
        }
    }
    return nullptr;
}

inline QStringList RegisterIds(const Device& device)
{
    QStringList ids;
    const SharedList<CRegister> registers = device.GetDeviceRegisters().GetRegisters();
    for (const auto& reg : *registers) {
        ids.append(reg->GetInformation()->GetUniqueIdentifier());
    }
    return ids;
}

inline QString Printed(const std::shared_ptr<Statement>& statement)
{
    return statement ? statement->ToString() : QStringLiteral("<null>");
}

/// A Writable statement of the given number of levels in the XML of every version: If conditionals
/// nested in each other's Then, the condition of level n reading HR_A=n, the innermost Then holding an
/// expression. attributes goes on each element (version 1 wants version="1" on all of them).
inline QString NestedStatementXml(int levels, const QString& attributes = {})
{
    QString text;
    text.reserve(levels * (120 + 8 * attributes.size()));
    for (int level = 1; level < levels; ++level) {
        text +=
            QStringLiteral("<Conditional%1><If%1><Condition%1><Expression%1>HR_A=%2</Expression></Condition>"
                           "<Then%1>")
                .arg(attributes)
                .arg(level);
    }
    text += QStringLiteral("<Expression%1>1</Expression>").arg(attributes);
    for (int level = 1; level < levels; ++level) {
        text += QStringLiteral("</Then><Else%1><Expression%1>0</Expression></Else></If></Conditional>")
                    .arg(attributes);
    }
    return text;
}

/// Whether register HR_A of the device holds a nested statement of that many levels (NestedStatementXml
/// or its JSON likeness) as its Writable, whole down to the innermost condition.
inline ::testing::AssertionResult HoldsNestedWritable(const Device& device, int levels)
{
    const auto reg = FindRegister(device, QStringLiteral("HR_A"));
    if (!reg) {
        return ::testing::AssertionFailure() << "no register HR_A";
    }
    const QString printed = Printed(reg->GetConstraints().GetAccess().GetWritable());
    if (!printed.contains(QStringLiteral("HR_A=%1").arg(levels - 1))) {
        return ::testing::AssertionFailure() << "Writable is " << printed.toStdString();
    }
    return ::testing::AssertionSuccess();
}

inline bool IsBare(const std::shared_ptr<Statement>& statement)
{
    return statement && TestSupport::DynamicType(statement) == typeid(Statement);
}

/// Loads every description of the descriptors folder on two threads and gives back what the loader
/// logged on the way (the log sink is the default again afterwards).
inline SharedList<Device> LoadDescriptionsLogging(QStringList& lines)
{
    std::mutex mutex;
    CDeviceDescriptionController::SetLogSink([&](const QString& line) {
        const std::lock_guard lock(mutex);
        lines.append(line);
    });
    SharedList<Device> devices = CDeviceDescriptionController::LoadDeviceDescriptions(2, {});
    CDeviceDescriptionController::SetLogSink({});
    return devices;
}

/// Reads one authored description of xml7/ before each test; Get finds a register that must be there.
class TDescriptionTest : public ::testing::Test
{
protected:
    explicit TDescriptionTest(const char* fixture)
        : m_fixture(QString::fromLatin1(fixture))
    {
    }

    void SetUp() override
    {
        QString error;
        ASSERT_EQ(ReadKdd(m_fixture, m_device, &error, &m_warnings), CDeviceDescriptionController::kReadOk)
            << error.toStdString();
    }

    std::shared_ptr<CRegister> Get(const char* id)
    {
        auto reg = FindRegister(m_device, QString::fromLatin1(id));
        EXPECT_TRUE(reg) << id;
        return reg ? reg : std::make_shared<CRegister>();
    }

    Device m_device;
    QStringList m_warnings;

private:
    QString m_fixture;
};
} // namespace ReaderTest
