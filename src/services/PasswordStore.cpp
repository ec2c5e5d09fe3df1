/*
 * Builds the program's password store: the keyring store, with its default time-out, inside the
 * fallback store.
 */
#include "services/PasswordStore.h"

#include "services/FallbackPasswordStore.h"
#include "services/KeychainPasswordStore.h"

std::shared_ptr<PasswordStore> MakeSystemPasswordStore(const QString& service)
{
    return std::make_shared<FallbackPasswordStore>(std::make_shared<KeychainPasswordStore>(service));
}
