#include "services/CFilesControllerWriting.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>

#include "services/CFilesControllerResults.h"
#include "services/CLogController.h"
#include "services/IniFile.h"

namespace CFilesController {
namespace {
thread_local QString s_lastWriteFailure;
} // namespace

int CommitFile(IniFile& file)
{
    QDir().mkpath(QFileInfo(file.FileName()).absolutePath());
    if (!file.UpdateFile()) {
        // Also where no screen tells it (lists kept on the side): the change is not on disk.
        CLogController::Log(file.ErrorString());
        s_lastWriteFailure = file.Reason();
        return kFilesWriteFailed;
    }
    return kFilesOk;
}

QString LastWriteFailure() { return s_lastWriteFailure; }
} // namespace CFilesController
