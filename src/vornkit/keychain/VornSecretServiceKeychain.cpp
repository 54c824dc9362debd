#include "vornkit/keychain/VornSecretServiceKeychain.h"

#include <libsecret/secret.h>

#include <string>

#include "vornkit/core/VornApplicationIdentity.h"
#include "vornkit/keychain/VornKeychainError.h"
#include "vornkit/system/VornSharedLibrary.h"

namespace {

// The libsecret functions this file calls. libsecret, and the GIO, GObject, mount and SELinux libraries it pulls
// in, load when the keyring is first used; GLib itself is already there with Qt.
struct SecretFunctions {
    decltype(&secret_password_clear_sync) passwordClear;
    decltype(&secret_password_lookup_nonpageable_sync) passwordLookupNonpageable;
    decltype(&secret_password_search_sync) passwordSearch;
    decltype(&secret_password_free) passwordFree;
    decltype(&secret_value_new) valueNew;
    decltype(&secret_value_unref) valueUnref;
    decltype(&secret_attributes_build) attributesBuild;
    decltype(&secret_service_store_sync) serviceStore;
    // GObject comes with libsecret, so its one function here is looked up through it.
    decltype(&g_object_unref) objectUnref;

    explicit SecretFunctions(const VornSharedLibrary& library)
        : passwordClear(VORN_LIBRARY_FUNCTION(library, secret_password_clear_sync)),
          passwordLookupNonpageable(VORN_LIBRARY_FUNCTION(library, secret_password_lookup_nonpageable_sync)),
          passwordSearch(VORN_LIBRARY_FUNCTION(library, secret_password_search_sync)),
          passwordFree(VORN_LIBRARY_FUNCTION(library, secret_password_free)),
          valueNew(VORN_LIBRARY_FUNCTION(library, secret_value_new)),
          valueUnref(VORN_LIBRARY_FUNCTION(library, secret_value_unref)),
          attributesBuild(VORN_LIBRARY_FUNCTION(library, secret_attributes_build)),
          serviceStore(VORN_LIBRARY_FUNCTION(library, secret_service_store_sync)),
          objectUnref(VORN_LIBRARY_FUNCTION(library, g_object_unref))
    {
    }
};

// Throws VornKeychainError, as any keyring that cannot answer does, when libsecret cannot be loaded.
const SecretFunctions& secretFunctions()
{
    static VornLazyLibrary<SecretFunctions> library("libsecret-1.so.0");
    try {
        return library.get();
    } catch (const VornSharedLibraryError& error) {
        throw VornKeychainError(-1, error.what());
    }
}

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

void clearPair(const SecretFunctions& functions, const std::string& service, const std::string& account)
{
    ErrorHolder holder;
    functions.passwordClear(schema(), nullptr, &holder.error, "service", service.c_str(), "account", account.c_str(),
                            nullptr);
}

} // namespace

void VornSecretServiceKeychain::save(std::string_view secret, std::string_view service, std::string_view account)
{
    const SecretFunctions& functions = secretFunctions();
    const std::string serviceText(service);
    const std::string accountText(account);
    clearPair(functions, serviceText, accountText);

    // libsecret takes the secret as a C string; a NUL inside would silently cut it short.
    if (secret.find('\0') != std::string_view::npos) {
        throw VornKeychainError(-1, "the secret contains a NUL byte");
    }
    SecretValue* value = functions.valueNew(secret.data(), static_cast<gssize>(secret.size()), "text/plain");
    const std::string label = VornApplicationIdentity::current().name + " (" + serviceText + ")";
    ErrorHolder holder;
    GHashTable* attributes = functions.attributesBuild(schema(), "service", serviceText.c_str(), "account",
                                                     accountText.c_str(), nullptr);
    const gboolean stored = functions.serviceStore(nullptr, schema(), attributes, SECRET_COLLECTION_DEFAULT,
                                                      label.c_str(), value, nullptr, &holder.error);
    g_hash_table_unref(attributes);
    functions.valueUnref(value);
    if (!stored) {
        const int status = holder.error != nullptr ? holder.error->code : -1;
        const std::string message = holder.error != nullptr ? holder.error->message : "unknown failure";
        throw VornKeychainError(status, message);
    }
}

std::optional<VornSecureBuffer> VornSecretServiceKeychain::load(std::string_view service, std::string_view account)
{
    const SecretFunctions& functions = secretFunctions();
    const std::string serviceText(service);
    const std::string accountText(account);
    ErrorHolder holder;
    gchar* secret = functions.passwordLookupNonpageable(schema(), nullptr, &holder.error, "service",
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
    functions.passwordFree(secret);
    return result;
}

void VornSecretServiceKeychain::remove(std::string_view service, std::string_view account) noexcept
{
    try {
        clearPair(secretFunctions(), std::string(service), std::string(account));
    } catch (const std::bad_alloc&) {
        // Removal never reports a failure; an item we could not remove stays until the next save replaces it.
    } catch (const VornKeychainError&) {
        // Nor does a keyring that cannot be reached.
    }
}

bool VornSecretServiceKeychain::contains(std::string_view service, std::string_view account) noexcept
{
    try {
        const SecretFunctions& functions = secretFunctions();
        const std::string serviceText(service);
        const std::string accountText(account);
        ErrorHolder holder;
        // No unlock and no secret loading: the probe must never prompt.
        GList* items = functions.passwordSearch(schema(), SECRET_SEARCH_NONE, nullptr, &holder.error, "service",
                                                   serviceText.c_str(), "account", accountText.c_str(), nullptr);
        const bool found = items != nullptr;
        g_list_free_full(items, functions.objectUnref);
        return found;
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const VornKeychainError&) {
        return false;
    }
}

VornSecretServiceKeychain& VornSecretServiceKeychain::shared()
{
    static VornSecretServiceKeychain keychain;
    return keychain;
}
