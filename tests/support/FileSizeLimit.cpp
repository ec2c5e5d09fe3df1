#include "support/FileSizeLimit.h"

#include "services/CTerminationSignals.h"

namespace TestSupport {
FileSizeLimit::FileSizeLimit(long limitBytes)
{
    CTerminationSignals::IgnoreFileSizeLimitSignal();
    rlimit limit{};
    if (::getrlimit(RLIMIT_FSIZE, &limit) != 0) {
        return;
    }
    m_saved = limit.rlim_cur;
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
} // namespace TestSupport
