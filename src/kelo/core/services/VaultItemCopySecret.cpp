/*
 * Picks one string from an item by its kind, mostly a stored field as it stands; only an env
 * bundle has its text built on each call.
 */
#include "kelo/core/services/VaultItemCopySecret.h"

#include "kelo/core/services/ImportExportEngineDotEnv.h"

std::string effectiveCopySecret(const VaultItem& item)
{
    switch (item.kind) {
    case VaultItemKind::login:
    case VaultItemKind::database:
    case VaultItemKind::apiToken:
        return item.password;
    case VaultItemKind::envSecret:
        return ImportExportEngine::serializeDotEnv(item.envEntries);
    case VaultItemKind::sshKey:
        // The private key is given out only when the public one is empty; `ssh` must be set for
        // this kind.
        return !item.ssh->publicKey.empty() ? item.ssh->publicKey : item.ssh->privateKey;
    case VaultItemKind::secureNote:
        return item.notes;
    case VaultItemKind::paymentCard:
        return item.card->number;
    case VaultItemKind::passkey:
        // An empty credential ID falls back to the password, which may be empty too.
        return !item.passkey->credentialID.empty() ? item.passkey->credentialID : item.password;
    }
    return {}; // unreachable
}
