// Where secrets are kept (the stored device password): one secret per key. The interface, its codes
// and the factory of the program's store. Implementations are called from one thread at a time unless
// they say otherwise.
#pragma once

#include <memory>

#include <QtCore/QString>

class PasswordStore
{
public:
    static constexpr int kOk = 0;
    static constexpr int kNotFound = 1;    // nothing stored under the key
    static constexpr int kUnavailable = 2; // no keyring answered, or it refused or timed out

    virtual ~PasswordStore() = default;

    [[nodiscard]] virtual int Load(const QString& key, QString* secret) = 0;
    [[nodiscard]] virtual int Save(const QString& key, const QString& secret) = 0;
    /// Removing a key that holds nothing is kOk.
    [[nodiscard]] virtual int Remove(const QString& key) = 0;
    /// Whether what is saved lasts only until the program ends (no keyring answered).
    [[nodiscard]] virtual bool KeepsSecretsForRunOnly() const { return false; }
};

/// The system keyring under the given service name, falling back to memory for the run where no
/// keyring answers.
std::shared_ptr<PasswordStore> MakeSystemPasswordStore(const QString& service);
