// Helpers of the JSON reader tests: a minimal valid device description around the parts a test
// gives, and lookups in the device read.
#pragma once

#include <memory>

#include <QtCore/QStringList>

#include "ReaderTestHelpers.h"
#include "model/Device.h"
#include "model/readers/JsonDeviceDescriptionParser.h"

namespace JsonTest {
inline const char* kConfiguration = R"({
    "Identification_Registers": { "Hardware_Version": "HR_HW", "Firmware_Version": "HR_FW", "Device_Identifier": "HR_ID" },
    "Protection_Register": "HR_PASSWORD", "OpenSession_Register": "HR_SESSION" })";

/// A description with the given register arrays; extraRoot adds root keys (with a leading comma).
inline QByteArray Doc(const QString& physical, const QString& virtuals = QStringLiteral("[]"),
                      const QString& extraRoot = {},
                      const QString& configuration = QString::fromLatin1(kConfiguration))
{
    return QStringLiteral(R"({
  "Identification": { "Font_Name": "F", "Device_ID": 10, "Firmware_Version": 12 },
  "About": { "IMG_Gray": "g", "IMG_Color": "c", "Description": "d", "Comercial_Name": "C", "Product_Name": "P" },
  "Single_Write_List": [],
  "Registers": { "Physical_Registers": %1, "Virtual_Registers": %2, "Configuration_Registers": %3 },
  "Communication": { "Supported_Protocols": { "Default_Read_Command": 3, "Default_Write_Command": 6,
      "Default_Multiple_Write_Command": 16, "Allows_Multiple_Read": 1, "Allows_Multiple_Write": 1 } }%4
})")
        .arg(physical, virtuals, configuration, extraRoot)
        .toUtf8();
}

/// One physical register object; parts adds keys beside Physical_Information (with a leading comma).
inline QString Physical(const QString& id, const QString& address = QStringLiteral("0"),
                        const QString& parts = {}, const QString& information = {})
{
    return QStringLiteral(R"({ "Physical_Information": { "Address": "%2", "Default_Value": "0",
        "Expanded_Name": "Name of %1", "Unique_Identifier": "%1" %4 } %3 })")
        .arg(id, address, parts, information);
}

inline QString Virtual(const QString& id, const QString& parts = {})
{
    return QStringLiteral(R"({ "Virtual_Information": { "Default_Value": "0", "Expanded_Name": "Name of %1",
        "Unique_Identifier": "%1" } %2 })")
        .arg(id, parts);
}

inline int Read(const QByteArray& json, Device& device, QString* error = nullptr)
{
    return JsonDeviceDescriptionParser::ReadDeviceDescriptionJsonV1FromBytes(json, device, error);
}

using ReaderTest::FindRegister;
using ReaderTest::IsBare;
using ReaderTest::Printed;
using ReaderTest::RegisterIds;

/// The expression text of a statement that must be an Expression; "<not an expression>" otherwise.
inline QString ExpressionText(const std::shared_ptr<Statement>& statement)
{
    const auto expression = std::dynamic_pointer_cast<Expression>(statement);
    return expression ? expression->GetText() : QStringLiteral("<not an expression>");
}
} // namespace JsonTest
