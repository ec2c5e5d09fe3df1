/*
 * Asks the file system what a path names without opening it, so a pipe cannot block the check.
 */
#include "services/FileReading.h"

#include <QtCore/QFileInfo>

#include "services/UpdateFailureTexts.h"

namespace FileReading {
QString WhyNotAFile(const QString& path)
{
    const QFileInfo info(path);
    // Tested first, because isFile is false for a missing path too.
    if (!info.exists()) {
        return UpdateFailureTexts::Text(UpdateFailureTexts::kTextNoSuchFile);
    }
    if (!info.isFile()) {
        return UpdateFailureTexts::Text(UpdateFailureTexts::kTextNotAFile);
    }
    return {};
}
} // namespace FileReading
