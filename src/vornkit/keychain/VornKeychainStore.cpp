/*
 * Forwards each call to the one shared Secret Service keychain, which is created when first asked
 * for; what save and load throw passes through to the caller, while remove reports nothing.
 */
#include "vornkit/keychain/VornKeychainStore.h"

#include "vornkit/keychain/VornSecretServiceKeychain.h"

namespace VornKeychainStore {

void save(std::string_view secret, std::string_view service, std::string_view account)
{
    VornSecretServiceKeychain::shared().save(secret, service, account);
}

std::optional<VornSecureBuffer> load(std::string_view service, std::string_view account)
{
    return VornSecretServiceKeychain::shared().load(service, account);
}

void remove(std::string_view service, std::string_view account) noexcept
{
    VornSecretServiceKeychain::shared().remove(service, account);
}

} // namespace VornKeychainStore
