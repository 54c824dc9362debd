#include "SystemSources.h"
#include "kelo/core/services/VaultDemoFactory.h"

#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "FakeRandomSource.h"
#include "ManualClock.h"
#include "kelo/core/crypto/OTPEngine.h"
#include "kelo/core/crypto/PasswordStrengthAnalyzer.h"

namespace {

using namespace std::chrono;
using TimePoint = system_clock::time_point;

const TimePoint now = TimePoint(seconds(1'760'000'000));
const TimePoint clockTime = TimePoint(seconds(1'760'000'123));

TimePoint daysAgo(int days)
{
    return now - seconds(std::int64_t{86400} * days);
}

class VaultDemoFactoryTest : public ::testing::Test {
protected:
    void SetUp() override { m_clock.set(clockTime); }

    [[nodiscard]] VaultDocument make()
    {
        return VaultDemoFactory::makeDemoDocument(now, m_clock, systemRandom());
    }

    ManualClock m_clock;
};

bool containsAny(const std::string& text, std::string_view set)
{
    return text.find_first_of(set) != std::string::npos;
}

} // namespace

TEST_F(VaultDemoFactoryTest, DocumentHeader)
{
    const VaultDocument document = make();
    EXPECT_EQ(document.schemaVersion, 1);
    EXPECT_EQ(document.vaultName, "VornKelo Developer Demo Vault");
    EXPECT_EQ(document.createdAt, now);
    EXPECT_EQ(document.updatedAt, now);
    EXPECT_EQ(document.folders, (std::vector<std::string>{"Personal", "Work", "Infrastructure", "Finance"}));
}

TEST_F(VaultDemoFactoryTest, ItemsInTableOrderWithTheirDatesAndFlags)
{
    struct Row {
        std::string title;
        VaultItemKind kind;
        SecretEnvironment environment;
        bool favorite;
        std::vector<std::string> tags;
        int createdDaysAgo;
        std::optional<int> changedDaysAgo;
    };
    const std::vector<Row> rows{
        {"GitHub \u2014 Personal & OSS", VaultItemKind::login, SecretEnvironment::development, true,
         {"git", "dev", "2fa"}, 90, 30},
        {"Cloudflare Zero Trust Dashboard", VaultItemKind::login, SecretEnvironment::production, true,
         {"infra", "dns", "2fa"}, 60, 20},
        {"SaaS API \u2014 Production .env", VaultItemKind::envSecret, SecretEnvironment::production, true,
         {"dotenv", "backend", "prod"}, 45, std::nullopt},
        {"Core Analytics Postgres (Local Tunnel)", VaultItemKind::database, SecretEnvironment::staging, true,
         {"postgres", "vornquery"}, 30, std::nullopt},
        {"Production Deploy Key (Ed25519)", VaultItemKind::sshKey, SecretEnvironment::production, false,
         {"ssh", "deploy", "ed25519"}, 50, std::nullopt},
        {"Stripe Billing Restricted API Token", VaultItemKind::apiToken, SecretEnvironment::production, false,
         {"stripe", "billing", "api"}, 15, std::nullopt},
        {"Apple Developer & iCloud Passkey", VaultItemKind::passkey, SecretEnvironment::personal, false,
         {"passkey", "apple"}, 10, std::nullopt},
        {"ZarquelOn Cloud Expense Card", VaultItemKind::paymentCard, SecretEnvironment::production, false,
         {"finance", "cloud"}, 120, std::nullopt},
        {"Legacy Staging Admin (Demo Didezoriro Alert)", VaultItemKind::login, SecretEnvironment::staging, false,
         {"legacy", "demo"}, 240, 240},
        {"Server Rack & Hardware Key Backup Notes", VaultItemKind::secureNote, SecretEnvironment::personal, false,
         {"recovery", "hardware"}, 40, std::nullopt},
    };
    const VaultDocument document = make();
    ASSERT_EQ(document.items.size(), rows.size());
    std::set<std::string> ids;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Row& row = rows[i];
        const VaultItem& item = document.items[i];
        SCOPED_TRACE(row.title);
        EXPECT_EQ(item.title, row.title);
        EXPECT_EQ(item.kind, row.kind);
        EXPECT_EQ(item.environment, row.environment);
        EXPECT_EQ(item.isFavorite, row.favorite);
        EXPECT_EQ(item.tags, row.tags);
        EXPECT_EQ(item.createdAt, daysAgo(row.createdDaysAgo));
        EXPECT_EQ(item.passwordChangedAt, row.changedDaysAgo ? daysAgo(*row.changedDaysAgo) : clockTime);
        EXPECT_EQ(item.updatedAt, i == 8 ? daysAgo(240) : now);
        EXPECT_FALSE(item.deletedAt.has_value());
        EXPECT_TRUE(item.passwordHistory.empty());
        EXPECT_TRUE(item.attachments.empty());
        EXPECT_EQ(item.customFields.empty(), i != 0);
        EXPECT_EQ(item.envEntries.empty(), i != 2);
        ids.insert(item.id.string());
    }
    EXPECT_EQ(ids.size(), rows.size());
}

TEST_F(VaultDemoFactoryTest, LoginsCarryLiveTOTPAndGeneratedPasswords)
{
    const VaultDocument document = make();
    const VaultItem& github = document.items[0];
    EXPECT_EQ(github.totpURI, "otpauth://totp/GitHub:" + github.username +
                                  "?secret=MQRTV6KZ4NAW2LGC&issuer=GitHub&digits=6&period=30");
    const OTPConfiguration githubTOTP = OTPEngine::parseURIOrSecret(github.totpURI);
    EXPECT_EQ(githubTOTP.issuer, "GitHub");
    EXPECT_EQ(githubTOTP.accountName, github.username);
    EXPECT_TRUE(OTPEngine::snapshot(std::string_view(github.totpURI), now).has_value());
    EXPECT_TRUE(github.url.starts_with("https://") && github.url.ends_with("/login"));
    ASSERT_EQ(github.customFields.size(), 2u);
    EXPECT_EQ(github.customFields[0].label, "SSH Host Alias");
    EXPECT_FALSE(github.customFields[0].isConcealed);
    EXPECT_TRUE(github.customFields[0].value.ends_with("-personal"));
    EXPECT_EQ(github.customFields[1].label, "Backup Code #1");
    EXPECT_TRUE(github.customFields[1].isConcealed);
    EXPECT_EQ(github.customFields[1].value.size(), 9u);
    EXPECT_EQ(github.customFields[1].value[4], '-');

    const VaultItem& cloudflare = document.items[1];
    EXPECT_EQ(cloudflare.totpURI, "otpauth://totp/Cloudflare:" + cloudflare.username +
                                      "?secret=T5WKQHXR2MPLC7NAY4DVUJ3SEBOFZ6GI&issuer=Cloudflare&digits=6&period=30");
    EXPECT_TRUE(OTPEngine::snapshot(std::string_view(cloudflare.totpURI), now).has_value());

    EXPECT_EQ(document.items[6].username, github.username);

    const std::vector<std::pair<std::string, std::size_t>> passwords{
        {github.password, 24}, {cloudflare.password, 26}, {document.items[3].password, 22}};
    for (const auto& [password, length] : passwords) {
        SCOPED_TRACE(length);
        EXPECT_EQ(password.size(), length);
        EXPECT_TRUE(containsAny(password, "ABCDEFGHJKLMNPQRSTUVWXYZ"));
        EXPECT_TRUE(containsAny(password, "abcdefghijkmnopqrstuvwxyz"));
        EXPECT_TRUE(containsAny(password, "23456789"));
        EXPECT_TRUE(containsAny(password, "!@#$%^&*()-_=+[]{}?:~"));
        EXPECT_FALSE(containsAny(password, "0O1lI"));
    }
    // Each call draws fresh passwords.
    EXPECT_NE(make().items[0].password, github.password);
}

TEST_F(VaultDemoFactoryTest, EnvBundleEntries)
{
    const VaultDocument document = make();
    const VaultItem& dotenv = document.items[2];
    EXPECT_TRUE(dotenv.username.empty() && dotenv.password.empty() && dotenv.totpURI.empty());
    ASSERT_EQ(dotenv.envEntries.size(), 5u);
    const std::vector<std::string> keys{"APP_ENV", "DATABASE_URL", "REDIS_URL", "STRIPE_SECRET_KEY",
                                        "JWT_SIGNING_SECRET"};
    std::set<std::string> ids;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        EXPECT_EQ(dotenv.envEntries[i].key, keys[i]);
        EXPECT_EQ(dotenv.envEntries[i].isSecret, i != 0);
        EXPECT_EQ(dotenv.envEntries[i].comment, i == 0 ? "Runtime environment" : "");
        ids.insert(dotenv.envEntries[i].id.string());
    }
    EXPECT_EQ(ids.size(), 5u);
    EXPECT_EQ(dotenv.envEntries[0].value, "production");
    const std::string& database = dotenv.envEntries[1].value;
    EXPECT_TRUE(database.starts_with("postgres://vorn_app:bT3qW8nE5hJ1sY6c@"));
    EXPECT_TRUE(database.ends_with(":5432/saas_prod?sslmode=require"));
    const std::string& redis = dotenv.envEntries[2].value;
    EXPECT_TRUE(redis.starts_with("rediss://default:Ha5Ue1Tj8Wn3Cz7q@"));
    EXPECT_TRUE(redis.ends_with(":6379/0"));
    EXPECT_TRUE(dotenv.envEntries[3].value.ends_with("trial_62BrindleCoveMockupToken4815"));
    const std::string& jwt = dotenv.envEntries[4].value;
    EXPECT_EQ(jwt.size(), 40u);
    EXPECT_FALSE(containsAny(jwt, "!@#$%^&*()-_=+[]{}?:~0O1lI"));
}

TEST_F(VaultDemoFactoryTest, DatabaseSSHTokenPasskeyCardAndNoteFields)
{
    const VaultDocument document = make();
    const VaultItem& database = document.items[3];
    EXPECT_EQ(database.username, "postgres");
    EXPECT_EQ(database.database->host, "127.0.0.1");
    EXPECT_EQ(database.database->port, 5432);
    EXPECT_EQ(database.database->name, "vorn_analytics");
    EXPECT_EQ(database.database->engine, "postgresql");
    EXPECT_TRUE(database.url.empty() && database.totpURI.empty());

    const VaultItem& ssh = document.items[4];
    EXPECT_EQ(ssh.username, "deploy");
    EXPECT_TRUE(ssh.url.starts_with("ssh://deploy@"));
    EXPECT_EQ(ssh.ssh->keyType, "ed25519");
    EXPECT_EQ(ssh.ssh->privateKey, "-----BEGIN OPENSSH PRIVATE KEY-----\n"
                                 "(Demo placeholder \u2014 click Generate Ed25519 to replace with a real keypair)\n"
                                 "-----END OPENSSH PRIVATE KEY-----");
    EXPECT_TRUE(ssh.ssh->publicKey.starts_with("ssh-ed25519 "));
    const std::string blob = ssh.ssh->publicKey.substr(12, ssh.ssh->publicKey.find(' ', 12) - 12);
    EXPECT_EQ(blob.size(), 68u);
    // What `ssh-keygen -lf` prints for this key.
    EXPECT_EQ(ssh.ssh->fingerprint, "SHA256:NXhTMFO27FPoLfo/IRB96Rm1A0QyOCJSI/7k3c2I1VY");

    const VaultItem& token = document.items[5];
    EXPECT_TRUE(token.username.ends_with("billing_readonly"));
    EXPECT_TRUE(token.password.ends_with("38HarborQuillMockKey50274619385"));
    EXPECT_EQ(token.username.substr(0, token.username.size() - 16),
              token.password.substr(0, token.password.size() - 31));
    EXPECT_TRUE(token.url.starts_with("https://") && token.url.ends_with("/apikeys"));

    const VaultItem& passkey = document.items[6];
    EXPECT_EQ(passkey.passkey->credentialID.size(), 28u);
    EXPECT_TRUE(passkey.passkey->credentialID.starts_with("cred_pk_"));
    EXPECT_EQ(passkey.passkey->credentialID.find_first_not_of("0123456789abcdef", 8), std::string::npos);
    EXPECT_FALSE(passkey.passkey->rpID.empty());
    EXPECT_TRUE(passkey.password.empty());

    const VaultItem& card = document.items[7];
    EXPECT_EQ(card.card->number.size(), 19u);
    EXPECT_EQ(card.card->expiry, "08/28");
    EXPECT_EQ(card.card->cvv.size(), 3u);
    EXPECT_EQ(card.card->holder, "ZARQUELON LABS");
    EXPECT_TRUE(card.username.empty() && card.password.empty() && card.url.empty());

    EXPECT_EQ(document.items[9].notes, "Primary YubiKey 5C NFC stored on desk.\n"
                                       "Backup YubiKey stored in fireproof safe.\n"
                                       "Vault recovery key printed and stored offline.");
}

TEST_F(VaultDemoFactoryTest, LegacyLoginIsWeakStaleAndWithoutSecondFactor)
{
    const VaultDocument document = make();
    const VaultItem& legacy = document.items[8];
    EXPECT_EQ(legacy.password.size(), 12u);
    EXPECT_LE(PasswordStrengthAnalyzer::analyze(legacy.password).score, 54);
    EXPECT_TRUE(legacy.totpURI.empty());
    EXPECT_TRUE(legacy.url.starts_with("https://"));
    EXPECT_EQ(legacy.passwordChangedAt, daysAgo(240));
}

TEST_F(VaultDemoFactoryTest, FieldsNotNamedKeepNewItemDefaults)
{
    const VaultDocument document = make();
    const VaultItem& note = document.items[9];
    EXPECT_TRUE(note.username.empty() && note.password.empty() && note.url.empty() && note.totpURI.empty());
    EXPECT_EQ(note.ssh->keyType, "ed25519");
    EXPECT_EQ(note.database->host, "127.0.0.1");
    EXPECT_EQ(note.database->port, 5432);
    EXPECT_EQ(note.database->engine, "postgresql");
    EXPECT_TRUE(document.items[0].card->number.empty());
}

TEST_F(VaultDemoFactoryTest, EveryIdentifierAndPasswordComesFromTheGivenRandomSource)
{
    // A pattern of prime length, so neither ids nor passwords repeat it in step.
    std::vector<std::uint8_t> pattern;
    for (int i = 0; i < 251; ++i) {
        pattern.push_back(static_cast<std::uint8_t>(i * 37 + 11));
    }
    FakeRandomSource first(pattern);
    FakeRandomSource second(pattern);
    const VaultDocument a = VaultDemoFactory::makeDemoDocument(now, m_clock, first);
    const VaultDocument b = VaultDemoFactory::makeDemoDocument(now, m_clock, second);
    EXPECT_EQ(a, b);
    ASSERT_FALSE(a.items.empty());
    EXPECT_EQ(a.items[0].id, b.items[0].id);
    EXPECT_EQ(a.items[0].password, b.items[0].password);
    EXPECT_GT(first.bytesDrawn(), 0U);
    EXPECT_EQ(first.bytesDrawn(), second.bytesDrawn());

    FakeRandomSource failing = FakeRandomSource::failing();
    EXPECT_THROW(static_cast<void>(VaultDemoFactory::makeDemoDocument(now, m_clock, failing)), VornRandomFailure);
}
