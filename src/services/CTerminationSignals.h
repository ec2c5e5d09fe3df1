// The system's requests to end the program (SIGTERM at log-out, SIGINT from a terminal) as a Qt signal
// on the thread that installed them, so that the run ends through its normal close instead of at once.
// One installed instance at a time; main thread.
#pragma once

#include <QtCore/QObject>

class QSocketNotifier;

class CTerminationSignals : public QObject
{
    Q_OBJECT

public:
    explicit CTerminationSignals(QObject* parent = nullptr);
    /// Gives the signals back to the handlers they had before Install.
    ~CTerminationSignals() override;

    /// Catches SIGTERM and SIGINT from now on; false when they cannot be caught (they keep ending the
    /// program at once). Each is caught once: a second request ends the program even if the close hangs.
    [[nodiscard]] bool Install();

    /// A file that would grow past the user's size limit (ulimit -f) ends the program at once by
    /// default; from this call on the write fails instead (EFBIG) and is told like any failed write.
    /// Called first thing at start-up; inherited by the programs it starts.
    static void IgnoreFileSizeLimitSignal();

signals:
    /// The signal number of the request, delivered from the event loop.
    void TerminationRequested(int signalNumber);

private:
    void OnRequestPending();
    void Uninstall();

    int m_readFd = -1;
    int m_writeFd = -1;
    QSocketNotifier* m_notifier = nullptr;
    bool m_installed = false;
};
