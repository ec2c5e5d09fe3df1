// A limit on the size of every file this test process writes, for the life of the object: a write
// past it fails (EFBIG) as on a full disk, SIGXFSZ ignored by the program's own start-up call. Keep it
// short: the test's own output to a file meets the limit too. Main thread.
#pragma once

#include <functional>

#include <QtCore/QString>

#include <sys/resource.h>

namespace TestSupport {
class FileSizeLimit
{
public:
    explicit FileSizeLimit(long limitBytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlim_t m_saved = 0;
    bool m_active = false;
};

/// Runs change while no file can grow past one byte (as on a full disk), answers the program's message it
/// raises with its positive button, and gives that message's text; a message that did not come fails
/// the test.
QString MessageOnAFullDisk(const std::function<void()>& change);
} // namespace TestSupport
