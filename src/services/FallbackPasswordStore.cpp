#include "services/FallbackPasswordStore.h"

#include <utility>

#include <QtCore/QLoggingCategory>

namespace {
// A missing keyring is the usual case on a machine without a desktop session; the user is told in the
// program's log, so the trace stays off unless asked for.
Q_LOGGING_CATEGORY(lcFallbackPasswordStore, "orvalis.services.FallbackPasswordStore", QtInfoMsg)
} // namespace

FallbackPasswordStore::FallbackPasswordStore(std::shared_ptr<PasswordStore> primary)
    : m_primary(std::move(primary))
{
}

int FallbackPasswordStore::Load(const QString& key, QString* secret)
{
    if (m_memory.Load(key, secret) == kOk) {
        return kOk;
    }
    if (!m_primary) {
        return kNotFound;
    }
    return Primary(m_primary->Load(key, secret));
}

int FallbackPasswordStore::Save(const QString& key, const QString& secret)
{
    if (m_primary && Primary(m_primary->Save(key, secret)) == kOk) {
        (void)m_memory.Remove(key);
        return kOk;
    }
    qCDebug(lcFallbackPasswordStore) << "keyring unavailable; keeping the secret in memory for this run";
    return m_memory.Save(key, secret);
}

int FallbackPasswordStore::Remove(const QString& key)
{
    (void)m_memory.Remove(key);
    if (!m_primary) {
        return kOk;
    }
    const int result = Primary(m_primary->Remove(key));
    return result == kNotFound ? kOk : result;
}

bool FallbackPasswordStore::KeepsSecretsForRunOnly() const { return !m_primary || m_primaryUnavailable; }

int FallbackPasswordStore::Primary(int result)
{
    if (result == kUnavailable) {
        m_primaryUnavailable = true;
    }
    return result;
}
