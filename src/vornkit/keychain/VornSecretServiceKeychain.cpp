#include "vornkit/keychain/VornSecretServiceKeychain.h"

#include <libsecret/secret.h>

#include <string>

#include "vornkit/core/VornApplicationIdentity.h"
#include "vornkit/keychain/VornKeychainError.h"

namespace {

const SecretSchema* schema()
{
    static const SecretSchema value = {
        "com.zarquelon.VornKeychain",
        SECRET_SCHEMA_NONE,
        {
            {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
        },
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    };
    return &value;
}

struct ErrorHolder {
    GError* error = nullptr;
    ~ErrorHolder()
    {
        if (error != nullptr) {
            g_error_free(error);
        }
    }
};

void clearPair(const std::string& service, const std::string& account)
{
    ErrorHolder holder;
    secret_password_clear_sync(schema(), nullptr, &holder.error, "service", service.c_str(), "account",
                               account.c_str(), nullptr);
}

} // namespace

void VornSecretServiceKeychain::save(std::string_view secret, std::string_view service, std::string_view account)
{
    const std::string serviceText(service);
    const std::string accountText(account);
    clearPair(serviceText, accountText);

    // libsecret takes the secret as a C string; a NUL inside would silently cut it short.
    if (secret.find('\0') != std::string_view::npos) {
        throw VornKeychainError(-1, "the secret contains a NUL byte");
    }
    SecretValue* value = secret_value_new(secret.data(), static_cast<gssize>(secret.size()), "text/plain");
    const std::string label = VornApplicationIdentity::current().name + " (" + serviceText + ")";
    ErrorHolder holder;
    GHashTable* attributes = secret_attributes_build(schema(), "service", serviceText.c_str(), "account",
                                                     accountText.c_str(), nullptr);
    const gboolean stored = secret_service_store_sync(nullptr, schema(), attributes, SECRET_COLLECTION_DEFAULT,
                                                      label.c_str(), value, nullptr, &holder.error);
    g_hash_table_unref(attributes);
    secret_value_unref(value);
    if (!stored) {
        const int status = holder.error != nullptr ? holder.error->code : -1;
        const std::string message = holder.error != nullptr ? holder.error->message : "unknown failure";
        throw VornKeychainError(status, message);
    }
}

std::optional<VornSecureBuffer> VornSecretServiceKeychain::load(std::string_view service, std::string_view account)
{
    const std::string serviceText(service);
    const std::string accountText(account);
    ErrorHolder holder;
    gchar* secret = secret_password_lookup_nonpageable_sync(schema(), nullptr, &holder.error, "service",
                                                            serviceText.c_str(), "account", accountText.c_str(),
                                                            nullptr);
    if (secret == nullptr) {
        if (holder.error != nullptr) {
            throw VornKeychainError(holder.error->code, holder.error->message);
        }
        return std::nullopt;
    }
    // Freed by libsecret, which wipes it; the copy is a wiping buffer.
    std::optional<VornSecureBuffer> result;
    if (g_utf8_validate(secret, -1, nullptr)) {
        result.emplace(std::string_view(secret));
    }
    secret_password_free(secret);
    return result;
}

void VornSecretServiceKeychain::remove(std::string_view service, std::string_view account) noexcept
{
    try {
        clearPair(std::string(service), std::string(account));
    } catch (const std::bad_alloc&) {
        // Removal never reports a failure; an item we could not remove stays until the next save replaces it.
    }
}

bool VornSecretServiceKeychain::contains(std::string_view service, std::string_view account) noexcept
{
    try {
        const std::string serviceText(service);
        const std::string accountText(account);
        ErrorHolder holder;
        // No unlock and no secret loading: the probe must never prompt.
        GList* items = secret_password_search_sync(schema(), SECRET_SEARCH_NONE, nullptr, &holder.error, "service",
                                                   serviceText.c_str(), "account", accountText.c_str(), nullptr);
        const bool found = items != nullptr;
        g_list_free_full(items, g_object_unref);
        return found;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

VornSecretServiceKeychain& VornSecretServiceKeychain::shared()
{
    static VornSecretServiceKeychain keychain;
    return keychain;
}
