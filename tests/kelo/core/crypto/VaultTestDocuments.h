#pragma once

#include <chrono>
#include <cstddef>
#include <string>

#include "ManualClock.h"
#include "SystemSources.h"
#include "kelo/core/models/VaultDocument.h"
#include "kelo/core/models/VaultItem.h"
#include "vornkit/core/VornUUID.h"

// Small realistic vault documents for envelope and store tests.
namespace VaultTestDocuments {

inline VaultDocument sample(const std::string& vaultName = "Work", std::size_t loginCount = 2)
{
    static const ManualClock clock(std::chrono::system_clock::time_point(std::chrono::seconds(1'760'000'000)));
    VaultDocument document{VaultDocument::currentSchemaVersion, vaultName, std::chrono::floor<std::chrono::seconds>(clock.now()),
                           std::chrono::floor<std::chrono::seconds>(clock.now()), {}, {"Personal", "Work"}};
    for (std::size_t i = 0; i < loginCount; ++i) {
        VaultItem login = VaultItem::makeNew(VaultItemKind::login, "Mail " + std::to_string(i),
                                             SecretEnvironment::personal, clock, systemRandom());
        login.username = "me" + std::to_string(i) + "@mail.example";
        login.password = "p@ss w0rd/ü " + std::to_string(i);
        login.url = "https://mail.example/";
        login.tags = {"mail", "personal"};
        document.items.push_back(login);
    }
    VaultItem env = VaultItem::makeNew(VaultItemKind::envSecret, "api .env", SecretEnvironment::production, clock,
                                       systemRandom());
    env.envEntries.push_back(EnvEntry{VornUUID::random(), "TOKEN", "tok_123 456", true, "main token"});
    document.items.push_back(env);
    return document;
}

} // namespace VaultTestDocuments
