// Device-description loading: finds the description files in the descriptors folder, reads each with
// the reader its format and version ask for, and publishes the loading percentage. Files are read on
// all cores; the result keeps the file order. Run from one loader thread at a time.
#pragma once

#include <functional>

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <pugixml.hpp>

#include "model/Device.h"
#include "model/SharedList.h"

namespace CDeviceDescriptionController {
enum : int
{
    kReadOk = 0,
    kReadRejected = 1,
    kNoReader = 2,
};

/// A reader of one XML layout: takes the root element Device, fills the device, returns kReadOk or
/// a rejection with its reason. Called from several threads at once, on different files.
using XmlDeviceReader =
    std::function<int(const pugi::xml_node& root, Device& device, QString* error, QStringList* warnings)>;
/// The reader of JSON device descriptions: takes the file path.
using JsonDeviceReader =
    std::function<int(const QString& path, Device& device, QString* error, QStringList* warnings)>;

/// The readers of the older layouts (versions 1, 5 and 6) live in their own library and register
/// here at start-up; a file of a version without a reader is left out with a log line.
void SetLegacyXmlReader(int version, XmlDeviceReader reader);
void SetJsonDeviceReader(JsonDeviceReader reader);

/// Receives the loaders' lines for the user's log: a file left out and why, what a description that
/// still loads has lost. Whoever starts loading installs it (the program: its log); without one the
/// lines reach the developer trace only. Called on the loading thread, one line at a time.
using LogSink = std::function<void(const QString& line)>;
void SetLogSink(LogSink sink);
/// Hands a line to the installed sink; the interface loader logs through it too.
void LogLine(const QString& line);

/// The password of a description that names none (JSON and version-1 files): the program's setting,
/// handed in by whoever starts loading. Empty until then.
void SetDefaultDevicePassword(const QString& password);
QString DefaultDevicePassword();

/// "descriptors" beside the program, unless another folder was set (an empty text restores it).
QString DescriptorsFolder();
void SetDescriptorsFolder(const QString& folder);

/// Every "*.json" file, then every "*.kdd" file of the folder, each group in name order; folders are
/// passed over.
QStringList FindDeviceDescriptionFiles();
/// The same listing with another pattern for the second group (the interface descriptions' "*.kid");
/// empty when the descriptors folder does not exist.
QStringList FindDescriptorFiles(const QString& pattern);
/// A path holding ".json" anywhere is read as JSON, whatever else it ends in.
bool IsJsonPath(const QString& path);
/// The paths that may hold a device description: JSON files whose path holds "KDD", and every XML
/// file; whether an XML file is a device description is known once it is parsed.
QStringList ListDeviceDescriptionFiles();

/// Reads one file. Returns kReadOk, kReadRejected (error says why) or kNoReader; warnings lists
/// what was left out of a description that still loads.
[[nodiscard]] int ReadDeviceDescriptionFile(const QString& path, Device& device, QString* error = nullptr,
                                            QStringList* warnings = nullptr);

using ProgressObserver = std::function<void(double percent)>;

/// Reads every description of the folder; files that cannot be read are left out with one log line
/// each and loading goes on. threadCount 0 uses every core.
SharedList<Device> LoadDeviceDescriptions();
SharedList<Device> LoadDeviceDescriptions(int threadCount, const ProgressObserver& observer);

/// Percent of the files started, 0 before loading; safe to read from any thread while loading runs.
double GetDescriptionLoadProgress();
/// Runs release (which frees what loading left behind), then hands the memory freed since loading
/// began back to the system: the reading threads leave it in heaps of their own, where nothing of the
/// program would use it again.
void ReturnFreedMemory(const std::function<void()>& release);
} // namespace CDeviceDescriptionController
