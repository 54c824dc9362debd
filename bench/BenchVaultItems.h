#pragma once

#include <chrono>
#include <string>

#include "BenchSources.h"
#include "kelo/core/models/VaultItem.h"

// The items of the 10,000-item vault the item list and studio benchmarks run on: every kind, tags,
// environments, favourites, one-time codes and .env entries spread over them as in a developer's vault.
namespace BenchVaultItems {

constexpr int itemCount = 10'000;

inline VaultItem item(int index, VaultItem::Date now)
{
    static constexpr VaultItemKind kinds[] = {VaultItemKind::login,    VaultItemKind::login,     VaultItemKind::apiToken,
                                              VaultItemKind::database, VaultItemKind::envSecret, VaultItemKind::sshKey,
                                              VaultItemKind::secureNote, VaultItemKind::paymentCard};
    static constexpr const char* services[] = {"github", "cloudflare", "stripe", "postgres", "aws", "gitlab", "vercel"};
    VaultItem item;
    item.id = VornUUID::random(BenchSources::random());
    item.kind = kinds[index % 8];
    const std::string service = services[index % 7];
    item.title = service + " account " + std::to_string(index);
    item.username = "user" + std::to_string(index) + "@" + service + ".example";
    item.password = "pw-" + std::to_string(index * 7919);
    item.url = "https://" + service + ".example/login";
    item.tags = {service, index % 3 == 0 ? "prod" : "dev"};
    item.environment = static_cast<SecretEnvironment>(index % 4);
    item.isFavorite = index % 11 == 0;
    if (index % 5 == 0) {
        item.totpURI = "otpauth://totp/" + service + ":u?secret=JBSWY3DPEHPK3PXP&issuer=" + service;
    }
    if (item.kind == VaultItemKind::envSecret) {
        item.envEntries.push_back(EnvEntry{VornUUID::random(BenchSources::random()), "API_KEY",
                                           "k" + std::to_string(index), true, ""});
    }
    item.notes = "note for " + service;
    item.createdAt = now - std::chrono::seconds(index * 60);
    item.updatedAt = now - std::chrono::seconds((index * 7919) % 100'000);
    item.passwordChangedAt = item.updatedAt;
    return item;
}

// The item as the editor sheet saves it after a small edit: a new password and a longer note.
inline VaultItem edited(VaultItem item)
{
    item.password += "x";
    item.notes += " edited";
    return item;
}

} // namespace BenchVaultItems
