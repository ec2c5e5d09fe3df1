// JSON interface description reader: identification, categories with their pages, the monitoring
// screen, hardware variants and the usage-record registers. Stateless; safe on any thread.
#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include "model/InterfaceStructure.h"

namespace JsonInterfaceParser {
enum : int
{
    kReadOk = 0,
    kReadRejected = 1,
};

/// Reads the whole file. On kReadRejected the structure is left unchanged and error says where and
/// why; the interface loader then leaves the file out with its message.
[[nodiscard]] int ReadInterfaceDescriptionJsonV1(const QString& path, InterfaceStructure& out,
                                                 QString* error = nullptr);
/// The same on the bytes of a file.
[[nodiscard]] int ReadInterfaceDescriptionJsonV1FromBytes(const QByteArray& bytes, InterfaceStructure& out,
                                                          QString* error = nullptr);
} // namespace JsonInterfaceParser
