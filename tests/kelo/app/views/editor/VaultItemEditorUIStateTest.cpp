#include "SystemSources.h"
#include "kelo/app/views/editor/VaultItemEditorUIState.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <chrono>

#include <QtCore/QCoreApplication>

#include "VornQtTestSupport.h"

#include "FakeRandomSource.h"
#include "ManualClock.h"
#include "kelo/core/services/ImportExportError.h"
#include "kelo/core/services/QRCodeService.h"
#include "kelo/core/services/SSHKeyAndEnvServiceFingerprint.h"

namespace {

EnvEntry editorStateEnv(std::string key, std::string value)
{
    EnvEntry entry;
    entry.id = VornUUID::random();
    entry.key = std::move(key);
    entry.value = std::move(value);
    return entry;
}

CustomSecretField editorStateField(std::string label, std::string value)
{
    CustomSecretField field;
    field.id = VornUUID::random();
    field.label = std::move(label);
    field.value = std::move(value);
    return field;
}

std::vector<std::string> editorStateKeys(const VaultItem& item)
{
    std::vector<std::string> keys;
    for (const EnvEntry& entry : item.envEntries) {
        keys.push_back(entry.key);
    }
    return keys;
}

std::vector<std::string> editorStateLabels(const VaultItem& item)
{
    std::vector<std::string> labels;
    for (const CustomSecretField& field : item.customFields) {
        labels.push_back(field.label);
    }
    return labels;
}

} // namespace

