// The serial-bootloader devices the peer program offers by name (the data loggers, the serial-to-USB
// models and the Marlox I/O modules, which share one bootloader and differ in address, ids and command
// register), and a description served by the running application so that a program can read the
// device before it updates it. Plain functions, any thread.
#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>

#include "LoggerBootFamily.h"

namespace LoggerPeerPresets {
/// The names `ForFamily` knows, in the order the usage lists them.
QStringList FamilyNames();

/// The settings of a named device; false for a name it does not know.
[[nodiscard]] bool ForFamily(const QString& name, LoggerPeerSettings* settings);

/// Lets the running application serve a device description: its registers and password, and its
/// device identifier and firmware version in the identification. False with the reason in `error`;
/// `text` (may be null) receives a line for the user.
[[nodiscard]] bool ServeDescription(const QString& path, LoggerPeerSettings* settings, QString* error,
                                    QString* text = nullptr);
} // namespace LoggerPeerPresets
