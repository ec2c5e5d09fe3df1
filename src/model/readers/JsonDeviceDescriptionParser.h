// JSON device description reader: turns one JSON device description file into one Device. Each read
// keeps its state in its own context, so the loader may read several files at once.
#pragma once

#include <cstdint>
#include <memory>

#include <QtCore/QByteArray>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include "model/Communication.h"
#include "model/Device.h"
#include "model/DeviceIdentification.h"
#include "model/DeviceRegisters.h"
#include "model/RegisterFields.h"
#include "model/SharedList.h"

class JsonReaderContext;

namespace JsonDeviceDescriptionParser {
enum : int
{
    kReadOk = 0,
    kReadRejected = 1,
};

/// Reads the whole file. On kReadRejected the device is left unchanged and error says where and why.
/// The shape the device loader takes (CDeviceDescriptionController::JsonDeviceReader).
[[nodiscard]] int ReadDeviceDescriptionJsonV1(const QString& path, Device& device, QString* error = nullptr,
                                              QStringList* warnings = nullptr);
/// The same on the bytes of a file.
[[nodiscard]] int ReadDeviceDescriptionJsonV1FromBytes(const QByteArray& bytes, Device& device,
                                                       QString* error = nullptr,
                                                       QStringList* warnings = nullptr);

/// Installs ReadDeviceDescriptionJsonV1 as the device loader's JSON reader.
void RegisterJsonDeviceReader();

// The readers below raise JsonReading::JsonReadError on a fault.
DeviceIdentification ReadJsonIdentification(const QJsonObject& object);
About ReadJsonAbout(const QJsonObject& object);
RegisterFields ReadJsonReadBlocks(const QJsonArray& array);
/// A Registers object; root supplies the block arrays whose copies join the lists.
DeviceRegisters ReadJsonRegisters(JsonReaderContext& ctx, const QJsonObject& object, const QJsonObject& root);
SharedList<CRegister> ReadJsonPhysicalRegisters(JsonReaderContext& ctx, const QJsonArray& array,
                                                const QJsonObject& root);
SharedList<CRegister> ReadJsonVirtualRegisters(JsonReaderContext& ctx, const QJsonArray& array,
                                               const QJsonObject& root);
IdentificationRegisters ReadJsonIdentificationRegisters(const QJsonObject& object);
RegisterBlockArrays ReadJsonBlockArrays(JsonReaderContext& ctx, const QJsonArray& array,
                                        const QJsonObject& root);
/// The base register of a block copy: the marker "_X" becomes suffix and copy number, then "N_BLOCK"
/// the same, then "_PG" gets the copy number appended. Rules are kept.
SpecialDependency ExpandJsonBaseRegister(const SpecialDependency& dependency, const QString& suffix,
                                         int32_t copy);
/// Each component's register gets suffix and copy number; the value expressions are "VALUE".
Composition ExpandJsonComposition(const Composition& composition, const QString& suffix, int32_t copy);
Communication ReadJsonCommunication(const QJsonObject& object);
} // namespace JsonDeviceDescriptionParser
