/*
 * Keeps the secrets in a hash; each method holds the one mutex for its whole body.
 */
#include "services/MemoryPasswordStore.h"

#include <QtCore/QMutexLocker>

int MemoryPasswordStore::Load(const QString& key, QString* secret)
{
    const QMutexLocker locker(&m_mutex);
    const auto it = m_secrets.constFind(key);
    if (it == m_secrets.cend()) {
        return kNotFound;
    }
    // A null secret only asks whether the key is stored.
    if (secret) {
        *secret = it.value();
    }
    return kOk;
}

int MemoryPasswordStore::Save(const QString& key, const QString& secret)
{
    const QMutexLocker locker(&m_mutex);
    // Replaces a secret already under the key.
    m_secrets.insert(key, secret);
    return kOk;
}

int MemoryPasswordStore::Remove(const QString& key)
{
    const QMutexLocker locker(&m_mutex);
    m_secrets.remove(key);
    return kOk;
}