TEST(VaultItemEditorSaveRules, CleansTagsEntriesAndFieldsAsTable)
{
    struct Case {
        const char* name;
        std::string tagsText;
        std::vector<std::string> keys;
        std::vector<std::string> labels;
        std::vector<std::string> expectedTags;
        std::vector<std::string> expectedKeys;
        std::vector<std::string> expectedLabels;
    };
    const std::vector<Case> cases = {
        {"pieces trimmed and blanks dropped", "prod,   , dev,,2fa  ", {}, {}, {"prod", "dev", "2fa"}, {}, {}},
        {"repeats, order and case kept", "B, a, B, A", {}, {}, {"B", "a", "B", "A"}, {}, {}},
        {"empty text clears tags", "", {}, {}, {}, {}, {}},
        {"only commas", ",,, ,", {}, {}, {}, {}, {}},
        {"line breaks count as white space", "\n ops \t,\r\n", {}, {}, {"ops"}, {}, {}},
        {"blank keys dropped, padded keys kept untrimmed",
         "",
         {"", "   ", " API_KEY ", "\t\n", "DB"},
         {},
         {},
         {" API_KEY ", "DB"},
         {}},
        {"blank labels dropped, empty values kept",
         "",
         {},
         {"", " \u00A0 ", "PIN", " note "},
         {},
         {},
         {"PIN", " note "}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VaultItem draft = VaultItem::makeNew(VaultItemKind::envSecret, "  Title  ", SecretEnvironment::staging,
                                             systemClock(), systemRandom());
        draft.tags = {"old", "tags"};
        for (const std::string& key : c.keys) {
            draft.envEntries.push_back(editorStateEnv(key, "value"));
        }
        for (const std::string& label : c.labels) {
            draft.customFields.push_back(editorStateField(label, ""));
        }
        const VaultItem saved = VaultItemEditorUIState::cleanedForSave(draft, c.tagsText);
        EXPECT_EQ(saved.tags, c.expectedTags);
        EXPECT_EQ(editorStateKeys(saved), c.expectedKeys);
        EXPECT_EQ(editorStateLabels(saved), c.expectedLabels);
        // Nothing else changes: the title is kept untrimmed, the draft itself is left alone.
        EXPECT_EQ(saved.title, "  Title  ");
        EXPECT_EQ(saved.environment, SecretEnvironment::staging);
        EXPECT_EQ(draft.tags, (std::vector<std::string>{"old", "tags"}));
    }
}

TEST(VaultItemEditorSaveRules, SaveNeedsATitleBeyondWhiteSpace)
{
    VaultItemEditorUIState state(std::nullopt, VaultItemKind::login, systemClock(), systemRandom());
    EXPECT_FALSE(state.canSave());
    state.editDraft([](VaultItem& d) { d.title = " \t\n "; });
    EXPECT_FALSE(state.canSave());
    state.editDraft([](VaultItem& d) { d.title = "  GitHub "; });
    EXPECT_TRUE(state.canSave());
    EXPECT_EQ(state.cleanedForSave().title, "  GitHub ");
}

TEST(VaultItemEditorUIStateTest, NewDraftCarriesTheEditorDefaultsForEveryKind)
{
    ManualClock clock;
    FakeRandomSource random;
    for (VaultItemKind kind : VaultItemKinds::allCases) {
        SCOPED_TRACE(std::string(rawValue(kind)));
        VaultItemEditorUIState state(std::nullopt, kind, clock, random);
        const VaultItem& d = state.draft();
        EXPECT_EQ(d.kind, kind);
        EXPECT_EQ(d.environment, SecretEnvironment::development);
        EXPECT_EQ(d.ssh->keyType, "ed25519");
        EXPECT_EQ(d.database->host, "127.0.0.1");
        EXPECT_EQ(d.database->port, 5432);
        EXPECT_EQ(d.database->engine, "postgresql");
        EXPECT_TRUE(d.title.empty());
        EXPECT_FALSE(d.isFavorite);
        EXPECT_FALSE(d.deletedAt.has_value());
        EXPECT_TRUE(state.tagsText().empty());
    }
    VaultItemEditorUIState first(std::nullopt, VaultItemKind::login, systemClock(), systemRandom());
    VaultItemEditorUIState second(std::nullopt, VaultItemKind::login, systemClock(), systemRandom());
    EXPECT_NE(first.draft().id, second.draft().id);
}

// Rows added later, and entries of a pasted .env text, take their ids from the source the editor was given.
TEST(VaultItemEditorUIStateTest, AddedRowsDrawTheirIdsFromTheEditorsRandomSource)
{
    const std::vector<std::uint8_t> pattern = {0x21, 0x43, 0x65, 0x87, 0xA9};
    FakeRandomSource random(pattern);
    FakeRandomSource replay(pattern);
    VaultItemEditorUIState state(std::nullopt, VaultItemKind::envSecret, systemClock(), random);
    EXPECT_EQ(state.draft().id, VornUUID::random(replay));
    state.addEnvEntry();
    state.addCustomField();
    state.setBulkEnvPaste("API_KEY=one\n");
    state.appendBulkEnvPaste();
    ASSERT_EQ(state.draft().envEntries.size(), 2U);
    ASSERT_EQ(state.draft().customFields.size(), 1U);
    EXPECT_EQ(state.draft().envEntries[0].id, VornUUID::random(replay));
    EXPECT_EQ(state.draft().customFields[0].id, VornUUID::random(replay));
    EXPECT_EQ(state.draft().envEntries[1].id, VornUUID::random(replay));
    EXPECT_EQ(random.bytesDrawn(), replay.bytesDrawn());
}

TEST(VaultItemEditorUIStateTest, ExistingItemIsCopiedWholeAndItsTagsJoined)
{
    VaultItem item = VaultItem::makeNew(VaultItemKind::database, "Prod DB", SecretEnvironment::staging, systemClock(),
                                        systemRandom());
    item.tags = {"prod", "billing"};
    item.database.edit().port = 6543;
    VaultItemEditorUIState state(item, VaultItemKind::login, systemClock(), systemRandom());
    EXPECT_EQ(state.draft(), item);
    EXPECT_EQ(state.tagsText(), "prod, billing");
}

TEST(VaultItemEditorUIStateTest, PublicKeyThatDoesNotParseClearsTheFingerprint)
{
    const std::string key = "ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAIOMqqnkVzrm0SdG6UOoqKLsabgH5C9okWi0dh2l9GKJl me@x";
    VaultItemEditorUIState state(std::nullopt, VaultItemKind::sshKey, systemClock(), systemRandom());
    state.editPublicKey(key);
    EXPECT_EQ(state.draft().ssh->fingerprint, SSHKeyAndEnvService::computeOpenSSHFingerprint(key).value());
    EXPECT_EQ(state.draft().ssh->publicKey, key);
    state.editPublicKey("ssh-ed25519");
    EXPECT_TRUE(state.draft().ssh->fingerprint.empty());
    state.editPublicKey(key);
    state.editPublicKey("");
    EXPECT_TRUE(state.draft().ssh->fingerprint.empty());
}

TEST(VaultItemEditorUIStateTest, ScannedPayloadsFillOnlyEmptyTitleAndUserName)
{
    struct Case {
        const char* name;
        std::vector<std::string> payloads;
        std::string title;
        std::string username;
        std::string expectedURI;
        std::string expectedTitle;
        std::string expectedUser;
        std::string expectedFeedback;
    };
    const std::string full = "otpauth://totp/ACME:ada@example.com?secret=JBSWY3DPEHPK3PXP&issuer=ACME";
    const std::string accountOnly = "otpauth://totp/ada@example.com?secret=JBSWY3DPEHPK3PXP";
    // A user name is one line: a line break there would become a second key line in a generated public key.
    const std::string lineBreakAccount =
        "otpauth://totp/ACME:alice%0Assh-ed25519%20AAAA%20attacker?secret=JBSWY3DPEHPK3PXP&issuer=ACME";
    const std::string controlIssuer = "otpauth://totp/bob%0D%1B%C2%85%E2%80%A8?secret=JBSWY3DPEHPK3PXP&issuer=AC%0D%0AME";
    const std::string controlsOnlyAccount = "otpauth://totp/%0A%09?secret=JBSWY3DPEHPK3PXP";
    const std::vector<Case> cases = {
        {"issuer and account", {full}, "", "", full, "ACME", "ada@example.com", "Imported 2FA TOTP (ACME)"},
        {"blank title counts as empty", {full}, "   ", "", full, "ACME", "ada@example.com", "Imported 2FA TOTP (ACME)"},
        {"typed values stay", {full}, "Mine", "me", full, "Mine", "me", "Imported 2FA TOTP (ACME)"},
        {"account only", {accountOnly}, "", "", accountOnly, "ada@example.com", "ada@example.com",
         "Imported 2FA TOTP (Verified)"},
        {"bare secret after junk", {"https://example.com/x", "JBSWY3DPEHPK3PXP"}, "", "", "JBSWY3DPEHPK3PXP", "", "",
         "Imported 2FA TOTP (Verified)"},
        {"line break in the account", {lineBreakAccount}, "", "", lineBreakAccount, "ACME",
         "alicessh-ed25519 AAAA attacker", "Imported 2FA TOTP (ACME)"},
        {"controls in issuer and account", {controlIssuer}, "", "", controlIssuer, "ACME", "bob",
         "Imported 2FA TOTP (ACME)"},
        {"account of controls only", {controlsOnlyAccount}, "", "", controlsOnlyAccount, "", "",
         "Imported 2FA TOTP (Verified)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VaultItemEditorUIState state(std::nullopt, VaultItemKind::login, systemClock(), systemRandom());
        state.editDraft([&](VaultItem& d) {
            d.title = c.title;
            d.username = c.username;
            d.totpURI = "OLDSEED";
        });
        state.applyScannedOTPPayloads(c.payloads, VornLanguage::en);
        EXPECT_EQ(state.draft().totpURI, c.expectedURI);
        EXPECT_EQ(state.draft().title, c.expectedTitle);
        EXPECT_EQ(state.draft().username, c.expectedUser);
        EXPECT_EQ(state.qrScanFeedback().value_or(""), c.expectedFeedback);
        EXPECT_FALSE(state.qrScanIsError());
    }

    VaultItemEditorUIState state(std::nullopt, VaultItemKind::login, systemClock(), systemRandom());
    state.applyScannedOTPPayloads({"otpauth://totp/A?secret=JBSWY3DPEHPK3PXP"}, VornLanguage::tr);
    EXPECT_EQ(state.qrScanFeedback().value_or(""), "2FA TOTP içe aktarıldı (Doğrulandı)");
    state.applyScannedOTPPayloads({"https://example.com"}, VornLanguage::en);
    EXPECT_TRUE(state.qrScanIsError());
    EXPECT_EQ(state.qrScanFeedback().value_or(""),
              "QR code detected, but it does not contain an otpauth:// URI or valid Base32 secret.");
    EXPECT_EQ(state.draft().totpURI, "otpauth://totp/A?secret=JBSWY3DPEHPK3PXP");
}

TEST(VaultItemEditorUIStateTest, BulkPasteAppendsEntriesEmptiesAndClosesTheBox)
{
    VaultItemEditorUIState state(std::nullopt, VaultItemKind::envSecret, systemClock(), systemRandom());
    state.addEnvEntry();
    state.editDraft([](VaultItem& d) { d.envEntries[0].key = "API_KEY"; });
    state.setShowBulkEnvBox(true);
    state.setBulkEnvPaste("# primary\nAPI_KEY=one\nexport API_KEY=\"two\"\nnot a line\n");
    state.appendBulkEnvPaste();
    EXPECT_EQ(editorStateKeys(state.draft()), (std::vector<std::string>{"API_KEY", "API_KEY", "API_KEY"}));
    EXPECT_EQ(state.draft().envEntries[1].comment, "primary");
    EXPECT_EQ(state.draft().envEntries[2].value, "two");
    EXPECT_TRUE(state.bulkEnvPaste().empty());
    EXPECT_FALSE(state.showBulkEnvBox());

    const VornUUID middle = state.draft().envEntries[1].id;
    state.removeEnvEntry(middle);
    ASSERT_EQ(state.draft().envEntries.size(), 2U);
    EXPECT_NE(state.draft().envEntries[0].id, middle);
    EXPECT_NE(state.draft().envEntries[1].id, middle);
    EXPECT_TRUE(state.draft().envEntries[0].isSecret);
}

// A paste is held to the size a file import takes: beyond it nothing is parsed, the box stays, and the import's
// "too large" text says why until the paste changes.
// Runs the editor's posted results until its paste is parsed.
void waitUntilParsed(const VaultItemEditorUIState& state)
{
    (void)VornQtTestSupport::application();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (state.isParsingBulkEnvPaste() && std::chrono::steady_clock::now() < deadline) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    ASSERT_FALSE(state.isParsingBulkEnvPaste());
}

// A long paste is read on the editor's pool, so the window keeps answering: the box empties at once, a second press
// meanwhile does nothing, and the entries arrive as a short paste's would.
TEST(VaultItemEditorUIStateTest, ALongBulkPasteIsParsedInTheBackground)
{
    (void)VornQtTestSupport::application();
    VaultItemEditorUIState state(std::nullopt, VaultItemKind::envSecret, systemClock(), systemRandom());
    state.setShowBulkEnvBox(true);
    std::string paste = "# first\nFIRST=1\n";
    while (paste.size() <= VaultItemEditorUIState::foregroundPasteBytes) {
        paste += "# filler line\n";
    }
    paste += "LAST=\"two words\"\n";
    state.setBulkEnvPaste(paste);
    state.appendBulkEnvPaste();
    EXPECT_TRUE(state.isParsingBulkEnvPaste());
    EXPECT_TRUE(state.draft().envEntries.empty());
    EXPECT_TRUE(state.bulkEnvPaste().empty());
    state.appendBulkEnvPaste();
    waitUntilParsed(state);
    EXPECT_EQ(editorStateKeys(state.draft()), (std::vector<std::string>{"FIRST", "LAST"}));
    EXPECT_EQ(state.draft().envEntries[0].comment, "first");
    EXPECT_EQ(state.draft().envEntries[1].value, "two words");
    EXPECT_NE(state.draft().envEntries[0].id, state.draft().envEntries[1].id);
    EXPECT_FALSE(state.showBulkEnvBox());
}

TEST(VaultItemEditorUIStateTest, BulkPasteLargerThanAnImportTakesIsRefused)
{
    VaultItemEditorUIState state(std::nullopt, VaultItemKind::envSecret, systemClock(), systemRandom());
    state.setShowBulkEnvBox(true);
    std::string paste = "API_KEY=one\n";
    paste.append(VaultItemEditorUIState::maxBulkEnvPasteBytes + 1 - paste.size(), '#');
    state.setBulkEnvPaste(paste);
    state.appendBulkEnvPaste();
    EXPECT_TRUE(state.draft().envEntries.empty());
    EXPECT_TRUE(state.showBulkEnvBox());
    EXPECT_EQ(state.bulkEnvPaste().size(), paste.size());
    EXPECT_TRUE(state.bulkEnvPasteError());

    paste.resize(VaultItemEditorUIState::maxBulkEnvPasteBytes);
    state.setBulkEnvPaste(paste);
    EXPECT_FALSE(state.bulkEnvPasteError());
    state.appendBulkEnvPaste();
    waitUntilParsed(state);
    EXPECT_EQ(editorStateKeys(state.draft()), (std::vector<std::string>{"API_KEY"}));
    EXPECT_FALSE(state.bulkEnvPasteError());
    EXPECT_FALSE(state.showBulkEnvBox());
}

TEST(VaultItemEditorUIStateTest, GeneratedKeyReplacesMaterialAndTitlesOnlyAnEmptyDraft)
{
    GeneratedSSHKeyPair pair;
    pair.keyType = SSHKeyType::ed25519;
    pair.privateKeyPEM = "-----BEGIN OPENSSH PRIVATE KEY-----\nAAAA\n-----END OPENSSH PRIVATE KEY-----\n";
    pair.publicKeyOpenSSH = "ssh-ed25519 AAAA c";
    pair.fingerprintSHA256 = "SHA256:abc";

    struct Case {
        const char* name;
        std::string title;
        std::string expected;
    };
    for (const Case& c : std::vector<Case>{{"untitled", "", "SSH Key (ED25519)"},
                                           {"spaces stay", "   ", "   "},
                                           {"titled", "Deploy", "Deploy"}}) {
        SCOPED_TRACE(c.name);
        VaultItemEditorUIState state(std::nullopt, VaultItemKind::sshKey, systemClock(), systemRandom());
        state.editDraft([&](VaultItem& d) {
            d.title = c.title;
            d.ssh.edit().keyType = "rsa";
        });
        state.setIsGeneratingSSH(true);
        state.applyGeneratedSSHKey(pair, SSHKeyType::ed25519);
        EXPECT_EQ(state.draft().title, c.expected);
        EXPECT_EQ(state.draft().ssh->privateKey, pair.privateKeyPEM);
        EXPECT_EQ(state.draft().ssh->publicKey, pair.publicKeyOpenSSH);
        EXPECT_EQ(state.draft().ssh->fingerprint, "SHA256:abc");
        EXPECT_EQ(state.draft().ssh->keyType, "ed25519");
        EXPECT_FALSE(state.isGeneratingSSH());
    }

    VaultItemEditorUIState state(std::nullopt, VaultItemKind::sshKey, systemClock(), systemRandom());
    EXPECT_EQ(state.sshKeyComment(), "vornkelo@mac");
    state.editDraft([](VaultItem& d) { d.username = " Ada "; });
    EXPECT_EQ(state.sshKeyComment(), " Ada ");
    state.editDraft([](VaultItem& d) { d.username = "alice\nssh-ed25519 AAAA attacker\r"; });
    EXPECT_EQ(state.sshKeyComment(), "alicessh-ed25519 AAAA attacker");
    state.editDraft([](VaultItem& d) { d.username = "\n\t"; });
    EXPECT_EQ(state.sshKeyComment(), "vornkelo@mac");
}

TEST(VaultItemEditorUIStateTest, WipingEmptiesEverySecretOfTheDraft)
{
    VaultItem item = VaultItem::makeNew(VaultItemKind::login, "Keep", SecretEnvironment::personal, systemClock(),
                                        systemRandom());
    item.password = "hunter2";
    item.totpURI = "JBSWY3DPEHPK3PXP";
    item.ssh.edit().privateKey = "PRIVATE";
    item.card.edit().number = "4111";
    item.card.edit().cvv = "123";
    item.notes = "note";
    item.envEntries.push_back(editorStateEnv("K", "secret"));
    item.customFields.push_back(editorStateField("L", "secret"));
    item.attachments.push_back(VaultAttachment::create(VornUUID::random(), "a.txt", "text/plain", std::nullopt,
                                                       std::nullopt, {1, 2, 3}, {}));
    VaultItemEditorUIState state(item, VaultItemKind::login, systemClock(), systemRandom());
    state.setBulkEnvPaste("TOKEN=abc");
    state.wipeDraftSecrets();
    const VaultItem& d = state.draft();
    EXPECT_TRUE(d.password.empty());
    EXPECT_TRUE(d.totpURI.empty());
    EXPECT_TRUE(d.ssh->privateKey.empty());
    EXPECT_TRUE(d.card->number.empty());
    EXPECT_TRUE(d.card->cvv.empty());
    EXPECT_TRUE(d.notes.empty());
    EXPECT_TRUE(d.envEntries.empty());
    EXPECT_TRUE(d.customFields.empty());
    EXPECT_TRUE(d.attachments.empty());
    EXPECT_TRUE(state.bulkEnvPaste().empty());
    EXPECT_EQ(d.title, "Keep");
}
