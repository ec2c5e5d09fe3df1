// A password store in the system keyring through QtKeychain. Each call waits for its keychain job in a
// local event loop, at most the time-out, so a silent keyring never hangs the program. Never falls back
// to plain text. Use from one thread at a time (a thread with a Qt event dispatcher).
#pragma once

#include <QtCore/QString>

#include "services/PasswordStore.h"

class KeychainPasswordStore : public PasswordStore
{
public:
    static constexpr int kDefaultTimeoutMs = 5000;

    explicit KeychainPasswordStore(const QString& service, int timeoutMs = kDefaultTimeoutMs);

    [[nodiscard]] int Load(const QString& key, QString* secret) override;
    [[nodiscard]] int Save(const QString& key, const QString& secret) override;
    [[nodiscard]] int Remove(const QString& key) override;

private:
    QString m_service;
    int m_timeoutMs;
    // After the keyring failed to answer once, later calls do not wait again for the rest of the run.
    bool m_unavailable = false;
};
