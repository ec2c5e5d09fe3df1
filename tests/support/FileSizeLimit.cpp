/*
 * Lowers the soft file-size limit of the running process for one scope, and runs a change under it
 * with the answer to its message already armed.
 */
#include "support/FileSizeLimit.h"

#include <gtest/gtest.h>

#include "services/CTerminationSignals.h"
#include "support/DialogAnswer.h"

namespace TestSupport {
FileSizeLimit::FileSizeLimit(long limitBytes)
{
    CTerminationSignals::IgnoreFileSizeLimitSignal();
    rlimit limit{};
    if (::getrlimit(RLIMIT_FSIZE, &limit) != 0) {
        return;
    }
    m_saved = limit.rlim_cur;
    // Only the soft limit moves: the hard one stays, so the destructor may raise the soft one back
    // without privileges.
    limit.rlim_cur = static_cast<rlim_t>(limitBytes);
    m_active = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

FileSizeLimit::~FileSizeLimit()
{
    rlimit limit{};
    if (m_active && ::getrlimit(RLIMIT_FSIZE, &limit) == 0) {
        limit.rlim_cur = m_saved;
        (void)::setrlimit(RLIMIT_FSIZE, &limit);
    }
}

QString MessageOnAFullDisk(const std::function<void()>& change)
{
    QString shown;
    const auto told = AnswerNextDialog({ReadMessage(&shown), Press(QStringLiteral("ButtonPositive"))});
    {
        // Any file that is not empty is past the limit, the smaller one a deletion leaves too.
        const FileSizeLimit full(1);
        change();
    }
    // The limit has been lifted by now, so a failure reported here can be written to a file.
    EXPECT_TRUE(told->Finished());
    return shown;
}
} // namespace TestSupport
