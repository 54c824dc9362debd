#include "kelo/core/services/VaultDemoFactory.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "kelo/core/crypto/PasswordGenerator.h"
#include "kelo/core/services/SSHKeyAndEnvServiceFingerprint.h"

namespace {

using TimePoint = std::chrono::system_clock::time_point;

constexpr std::string_view developerEmail = "dev@zarquelon.dev";
constexpr std::string_view operationsEmail = "ops@zarquelon.dev";
constexpr std::string_view stagingAdminEmail = "admin@staging.zarquelon.dev";
// A public key only; its private half was never kept.
constexpr std::string_view deployPublicKey =
    "ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAIPdCIRY6VbOUOlcWWEAaQSSCHRPZ75TnrXDrjIIrMvHn deploy@zarquelon.dev";
constexpr std::string_view fallbackFingerprint = "SHA256:demoFingerprint";

[[nodiscard]] std::chrono::sys_seconds daysBefore(TimePoint now, int days)
{
    return std::chrono::floor<std::chrono::seconds>(now) - std::chrono::seconds(std::int64_t{86400} * days);
}

[[nodiscard]] std::string generated(std::int64_t length, bool symbols, VornRandomSource& random)
{
    const PasswordGeneratorOptions options(length, true, true, true, symbols, true);
    return PasswordGenerator::generatePassword(options, random);
}

[[nodiscard]] EnvEntry envEntry(std::string key, std::string value, bool isSecret, std::string comment,
                                VornRandomSource& random)
{
    return EnvEntry{VornUUID::random(random), std::move(key), std::move(value), isSecret, std::move(comment)};
}

struct Dates {
    int createdDaysAgo;
    std::optional<int> passwordChangedDaysAgo; // nothing: the clock's time when the item is built
};

[[nodiscard]] VaultItem makeItem(VaultItemKind kind, std::string title, SecretEnvironment environment, bool favorite,
                                 std::vector<std::string> tags, Dates dates, TimePoint now, const VornClock& clock,
                                 VornRandomSource& random)
{
    VaultItem item = VaultItem::makeNew(kind, std::move(title), environment, clock, random);
    item.isFavorite = favorite;
    item.tags = std::move(tags);
    item.createdAt = daysBefore(now, dates.createdDaysAgo);
    item.updatedAt = daysBefore(now, 0);
    // Without a fixed age, the password dates from the clock's reading at creation (set by makeNew).
    if (dates.passwordChangedDaysAgo) {
        item.passwordChangedAt = daysBefore(now, *dates.passwordChangedDaysAgo);
    }
    return item;
}

} // namespace

