/*
 * Runs one QtKeychain job for a Load, Save or Remove and turns its asynchronous answer into one of
 * the PasswordStore codes. Each of these methods first looks at m_unavailable, then creates a job
 * and hands it to RunJob, which waits and returns a JobOutcome. A time-out or a missing backend
 * sets m_unavailable, which is not reset, so later calls return kUnavailable at once without
 * starting a job.
 */
#include "services/KeychainPasswordStore.h"

#include <QtCore/QEventLoop>
#include <QtCore/QLoggingCategory>
#include <QtCore/QTimer>
#include <qt6keychain/keychain.h>

namespace {
// Developer tracing only: without a keyring every call fails, and the fallback store tells the user.
Q_LOGGING_CATEGORY(lcKeychainPasswordStore, "orvalis.services.KeychainPasswordStore", QtInfoMsg)

struct JobOutcome
{
    // Stays false when the time-out ends the wait; error and text then hold only their starting
    // values, so callers test this first.
    bool finished = false;
    QKeychain::Error error = QKeychain::OtherError;
    QString text;
};

// Starts the job and waits for it at most timeoutMs. The job deletes itself once it ends, also when
// we stopped waiting for it: the connection dies with the local loop, so a late answer touches nothing.
JobOutcome RunJob(QKeychain::Job* job, int timeoutMs)
{
    JobOutcome outcome;
    QEventLoop loop;
    QObject::connect(job, &QKeychain::Job::finished, &loop, [&outcome, &loop](QKeychain::Job* done) {
        outcome.finished = true;
        outcome.error = done->error();
        // The cast fails for write and delete jobs, which leaves text empty.
        if (const auto* read = qobject_cast<QKeychain::ReadPasswordJob*>(done)) {
            outcome.text = read->textData();
        }
        loop.quit();
    });
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    job->start();
    // A job that ended within start() has already called quit(), which does not stop a loop
    // entered later; without this test the wait would last the full time-out.
    if (!outcome.finished) {
        timer.start(timeoutMs);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    return outcome;
}
} // namespace

KeychainPasswordStore::KeychainPasswordStore(const QString& service, int timeoutMs)
    : m_service(service)
    , m_timeoutMs(timeoutMs)
{
}

int KeychainPasswordStore::Load(const QString& key, QString* secret)
{
    if (m_unavailable) {
        return kUnavailable;
    }
    auto* job = new QKeychain::ReadPasswordJob(m_service);
    job->setKey(key);
    const JobOutcome outcome = RunJob(job, m_timeoutMs);
    if (outcome.finished && outcome.error == QKeychain::NoError) {
        // A null secret only asks whether the key is stored.
        if (secret) {
            *secret = outcome.text;
        }
        return kOk;
    }
    if (outcome.finished && outcome.error == QKeychain::EntryNotFound) {
        return kNotFound;
    }
    // Other errors, such as a refused access, give kUnavailable for this call alone, and the next
    // call asks the keyring again.
    m_unavailable = !outcome.finished || outcome.error == QKeychain::NoBackendAvailable;
    qCDebug(lcKeychainPasswordStore) << "read failed" << outcome.finished << outcome.error;
    return kUnavailable;
}

int KeychainPasswordStore::Save(const QString& key, const QString& secret)
{
    if (m_unavailable) {
        return kUnavailable;
    }
    auto* job = new QKeychain::WritePasswordJob(m_service);
    job->setKey(key);
    job->setTextData(secret);
    const JobOutcome outcome = RunJob(job, m_timeoutMs);
    if (outcome.finished && outcome.error == QKeychain::NoError) {
        return kOk;
    }
    m_unavailable = !outcome.finished || outcome.error == QKeychain::NoBackendAvailable;
    qCDebug(lcKeychainPasswordStore) << "write failed" << outcome.finished << outcome.error;
    return kUnavailable;
}

int KeychainPasswordStore::Remove(const QString& key)
{
    if (m_unavailable) {
        return kUnavailable;
    }
    auto* job = new QKeychain::DeletePasswordJob(m_service);
    job->setKey(key);
    const JobOutcome outcome = RunJob(job, m_timeoutMs);
    // EntryNotFound counts as done, since the key holds nothing either way.
    if (outcome.finished &&
        (outcome.error == QKeychain::NoError || outcome.error == QKeychain::EntryNotFound)) {
        return kOk;
    }
    m_unavailable = !outcome.finished || outcome.error == QKeychain::NoBackendAvailable;
    qCDebug(lcKeychainPasswordStore) << "delete failed" << outcome.finished << outcome.error;
    return kUnavailable;
}
