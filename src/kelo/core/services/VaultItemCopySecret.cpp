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
        return !item.sshPublicKey.empty() ? item.sshPublicKey : item.sshPrivateKey;
    case VaultItemKind::secureNote:
        return item.notes;
    case VaultItemKind::paymentCard:
        return item.cardNumber;
    case VaultItemKind::passkey:
        return !item.passkeyCredentialID.empty() ? item.passkeyCredentialID : item.password;
    }
    return {}; // unreachable
}
