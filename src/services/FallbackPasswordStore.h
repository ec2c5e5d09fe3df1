// A password store that uses a primary store (the keyring) and keeps a secret in memory for the run
// when the primary is unavailable. Thread-safe when the primary is.
#pragma once

#include <memory>

#include "services/MemoryPasswordStore.h"
#include "services/PasswordStore.h"

class FallbackPasswordStore : public PasswordStore
{
public:
    explicit FallbackPasswordStore(std::shared_ptr<PasswordStore> primary);

    /// A secret saved in memory during this run wins: it is newer than anything the keyring holds.
    [[nodiscard]] int Load(const QString& key, QString* secret) override;
    /// kOk also when the secret could only be kept in memory.
    [[nodiscard]] int Save(const QString& key, const QString& secret) override;
    [[nodiscard]] int Remove(const QString& key) override;
    /// True without a primary store and once the primary was found unavailable.
    [[nodiscard]] bool KeepsSecretsForRunOnly() const override;

private:
    /// Notes an unavailable primary and hands its result on.
    int Primary(int result);

    std::shared_ptr<PasswordStore> m_primary;
    bool m_primaryUnavailable = false;
    MemoryPasswordStore m_memory;
};
