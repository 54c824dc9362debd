#pragma once

#include <chrono>
#include <string>

#include "SystemSources.h"
#include "kelo/core/models/VaultDocument.h"
#include "kelo/core/models/VaultItem.h"
#include "vornkit/core/VornUUID.h"

// The vault every CLI test opens: one item of each shape the commands treat differently, with fixed
// identifiers so that printed rows can be compared byte for byte.
namespace CLITestVault {

inline constexpr const char* password = "correct horse battery staple";
inline constexpr const char* githubId = "1A2B3C4D-5E6F-4A1B-8C2D-3E4F5A6B7C8D";
inline constexpr const char* bundleId = "2B3C4D5E-6F70-4B1C-9D2E-3F4A5B6C7D8E";
inline constexpr const char* cardId = "3C4D5E6F-7081-4C2D-8E3F-4A5B6C7D8E9F";
inline constexpr const char* sshId = "4D5E6F70-8192-4D3E-9F4A-5B6C7D8E9FA0";
inline constexpr const char* noteId = "5E6F7081-92A3-4E4F-8A5B-6C7D8E9FA0B1";
inline constexpr const char* trashedId = "6F708192-A3B4-4F5A-9B6C-7D8E9FA0B1C2";
// Begins with "fb": a lookup taking any identifier prefix would pick it for the query "fb".
inline constexpr const char* fbPrefixId = "FB000000-0000-4000-8000-000000000001";
inline constexpr const char* fbTitleId = "7A8B9C0D-1E2F-4A3B-8C4D-5E6F7A8B9C0D";
inline constexpr const char* blankTotpId = "8B9C0D1E-2F3A-4B4C-9D5E-6F7A8B9C0D1E";
inline constexpr const char* totpSecret = "JBSWY3DPEHPK3PXP";
inline constexpr const char* hostileId = "9C0D1E2F-3A4B-4C5D-8E6F-7A8B9C0D1E2F";

// Text an imported item can carry: an escape sequence that retitles the terminal and rings its bell, a line
// feed followed by a forged row, DEL and the one-byte CSI (U+009B) that some terminals obey.
inline const std::string hostileTitle =
    std::string("Trap\x1b]0;owned\x07\nFAKE0000  [login      ]  Bank") + "\x7f" + "\xc2\x9b" + "2J";
// Clears the screen; the NUL must survive too.
inline const std::string hostilePassword("pw\x1b[2J\0end", 10);
inline const std::string hostileNotes = "line1\r\nline2\tcol\x1b[A";

inline VornUUID uuid(const char* text)
{
    return *VornUUID::parse(text);
}

inline EnvEntry envEntry(const char* key, const char* value)
{
    return EnvEntry{.id = VornUUID::random(), .key = key, .value = value, .isSecret = false, .comment = ""};
}

inline VaultItem item(const char* id, VaultItemKind kind, const char* title, SecretEnvironment environment)
{
    VaultItem made = VaultItem::makeNew(kind, title, environment, systemClock(), systemRandom());
    made.id = uuid(id);
    return made;
}

inline VaultDocument document()
{
    VaultDocument document;
    document.vaultName = "CLI test vault";
    document.createdAt = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
    document.updatedAt = document.createdAt;

    VaultItem github = item(githubId, VaultItemKind::login, "GitHub", SecretEnvironment::development);
    github.username = "octo";
    github.password = "gh-secret-1";
    github.url = "https://github.com/login";
    github.totpURI = std::string("otpauth://totp/GitHub:octo?secret=") + totpSecret + "&issuer=GitHub";
    github.notes = "first note";
    github.customFields.push_back(
        CustomSecretField{.id = VornUUID::random(), .label = "API_KEY", .value = "custom-api", .isConcealed = true});
    document.items.push_back(github);

    VaultItem bundle = item(bundleId, VaultItemKind::envSecret, "api-env", SecretEnvironment::staging);
    bundle.envEntries = {envEntry("PORT", "3000"), envEntry("DATABASE_URL", "postgres://db.local/app"),
                         envEntry("PORT", "4000"), envEntry("api_key", "env-api-key")};
    document.items.push_back(bundle);

    VaultItem card = item(cardId, VaultItemKind::paymentCard, "Visa", SecretEnvironment::production);
    card.card.edit().number = "4111111111111111";
    document.items.push_back(card);

    VaultItem ssh = item(sshId, VaultItemKind::sshKey, "deploy key", SecretEnvironment::personal);
    ssh.ssh.edit().publicKey = "ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAIExample deploy";
    document.items.push_back(ssh);

    VaultItem note = item(noteId, VaultItemKind::secureNote, "Recovery codes", SecretEnvironment::personal);
    note.notes = "code-1\ncode-2";
    document.items.push_back(note);

    VaultItem trashed = item(trashedId, VaultItemKind::login, "Trashed login", SecretEnvironment::personal);
    trashed.password = "trashed-secret";
    trashed.deletedAt = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
    document.items.push_back(trashed);

    VaultItem fbPrefix = item(fbPrefixId, VaultItemKind::login, "Other site", SecretEnvironment::personal);
    fbPrefix.password = "other-secret";
    document.items.push_back(fbPrefix);

    VaultItem fbTitle = item(fbTitleId, VaultItemKind::login, "FB", SecretEnvironment::personal);
    fbTitle.password = "fb-secret";
    document.items.push_back(fbTitle);

    VaultItem blankTotp = item(blankTotpId, VaultItemKind::apiToken, "Blank TOTP", SecretEnvironment::personal);
    blankTotp.password = "token-1";
    blankTotp.totpURI = "   ";
    document.items.push_back(blankTotp);
    return document;
}

// The standard vault plus one login whose texts hold control characters and whose TOTP setup is unusable.
inline VaultDocument withHostileItem()
{
    VaultDocument hostile = document();
    VaultItem trap = item(hostileId, VaultItemKind::login, "", SecretEnvironment::production);
    trap.title = hostileTitle;
    trap.password = hostilePassword;
    trap.notes = hostileNotes;
    trap.username = std::string("user") + "\xc2\x9b" + "31m";
    trap.totpURI = "!!!";
    hostile.items.push_back(trap);
    return hostile;
}

// Every item in the trash: `list` shows nothing.
inline VaultDocument allTrashed()
{
    VaultDocument trashed = document();
    for (VaultItem& each : trashed.items) {
        each.deletedAt = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
    }
    return trashed;
}

} // namespace CLITestVault
