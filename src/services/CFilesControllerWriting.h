// How the user data files are written, shared by their readers and writers: each change goes to the
// disk whole, and why the last one of a thread failed is kept for the screen that tells the user.
#pragma once

#include <QtCore/QString>

class IniFile;

namespace CFilesController {
/// Writes file, making its folder: kFilesOk, or kFilesWriteFailed with the failure logged and kept
/// for LastWriteFailure.
[[nodiscard]] int CommitFile(IniFile& file);

/// Why the latest operation of this thread that returned kFilesWriteFailed failed ("the disk is full").
QString LastWriteFailure();
} // namespace CFilesController
