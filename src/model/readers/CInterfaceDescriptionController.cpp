/*
 * Finds the interface descriptions in the descriptors folder, reads them one after another and
 * returns those that load. Candidates are picked first: JSON files by their path, XML files by
 * their root element, so an XML candidate is parsed once to be picked and again to be read. A
 * fault in one file becomes a log line, an entry in the left-out list and a notice to the sink,
 * and the loop moves on. The sink and the left-out list are shared state, each behind its own
 * mutex.
 */
#include "model/readers/CInterfaceDescriptionController.h"

#include <cstring>
#include <mutex>

#include <QtCore/QLoggingCategory>

#include <pugixml.hpp>

#include "model/readers/CDeviceDescriptionController.h"
#include "model/readers/JsonInterfaceParser.h"
#include "model/readers/XmlInterfaceContext.h"
#include "model/readers/XmlInterfaceParser.h"
#include "model/readers/XmlReading.h"

Q_LOGGING_CATEGORY(lcInterfaceDescriptionController, "orvalis.model.readers.interfacedescriptioncontroller")

namespace CInterfaceDescriptionController {
namespace {
std::mutex s_sinkMutex;
// Guarded by s_sinkMutex; empty until SetMessageSink installs a receiver.
MessageSink s_messageSink;
std::mutex s_leftOutMutex;
QStringList s_leftOut; // guarded by s_leftOutMutex

using CDeviceDescriptionController::IsJsonPath;

void Log(const QString& line)
{
    qCDebug(lcInterfaceDescriptionController) << line;
    CDeviceDescriptionController::LogLine(line);
}

// The sink is copied under the lock and called after it is released, so a receiver may call
// SetMessageSink itself without deadlock and a slow one holds nobody up.
void Tell(const QString& path, const QString& message)
{
    MessageSink sink;
    {
        const std::lock_guard lock(s_sinkMutex);
        sink = s_messageSink;
    }
    if (sink) {
        sink(message);
    } else {
        Log(QStringLiteral("Interface description %1: %2").arg(path, message));
    }
}

// The notice of a file left out: the log already has the file's line with its reason, so the notice
// goes to an installed receiver only; the list of left-out files keeps it for the user.
void TellLeftOut(const QString& message, const QString& path, const QString& reason)
{
    {
        // The entry is stored before the sink is called, so a receiver that asks for LeftOutFiles
        // already finds it.
        const std::lock_guard lock(s_leftOutMutex);
        s_leftOut.append(QStringLiteral("%1: %2").arg(path, reason));
    }
    MessageSink sink;
    {
        const std::lock_guard lock(s_sinkMutex);
        sink = s_messageSink;
    }
    if (sink) {
        sink(message);
    }
}

// Writes through error, messages and warnings without a null test, so callers must pass real
// objects. A file refused before its version is known leaves messages and warnings untouched.
int ReadXml(const QString& path, InterfaceStructure& out, QString* error, QStringList* messages,
            QStringList* warnings)
{
    pugi::xml_document document;
    QString reason;
    if (!XmlReading::LoadDocument(document, path, &reason)) {
        *error = reason;
        return kReadRejected;
    }
    const pugi::xml_node root = document.document_element();
    // pugixml gives an empty name for a missing root, so a document without one is refused here
    // too.
    if (std::strcmp(root.name(), "Interface") != 0) {
        *error = QStringLiteral("its root element is %1, not Interface").arg(QString::fromUtf8(root.name()));
        return kReadRejected;
    }
    int32_t version = 0;
    const QString versionText = QString::fromUtf8(root.attribute("version").value());
    if (!XmlInterfaceContext::TryInt(versionText, &version)) {
        *error = root.attribute("version")
                     ? QStringLiteral("its version '%1' is not an integer").arg(versionText)
                     : QStringLiteral("its root element has no version");
        return kReadRejected;
    }
    // The notes are handed on whatever the code is, so a rejected file still delivers the messages
    // gathered before its fault.
    XmlInterfaceParser::ReadNotes notes;
    const int code = version == 1 ? XmlInterfaceParser::ReadInterfaceDescriptionV1(root, out, &notes)
                                  : XmlInterfaceParser::ReadInterfaceDescriptionV2(root, out, &notes);
    *messages = notes.messages;
    *warnings = notes.warnings;
    *error = notes.error;
    return code == XmlInterfaceParser::kReadOk ? kReadOk : kReadRejected;
}
} // namespace

// An empty sink brings back the log fallback in Tell. A message already under way may still reach
// the former sink, as it works on a copy.
void SetMessageSink(MessageSink sink)
{
    const std::lock_guard lock(s_sinkMutex);
    s_messageSink = std::move(sink);
}

QString DescriptorsFolder() { return CDeviceDescriptionController::DescriptorsFolder(); }

QStringList FindDescriptionFiles()
{
    return CDeviceDescriptionController::FindDescriptorFiles(QStringLiteral("*.kid"));
}

QStringList ListInterfaceDescriptionFiles()
{
    QStringList candidates;
    for (const QString& path : FindDescriptionFiles()) {
        if (IsJsonPath(path)) {
            // The match is case-sensitive and covers the whole path; JSON files without it are
            // passed over silently, unopened.
            if (path.contains(QLatin1String("KID"))) {
                candidates.append(path);
            }
            continue;
        }
        pugi::xml_document document;
        QString reason;
        if (!XmlReading::LoadDocument(document, path, &reason)) {
            Log(QStringLiteral("Interface description %1 left out: %2").arg(path, reason));
            TellLeftOut(QStringLiteral("Error:") + path, path, reason);
            continue;
        }
        // Well-formed XML with another root is no error: it is skipped without a notice.
        if (std::strcmp(document.document_element().name(), "Interface") == 0) {
            candidates.append(path);
        }
    }
    return candidates;
}

int ReadInterfaceDescriptionFile(const QString& path, InterfaceStructure& out, QString* error,
                                 QStringList* messages, QStringList* warnings)
{
    QString ownError;
    QStringList ownMessages;
    QStringList ownWarnings;
    // The file is read into a local value and copied to out on success only, so a rejection leaves
    // the caller's structure as it was.
    InterfaceStructure read;
    int code = kReadOk;
    if (IsJsonPath(path)) {
        code = JsonInterfaceParser::ReadInterfaceDescriptionJsonV1(path, read, &ownError) ==
                       JsonInterfaceParser::kReadOk
                   ? kReadOk
                   : kReadRejected;
    } else {
        code = ReadXml(path, read, &ownError, &ownMessages, &ownWarnings);
    }
    if (error != nullptr) {
        *error = ownError;
    }
    if (messages != nullptr) {
        *messages = ownMessages;
    }
    if (warnings != nullptr) {
        *warnings = ownWarnings;
    }
    if (code == kReadOk) {
        out = read;
    }
    return code;
}

SharedList<InterfaceStructure> LoadInterfaceDescriptions()
{
    {
        // Must come before ListInterfaceDescriptionFiles, which already adds the XML files that do
        // not parse.
        const std::lock_guard lock(s_leftOutMutex);
        s_leftOut.clear();
    }
    auto interfaces = MakeSharedList<InterfaceStructure>();
    for (const QString& path : ListInterfaceDescriptionFiles()) {
        InterfaceStructure read;
        QString error;
        QStringList messages;
        QStringList warnings;
        const int code = ReadInterfaceDescriptionFile(path, read, &error, &messages, &warnings);
        // Messages go out before the rejection notice, which keeps them in the order they arose.
        for (const QString& message : messages) {
            Tell(path, message);
        }
        for (const QString& warning : warnings) {
            Log(QStringLiteral("Interface description %1: %2").arg(path, warning));
        }
        if (code != kReadOk) {
            Log(QStringLiteral("Interface description %1 left out: %2").arg(path, error));
            TellLeftOut(QStringLiteral("Error: ") + path, path, error);
            continue;
        }
        interfaces->append(std::make_shared<InterfaceStructure>(read));
    }
    return interfaces;
}

QStringList LeftOutFiles()
{
    // Returns a copy taken under the lock, so the caller can walk it while a load is running.
    const std::lock_guard lock(s_leftOutMutex);
    return s_leftOut;
}
} // namespace CInterfaceDescriptionController
