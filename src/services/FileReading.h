// Checks before a file the user named is read: only an ordinary file is, since a pipe would hold the
// reader until a writer comes and a device never ends. Stateless; any thread.
#pragma once

#include <QtCore/QString>

namespace FileReading {
/// Why path cannot be read as a file, in the program's language: "the file does not exist", "it is not
/// an ordinary file" (a folder, a pipe, a device); empty for an ordinary file (or a link to one).
QString WhyNotAFile(const QString& path);
} // namespace FileReading
