#include "support/TestSupport.h"

#include <QtCore/QFile>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "services/CTerminationSignals.h"

namespace TestSupport {
QString FixturePath(const QString& relative)
{
    return QStringLiteral(ORVALIS_FIXTURES_DIR) + QLatin1Char('/') + relative;
}

QByteArray ReadFixture(const QString& relative)
{
    QFile file(FixturePath(relative));
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return file.readAll();
}

int RunWithFileSizeLimit(long limitBytes, const std::function<int()>& body)
{
    const pid_t child = ::fork();
    if (child < 0) {
        return -1;
    }
    if (child == 0) {
        // What the program itself does at start-up, not a stand-in of the test's own.
        CTerminationSignals::IgnoreFileSizeLimitSignal();
        rlimit limit{};
        ::getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = static_cast<rlim_t>(limitBytes);
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) {
            ::_exit(125);
        }
        // _exit: the parent's atexit handlers and gtest's output must not run twice.
        ::_exit(body());
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) {
        return -1;
    }
    return WEXITSTATUS(status);
}
} // namespace TestSupport
