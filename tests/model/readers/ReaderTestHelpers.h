// Helpers of the reader tests: reading authored descriptions and finding registers in the result (the
// JSON and legacy reader tests share the lookups).
#pragma once

#include <memory>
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
    if (!XmlReading::LoadDocumentFromBytes(document, xml, &reason)) {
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

inline bool IsBare(const std::shared_ptr<Statement>& statement)
{
    return statement && typeid(*statement) == typeid(Statement);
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