namespace VaultDemoFactory {

VaultDocument makeDemoDocument(TimePoint now, const VornClock& clock, VornRandomSource& random)
{
    std::vector<VaultItem> items;
    const auto make = [&](VaultItemKind kind, std::string title, SecretEnvironment environment, bool favorite,
                          std::vector<std::string> tags, Dates dates) {
        return makeItem(kind, std::move(title), environment, favorite, std::move(tags), dates, now, clock, random);
    };

    VaultItem github = make(VaultItemKind::login, "GitHub \u2014 Personal & OSS", SecretEnvironment::development, true,
                            {"git", "dev", "2fa"}, {90, 30});
    github.username = developerEmail;
    github.password = generated(24, true, random);
    github.url = "https://github.com/login";
    github.totpURI = "otpauth://totp/GitHub:" + std::string(developerEmail) +
                     "?secret=MQRTV6KZ4NAW2LGC&issuer=GitHub&digits=6&period=30";
    github.customFields = {
        CustomSecretField{VornUUID::random(random), "SSH Host Alias", "github.com-personal", false},
        CustomSecretField{VornUUID::random(random), "Backup Code #1", "7F4K-9QZ2", true},
    };
    github.notes = "Primary engineering GitHub account with hardware recovery codes backed up offline.";
    items.push_back(std::move(github));

    VaultItem cloudflare = make(VaultItemKind::login, "Cloudflare Zero Trust Dashboard", SecretEnvironment::production,
                                true, {"infra", "dns", "2fa"}, {60, 20});
    cloudflare.username = operationsEmail;
    cloudflare.password = generated(26, true, random);
    cloudflare.url = "https://dash.cloudflare.com";
    cloudflare.totpURI = "otpauth://totp/Cloudflare:" + std::string(operationsEmail) +
                         "?secret=T5WKQHXR2MPLC7NAY4DVUJ3SEBOFZ6GI&issuer=Cloudflare&digits=6&period=30";
    cloudflare.notes = "DNS zones, R2 buckets & Workers production routing.";
    items.push_back(std::move(cloudflare));

    VaultItem dotenv = make(VaultItemKind::envSecret, "SaaS API \u2014 Production .env", SecretEnvironment::production,
                            true, {"dotenv", "backend", "prod"}, {45, std::nullopt});
    dotenv.url = "https://api.zarquelon.dev";
    dotenv.envEntries.push_back(envEntry("APP_ENV", "production", false, "Runtime environment", random));
    dotenv.envEntries.push_back(envEntry(
        "DATABASE_URL", "postgres://vorn_app:bT3qW8nE5hJ1sY6c@db.internal.zarquelon.dev:5432/saas_prod?sslmode=require",
        true, "", random));
    dotenv.envEntries.push_back(envEntry(
        "REDIS_URL", "rediss://default:Ha5Ue1Tj8Wn3Cz7q@cache.internal.zarquelon.dev:6379/0", true, "", random));
    dotenv.envEntries.push_back(
        envEntry("STRIPE_SECRET_KEY", "sk_live_trial_62BrindleCoveMockupToken4815", true, "", random));
    dotenv.envEntries.push_back(envEntry("JWT_SIGNING_SECRET", generated(40, false, random), true, "", random));
    dotenv.notes =
        "Inject directly into local CLI commands via VornKelo Secret Env Runner without writing .env to disk.";
    items.push_back(std::move(dotenv));

    VaultItem database = make(VaultItemKind::database, "Core Analytics Postgres (Local Tunnel)",
                              SecretEnvironment::staging, true, {"postgres", "vornquery"}, {30, std::nullopt});
    database.username = "postgres";
    database.password = generated(22, true, random);
    database.database.edit().host = "127.0.0.1";
    database.database.edit().port = 5432;
    database.database.edit().name = "vorn_analytics";
    database.database.edit().engine = "postgresql";
    database.notes = "Click 'Open in VornQuery' to jump directly into schema & SQL editor.";
    items.push_back(std::move(database));

    VaultItem ssh = make(VaultItemKind::sshKey, "Production Deploy Key (Ed25519)", SecretEnvironment::production, false,
                         {"ssh", "deploy", "ed25519"}, {50, std::nullopt});
    ssh.username = "deploy";
    ssh.url = "ssh://deploy@prod-01.zarquelon.dev";
    ssh.ssh.edit().privateKey = "-----BEGIN OPENSSH PRIVATE KEY-----\n"
                        "(Demo placeholder \u2014 click Generate Ed25519 to replace with a real keypair)\n"
                        "-----END OPENSSH PRIVATE KEY-----";
    ssh.ssh.edit().publicKey = deployPublicKey;
    ssh.ssh.edit().fingerprint = SSHKeyAndEnvService::computeOpenSSHFingerprint(deployPublicKey)
                             .value_or(std::string(fallbackFingerprint));
    ssh.ssh.edit().keyType = "ed25519";
    ssh.notes = "Load into ssh-agent on demand from the SSH Studio tab.";
    items.push_back(std::move(ssh));

    VaultItem token = make(VaultItemKind::apiToken, "Stripe Billing Restricted API Token",
                           SecretEnvironment::production, false, {"stripe", "billing", "api"}, {15, std::nullopt});
    token.username = "rk_live_billing_readonly";
    token.password = "rk_live_38HarborQuillMockKey50274619385";
    token.url = "https://dashboard.stripe.com/apikeys";
    token.notes = "Scoped to invoices:read and subscriptions:read.";
    items.push_back(std::move(token));

    VaultItem passkey = make(VaultItemKind::passkey, "Apple Developer & iCloud Passkey", SecretEnvironment::personal,
                             false, {"passkey", "apple"}, {10, std::nullopt});
    passkey.username = developerEmail;
    passkey.url = "https://developer.apple.com";
    passkey.passkey.edit().rpID = "apple.com";
    passkey.passkey.edit().credentialID = "cred_pk_4f9a2c7e1b8d3065a9e2";
    passkey.notes = "FIDO2 / WebAuthn resident passkey reference synced offline.";
    items.push_back(std::move(passkey));

    VaultItem card = make(VaultItemKind::paymentCard, "ZarquelOn Cloud Expense Card", SecretEnvironment::production,
                          false, {"finance", "cloud"}, {120, std::nullopt});
    card.card.edit().number = "4242 4242 4242 4242";
    card.card.edit().expiry = "08/28";
    card.card.edit().cvv = "318";
    card.card.edit().holder = "ZARQUELON LABS";
    card.notes = "Dedicated virtual card for AWS / Cloudflare / Apple Developer billing.";
    items.push_back(std::move(card));

    VaultItem legacy = make(VaultItemKind::login, "Legacy Staging Admin (Demo Didezoriro Alert)",
                            SecretEnvironment::staging, false, {"legacy", "demo"}, {240, 240});
    legacy.updatedAt = daysBefore(now, 240);
    legacy.username = stagingAdminEmail;
    // Deliberately weak (a keyboard run and repeats) so the audit has something to show.
    legacy.password = "asdf1234!asd";
    legacy.url = "https://gitlab.com";
    legacy.notes =
        "Demo item intentionally using a weak, stale password without 2FA so you can test Didezoriro's 1-click fix.";
    items.push_back(std::move(legacy));

    VaultItem note = make(VaultItemKind::secureNote, "Server Rack & Hardware Key Backup Notes",
                          SecretEnvironment::personal, false, {"recovery", "hardware"}, {40, std::nullopt});
    note.notes = "Primary YubiKey 5C NFC stored on desk.\n"
                 "Backup YubiKey stored in fireproof safe.\n"
                 "Vault recovery key printed and stored offline.";
    items.push_back(std::move(note));

    return VaultDocument{VaultDocument::currentSchemaVersion,
                         std::string(vaultName),
                         daysBefore(now, 0),
                         daysBefore(now, 0),
                         std::move(items),
                         {"Personal", "Work", "Infrastructure", "Finance"}};
}

} // namespace VaultDemoFactory
