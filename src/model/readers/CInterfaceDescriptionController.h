// Interface-description loading: finds the interface description files of the descriptors folder,
// reads each with the reader of its format and version, and hands the results to the catalogue. A
// file that cannot be read is left out with a message for the user and loading goes on. Runs on the
// loader thread; the message sink is called on that thread and must not wait for the user.
#pragma once

#include <functional>

#include <QtCore/QString>
#include <QtCore/QStringList>

#include "model/InterfaceStructure.h"
#include "model/SharedList.h"

namespace CInterfaceDescriptionController {
enum : int
{
    kReadOk = 0,
    kReadRejected = 1,
};

/// Receives each message for the user, in order: "Error in node: <name>" while a version-2 file
/// is read, "Error: <path>" for a file left out, "Error:<path>" for an XML file that does not
/// parse. Called on the loader thread: the receiver (the main window) queues them to its own thread
/// and shows them there, so loading never waits for a dialog. Without a sink they go to the
/// loaders' log (CDeviceDescriptionController::SetLogSink).
using MessageSink = std::function<void(const QString& message)>;
void SetMessageSink(MessageSink sink);

/// The device descriptions' folder: interface descriptions ship beside them.
QString DescriptorsFolder();

/// Every "*.json" file, then every "*.kid" file of the folder, each group in name order; folders
/// are passed over.
QStringList FindDescriptionFiles();
/// The JSON files whose path holds "KID" and the XML files whose root element is Interface. An XML
/// file that does not parse is reported ("Error:<path>") and left out.
QStringList ListInterfaceDescriptionFiles();

/// Reads one file: JSON when the path holds ".json", else XML by the root's "version" (1: the
/// version-1 layout, any other integer: version 2). messages gets what the user is told about the
/// file beside a rejection; warnings what the log keeps.
[[nodiscard]] int ReadInterfaceDescriptionFile(const QString& path, InterfaceStructure& out,
                                               QString* error = nullptr, QStringList* messages = nullptr,
                                               QStringList* warnings = nullptr);

/// Reads every candidate in order; JSON descriptions come before XML ones. Never fails as a whole.
SharedList<InterfaceStructure> LoadInterfaceDescriptions();
/// The files the latest LoadInterfaceDescriptions left out, each "<path>: <why>", in order: the
/// models they describe are not offered, which the user is told once.
QStringList LeftOutFiles();
} // namespace CInterfaceDescriptionController
