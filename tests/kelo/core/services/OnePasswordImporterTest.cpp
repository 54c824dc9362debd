#include "SystemSources.h"
#include "kelo/core/services/ImportExportEngineOnePassword.h"

#include <gtest/gtest.h>

#include <functional>

#include "ImportTestSupport.h"
#include "VornHeapPeak.h"
#include "kelo/core/services/ExternalVaultImportError.h"
#include "kelo/core/services/ImportExportError.h"
#include "kelo/core/services/SSHKeyAndEnvServiceFingerprint.h"

namespace {

using namespace ImportTestSupport;

constexpr std::string_view samplePublicKey =
    "ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAIOMqqnkVzrm0SdG6UOoqKLsabgH5C9okWi0dh2l9GKJl ada@example";

class OnePasswordImporterTest : public VornTempHomeTest {
protected:
    [[nodiscard]] std::vector<VaultItem> import(std::string_view text) const
    {
        return ImportExportEngine::importOnePasswordJSON(text, m_clock, systemRandom());
    }

    // The one item made from `item`, given as the only element of a flat document.
    [[nodiscard]] VaultItem importOne(const std::string& item) const
    {
        const std::vector<VaultItem> items = import("{\"items\": [" + item + "]}");
        EXPECT_EQ(items.size(), 1U);
        return items.empty() ? VaultItem{} : items.front();
    }

    // An item whose details hold these login fields.
    [[nodiscard]] VaultItem withLoginFields(const std::string& fields) const
    {
        return importOne(R"({"details": {"loginFields": [)" + fields + "]}}");
    }

    // An item of the category whose one section holds these fields.
    [[nodiscard]] VaultItem withSectionFields(const std::string& fields, const std::string& category = "001",
                                              const std::string& loginFields = "") const
    {
        return importOne(R"({"categoryUuid": ")" + category + R"(", "details": {"loginFields": [)" + loginFields +
                         R"(], "sections": [{"fields": [)" + fields + "]}]}}");
    }

    ManualClock m_clock{importTime};
};

TEST_F(OnePasswordImporterTest, ImportsTheArchiveDocumentOfEveryMappedCategory)
{
    const std::vector<VaultItem> items = import(fixtureText("onepassword-export.data"));

    ASSERT_EQ(titlesOf(items), (std::vector<std::string>{"Example Login", "Visa 💳", "House notes", "Orders DB",
                                                         "CI token", "Deploy key", "Imported 1Password Item"}));
    for (const VaultItem& item : items) {
        expectFreshItem(item);
    }
    expectDistinctIds(items);

    const VaultItem& login = items[0];
    EXPECT_EQ(login.kind, VaultItemKind::login);
    EXPECT_TRUE(login.isFavorite);
    EXPECT_EQ(login.username, "ada@example.com");
    EXPECT_EQ(login.password, "s3cr3t/Pässword");
    EXPECT_EQ(login.url, "https://www.example.com/login");
    EXPECT_EQ(login.totpURI, "otpauth://totp/Example:ada?secret=JBSWY3DPEHPK3PXP&issuer=Example");
    EXPECT_EQ(login.notes, "First line\nSecond line — with ünïcødé\n");
    EXPECT_EQ(login.tags, (std::vector<std::string>{"Work", "Personal"}));
    // URL, date and phone values, password history and the field without a value object contribute nothing.
    EXPECT_EQ(fieldsOf(login), (std::vector<Field>{{"Member ID", "MEMBER-42", true},
                                                   {"remember", "on", false},
                                                   {"Recovery email", "backup@example.com", false},
                                                   {"API token", "tok-should-be-custom", true}}));
    EXPECT_EQ(login.database->host, "127.0.0.1");
    EXPECT_EQ(login.database->port, 5432);
    EXPECT_EQ(login.database->engine, "postgresql");

    const VaultItem& card = items[1];
    EXPECT_EQ(card.kind, VaultItemKind::paymentCard);
    EXPECT_FALSE(card.isFavorite);
    EXPECT_EQ(card.card->holder, "Ada Lovelace");
    EXPECT_EQ(card.card->number, "4111111111111111");
    EXPECT_EQ(card.card->cvv, "123");
    EXPECT_EQ(card.card->expiry, "12/27"); // "valid from" 190000 is below any month
    EXPECT_EQ(card.tags, (std::vector<std::string>{"personal", "Personal"}));
    EXPECT_EQ(fieldsOf(card), (std::vector<Field>{{"issuing bank", "Örnek Bankası", false}}));

    const VaultItem& note = items[2];
    EXPECT_EQ(note.kind, VaultItemKind::secureNote);
    EXPECT_EQ(note.notes, "Wi-Fi: Hausnetz\nKey: \"quoted\" \\ backslash\n\n— end —");
    EXPECT_EQ(note.tags, (std::vector<std::string>{"Personal"}));

    const VaultItem& database = items[3];
    EXPECT_EQ(database.kind, VaultItemKind::database);
    EXPECT_EQ(database.database->engine, "mysql");
    EXPECT_EQ(database.database->host, "db.internal");
    EXPECT_EQ(database.database->port, 3306);
    EXPECT_EQ(database.database->name, "orders");
    EXPECT_EQ(database.username, "app");
    EXPECT_EQ(database.password, "db-pass");
    EXPECT_EQ(database.tags, (std::vector<std::string>{"Work", "Shared"}));
    EXPECT_EQ(fieldsOf(database), (std::vector<Field>{{"SID", "ORCL", false}}));

    const VaultItem& token = items[4];
    EXPECT_EQ(token.kind, VaultItemKind::apiToken);
    EXPECT_TRUE(token.isFavorite);
    EXPECT_EQ(token.username, "ci-bot");
    EXPECT_EQ(token.password, "ghp_exampletoken");
    EXPECT_EQ(token.database->host, "api.example.com");
    EXPECT_EQ(token.database->engine, "postgresql"); // "type" only names an engine in a database item
    EXPECT_EQ(token.url, "https://api.example.com");
    EXPECT_TRUE(token.customFields.empty());

    const VaultItem& key = items[5];
    EXPECT_EQ(key.kind, VaultItemKind::sshKey);
    EXPECT_EQ(key.ssh->privateKey,
              "-----BEGIN OPENSSH PRIVATE KEY-----\nb3BlbnNzaC1rZXktdjEAAAAA\n-----END OPENSSH PRIVATE KEY-----\n");
    EXPECT_EQ(key.ssh->publicKey, samplePublicKey);
    EXPECT_EQ(key.ssh->fingerprint, SSHKeyAndEnvService::computeOpenSSHFingerprint(samplePublicKey).value());
    EXPECT_TRUE(key.ssh->fingerprint.starts_with("SHA256:"));
    EXPECT_EQ(key.ssh->keyType, "ed25519");
    EXPECT_EQ(fieldsOf(key), (std::vector<Field>{{"key type", "ed25519", false}}));

    const VaultItem& empty = items[6];
    EXPECT_EQ(empty.kind, VaultItemKind::login);
    EXPECT_EQ(empty.username, "");
    EXPECT_EQ(empty.notes, "");
    EXPECT_FALSE(empty.isFavorite);
    EXPECT_EQ(empty.tags, (std::vector<std::string>{"Shared"}));
}

TEST_F(OnePasswordImporterTest, ReportNamesArchivedItemsAndUnusableVaults)
{
    const ImportReport report =
        ImportExportEngine::importOnePasswordJSONReport(bytesOf(fixtureText("onepassword-export.data")), m_clock,
                                                        systemRandom());
    EXPECT_EQ(report.items.size(), 7U);
    EXPECT_EQ(report.skipped, (std::vector<ImportReport::SkippedRecord>{
                                  {"accounts[0].vaults[2].items", ImportReport::SkipReason::malformedList},
                                  {"accounts[0].vaults[0].items[1]", ImportReport::SkipReason::archived},
                              }));
}

TEST_F(OnePasswordImporterTest, DocumentShapes)
{
    struct Case {
        std::string name;
        std::string text;
        std::optional<std::size_t> count; // nothing: invalidOnePasswordJSON
    };
    const std::vector<Case> cases = {
        {"empty accounts list", R"({"accounts": []})", 0},
        {"empty object", "{}", std::nullopt},
        {"accounts a number, no items", R"({"accounts": 3})", std::nullopt},
        {"accounts a number, empty items", R"({"accounts": 3, "items": []})", 0},
        {"accounts with a non-object falls back to items", R"({"accounts": [{}, 1], "items": [{}]})", 1},
        {"accounts win over items", R"({"accounts": [{"vaults": []}], "items": [{}]})", 0},
        {"top-level list", "[{}]", std::nullopt},
        {"top-level text", "\"items\"", std::nullopt},
        {"items with a non-object", R"({"items": [{}, "x"]})", std::nullopt},
        {"flat items", R"({"items": [{}, {"state": "active"}]})", 2},
        {"empty account and vault objects are passed over", R"({"accounts": [{}, {"vaults": [{}]}]})", 0},
        {"not JSON", "title,password\n", std::nullopt},
        {"truncated", fixtureText("onepassword-export.data").substr(0, 2000), std::nullopt},
        {"not UTF-8", "{\"items\": [{\"overview\": {\"title\": \"caf\xE9\"}}]}", std::nullopt},
        {"UTF-16", std::string("\xFF\xFE{\0}\0", 6), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.count) {
            EXPECT_EQ(import(c.text).size(), *c.count);
        } else {
            const auto error = thrown<ExternalVaultImportError>([&] { (void)import(c.text); });
            ASSERT_TRUE(error);
            EXPECT_EQ(error->errorCase(), ExternalVaultImportError::Case::invalidOnePasswordJSON);
        }
    }
    const auto empty = thrown<ImportExportError>([&] { (void)import(""); });
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->errorCase(), ImportExportError::Case::emptyInput);
}

TEST_F(OnePasswordImporterTest, ArchivedItemsAreSkippedInAnyCapitalisation)
{
    const std::vector<VaultItem> items = import(R"({"items": [
        {"state": "ARCHIVED", "overview": {"title": "a"}}, {"state": "Archived", "overview": {"title": "b"}},
        {"state": "deleted", "overview": {"title": "c"}}, {"state": 1, "overview": {"title": "d"}},
        {"overview": {"title": "e"}}]})");
    EXPECT_EQ(titlesOf(items), (std::vector<std::string>{"c", "d", "e"}));
}

TEST_F(OnePasswordImporterTest, TitleURLAndTags)
{
    EXPECT_EQ(importOne(R"({"overview": {"title": " \n\t "}})").title, "Imported 1Password Item");
    EXPECT_EQ(importOne(R"({"overview": {"title": "  Padded  "}})").title, "Padded");
    EXPECT_EQ(importOne(R"({"overview": {"title": 5}})").title, "Imported 1Password Item");
    EXPECT_EQ(importOne(R"({"overview": {"urls": [{"url": "https://a"}, {"url": "https://b"}]}})").url, "https://a");
    EXPECT_EQ(importOne(R"({"overview": {"urls": [{"label": "x"}, {"url": "https://b"}]}})").url, "");
    EXPECT_EQ(importOne(R"({"overview": {"url": 1, "urls": [{"url": "https://a"}]}})").url, "https://a");
    EXPECT_TRUE(importOne(R"({"overview": {"tags": ["a", 1]}})").tags.empty()); // one non-text drops the list
    EXPECT_EQ(importOne(R"({"categoryUuid": 2, "overview": []})").kind, VaultItemKind::login);

    const std::string vault = R"({"accounts": [{"vaults": [{"attrs": {"name": "NAME"},
                                 "items": [{"overview": {"tags": ["Work", "Personal"]}}]}]}]})";
    const auto tagsInVault = [&](const std::string& name) {
        std::string text = vault;
        text.replace(text.find("NAME"), 4, name);
        return import(text).at(0).tags;
    };
    EXPECT_EQ(tagsInVault("Personal"), (std::vector<std::string>{"Work", "Personal"}));
    EXPECT_EQ(tagsInVault("Shared"), (std::vector<std::string>{"Work", "Personal", "Shared"}));
    EXPECT_EQ(tagsInVault("personal"), (std::vector<std::string>{"Work", "Personal", "personal"}));
    EXPECT_EQ(tagsInVault(""), (std::vector<std::string>{"Work", "Personal"}));
    // Every item of the vault would keep its own copy of the name: a name beyond the shared bound is no tag.
    const std::string longest(ImportExportError::maxSharedTagBytes, 'v');
    EXPECT_EQ(tagsInVault(longest), (std::vector<std::string>{"Work", "Personal", longest}));
    EXPECT_EQ(tagsInVault(longest + "v"), (std::vector<std::string>{"Work", "Personal"}));
}

TEST_F(OnePasswordImporterTest, LoginFieldRules)
{
    VaultItem item = withLoginFields(R"({"name": "user", "value": "first"}, {"designation": "username", "value": "second"})");
    EXPECT_EQ(item.username, "second");

    item = withLoginFields(R"({"name": "password", "value": "first"}, {"designation": "Password", "value": "second"})");
    EXPECT_EQ(item.password, "second");

    item = withLoginFields(R"({"designation": "username", "value": "ada"}, {"name": "username", "value": "again"})");
    EXPECT_EQ(item.username, "ada");
    EXPECT_EQ(fieldsOf(item), (std::vector<Field>{{"username", "again", false}}));

    item = withLoginFields(R"({"designation": "username", "value": ""}, {"name": "passcode", "value": "1234"})");
    EXPECT_EQ(item.username, "");
    EXPECT_EQ(item.password, "1234");

    item = withLoginFields(R"({"name": "Member ID", "value": "M1", "fieldType": "P"},
                              {"name": "Member ID", "value": "M2", "fieldType": "p"},
                              {"name": "Member ID", "value": "", "fieldType": "P"},
                              {"name": "", "value": "no name"})");
    EXPECT_EQ(fieldsOf(item), (std::vector<Field>{{"Member ID", "M1", true}, {"Member ID", "M2", false}}));

    // The details' password fills only an empty password, and may itself be empty.
    EXPECT_EQ(importOne(R"({"details": {"password": "from details"}})").password, "from details");
    EXPECT_EQ(importOne(R"({"details": {"password": "no", "loginFields": [{"designation": "password", "value": "yes"}]}})")
                  .password,
              "yes");
    EXPECT_EQ(importOne(R"({"details": {"loginFields": [1], "password": "list dropped"}})").password, "list dropped");
}

TEST_F(OnePasswordImporterTest, ConcealedSectionFields)
{
    VaultItem item = withSectionFields(R"({"title": "Access Token", "value": {"concealed": "t1"}},
                                          {"title": "Client secret", "value": {"concealed": "t2"}},
                                          {"value": {"concealed": "unlabelled"}})");
    EXPECT_EQ(item.password, "t1");
    EXPECT_EQ(fieldsOf(item), (std::vector<Field>{{"Client secret", "t2", true}, {"Secret", "unlabelled", true}}));

    item = withSectionFields(R"({"id": "notes_key", "value": {"concealed": "-----BEGIN RSA PRIVATE KEY-----"}},
                                {"id": "CVV", "value": {"concealed": "999"}},
                                {"id": "ccnum", "value": {"concealed": "4000"}},
                                {"id": "Credential", "value": {"concealed": "cred"}})");
    EXPECT_EQ(item.ssh->privateKey, "-----BEGIN RSA PRIVATE KEY-----");
    EXPECT_EQ(item.card->cvv, "999");
    EXPECT_EQ(item.card->number, "4000");
    EXPECT_EQ(item.password, "cred");
    EXPECT_TRUE(item.customFields.empty());
}

TEST_F(OnePasswordImporterTest, StringSectionFields)
{
    VaultItem item = withSectionFields(R"({"id": "port", "value": {"string": "6543"}},
                                          {"id": "port", "value": {"string": "54x"}},
                                          {"id": "type", "value": {"string": "PostgreSQL"}},
                                          {"id": "server", "value": {"string": "h1"}},
                                          {"id": "host", "value": {"string": "h2"}},
                                          {"id": "cardholder", "value": {"string": "Ada"}},
                                          {"id": "custom", "value": {"string": "shown"}},
                                          {"title": "Label", "id": "x", "value": {"string": "labelled"}},
                                          {"value": {"string": "dropped without label"}})",
                                       "102");
    EXPECT_EQ(item.database->port, 6543);
    EXPECT_EQ(item.database->engine, "postgresql");
    EXPECT_EQ(item.database->host, "h2");
    EXPECT_EQ(item.card->holder, "Ada");
    EXPECT_EQ(fieldsOf(item), (std::vector<Field>{{"custom", "shown", false}, {"Label", "labelled", false}}));

    struct PortCase {
        std::string text;
        std::int64_t port;
    };
    for (const PortCase& c : std::vector<PortCase>{{"+7", 7}, {"-1", -1}, {"99999", 99999}, {" 1", 5432}, {"", 5432},
                                                   {"+", 5432}, {"+-1", 5432}, {"1.0", 5432},
                                                   {"99999999999999999999", 5432}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(withSectionFields(R"({"id": "port", "value": {"string": ")" + c.text + R"("}})").database->port, c.port);
    }

    // A "type" string in a login is dropped without becoming a field.
    item = withSectionFields(R"({"id": "type", "value": {"string": "MySQL"}})");
    EXPECT_EQ(item.database->engine, "postgresql");
    EXPECT_TRUE(item.customFields.empty());

    // A section user name fills only an empty one.
    item = withSectionFields(R"({"id": "username", "value": {"string": "section"}})", "001",
                             R"({"designation": "username", "value": "login"})");
    EXPECT_EQ(item.username, "login");
}

TEST_F(OnePasswordImporterTest, FingerprintRules)
{
    const std::string publicKeyField = R"({"id": "public_key", "value": {"string": ")" + std::string(samplePublicKey) +
                                       R"("}})";
    const std::string computed = SSHKeyAndEnvService::computeOpenSSHFingerprint(samplePublicKey).value();

    VaultItem item = withSectionFields(R"({"id": "fingerprint", "value": {"string": "typed"}},
                                          {"id": "public_key", "value": {"string": "not a key"}})");
    EXPECT_EQ(item.ssh->publicKey, "not a key");
    EXPECT_EQ(item.ssh->fingerprint, ""); // an unreadable key clears the typed fingerprint

    item = withSectionFields(publicKeyField + R"(, {"id": "fingerprint", "value": {"string": "typed"}})");
    EXPECT_EQ(item.ssh->fingerprint, computed);

    item = withSectionFields(R"({"id": "public_key", "value": {"string": "bad"}},
                                {"id": "fingerprint", "value": {"string": "typed"}})");
    EXPECT_EQ(item.ssh->fingerprint, "typed");
}

TEST_F(OnePasswordImporterTest, OtherSectionValues)
{
    VaultItem item = withSectionFields(R"({"id": "a", "value": {"totp": "FIRST"}},
                                          {"id": "b", "value": {"totp": "SECOND"}},
                                          {"id": "c", "value": {"totp": ""}},
                                          {"id": "d", "value": {"monthYear": 190001}},
                                          {"id": "e", "value": {"monthYear": 190000}},
                                          {"id": "f", "value": {"monthYear": "202712"}})");
    EXPECT_EQ(item.totpURI, "SECOND");
    EXPECT_EQ(item.card->expiry, "01/00");

    EXPECT_EQ(withSectionFields(R"({"value": {"monthYear": 202503.0}})").card->expiry, "03/25");
    EXPECT_EQ(withSectionFields(R"({"value": {"monthYear": 202503.5}})").card->expiry, "");
    EXPECT_EQ(withSectionFields(R"({"value": {"creditCardNumber": "5500"}})").card->number, "5500");

    // A first non-empty value decides the field even when a later kind of value is present too.
    item = withSectionFields(R"({"title": "both", "value": {"string": "", "concealed": "c", "totp": ""}})");
    EXPECT_EQ(fieldsOf(item), (std::vector<Field>{{"both", "c", true}}));

    item = withSectionFields(R"({"title": "mail", "value": {"email": {"email_address": "a@x"}}},
                                {"title": "mail 2", "value": {"email": {"email_address": "b@x"}}},
                                {"value": {"email": {"email_address": "c@x"}}},
                                {"title": "bad", "value": {"email": "d@x"}})");
    EXPECT_EQ(item.username, "a@x");
    EXPECT_EQ(fieldsOf(item), (std::vector<Field>{{"mail 2", "b@x", false}}));

    // A field with neither value object nor a usable value contributes nothing.
    item = withSectionFields(R"({"title": "x"}, {"title": "y", "value": "text"}, {"title": "z", "value": {}})");
    EXPECT_TRUE(item.customFields.empty());

    // Cards, databases and keys are read from matching fields in any category.
    item = withSectionFields(R"({"id": "ccnum", "value": {"string": "4111"}},
                                {"id": "database", "value": {"string": "db"}})",
                             "005");
    EXPECT_EQ(item.kind, VaultItemKind::login);
    EXPECT_EQ(item.card->number, "4111");
    EXPECT_EQ(item.database->name, "db");
}

TEST_F(OnePasswordImporterTest, RefusesInputAboveTheSizeLimit)
{
    std::string huge = R"({"items": []})";
    huge.append(ImportExportError::maxInputBytes, ' ');
    const auto error = thrown<ImportExportError>([&] { (void)import(huge); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->errorCase(), ImportExportError::Case::inputTooLarge);
}

TEST_F(OnePasswordImporterTest, MoreItemsThanOneImportTakesAreRefusedInEitherForm)
{
    // Archived items count too: the bound is on what the file makes the import read. The cap is counted across
    // every vault of every account.
    const auto items = [](std::size_t count) {
        std::string list;
        for (std::size_t i = 0; i < count; ++i) {
            list += i == 0 ? "" : ",";
            list += i % 2 == 0 ? R"({"overview":{"title":"a"}})" : R"({"state":"archived"})";
        }
        return "[" + list + "]";
    };
    const std::size_t half = ImportExportError::maxImportItems / 2;
    const auto twoVaults = [&](std::size_t first, std::size_t second) {
        return R"({"accounts":[{"vaults":[{"items":)" + items(first) + R"(},{"items":)" + items(second) + "}]}]}";
    };
    const std::string atTheCap = twoVaults(half, half);
    const std::vector<std::uint8_t> atTheCapBytes = bytesOf(atTheCap);
    ImportReport imported;
    const auto kept = VornHeapPeak::during(
        [&] { imported = ImportExportEngine::importOnePasswordJSONReport(atTheCapBytes, m_clock, systemRandom()); });
    EXPECT_EQ(imported.items.size(), half);
    EXPECT_EQ(imported.skipped.size(), half);
    if (kept) {
        // The items are made while their objects are read: beyond the report returned, a fraction of the text's size.
        EXPECT_LE(static_cast<std::int64_t>(kept->peak) - kept->end, static_cast<std::int64_t>(atTheCap.size() / 4));
    }
    for (const std::string& text : {twoVaults(half, half + 1), "{\"items\":" + items(ImportExportError::maxImportItems + 1) + "}"}) {
        std::optional<ImportExportError> error;
        const auto refused = VornHeapPeak::during([&] { error = thrown<ImportExportError>([&] { (void)import(text); }); });
        ASSERT_TRUE(error);
        EXPECT_EQ(error->errorCase(), ImportExportError::Case::tooManyItems);
        if (refused) {
            // Refused by counting while reading: no tree of the document and no item was made.
            EXPECT_LT(refused->peak, text.size() / 4);
        }
    }
}

TEST_F(OnePasswordImporterTest, ListsJudgedOnlyAtTheirEndGiveWhatTheWholeDocumentWould)
{
    struct Case {
        std::string name;
        std::string text;
        std::vector<std::string> titles;
        std::vector<ImportReport::SkippedRecord> skipped;
    };
    const auto malformed = [](std::string location) {
        return ImportReport::SkippedRecord {std::move(location), ImportReport::SkipReason::malformedList};
    };
    const std::vector<Case> cases = {
        {"a vault's name after its items still tags them",
         R"({"accounts": [{"vaults": [{"items": [{"overview": {"title": "a", "tags": ["V"]}}, {"overview": {"title": "b"}}],
             "attrs": {"name": "V"}}]}]})",
         {"a", "b"}, {}},
        {"a non-object at the end of a vault's items drops the vault",
         R"({"accounts": [{"vaults": [{"items": [{"overview": {"title": "a"}}, 1]}, {"items": [{"overview": {"title": "b"}}]}]}]})",
         {"b"}, {malformed("accounts[0].vaults[0].items")}},
        {"a non-object at the end of the vaults drops the account and its vaults' reports",
         R"({"accounts": [{"vaults": [{"items": 5}, {"items": [{"overview": {"title": "a"}}]}, 2]},
             {"vaults": [{"items": [{"overview": {"title": "b"}}]}]}]})",
         {"b"}, {malformed("accounts[0].vaults")}},
        {"a non-object at the end of the accounts falls back to the items before them",
         R"({"items": [{"overview": {"title": "flat"}}], "accounts": [{"vaults": [{"items": [{"overview": {"title": "a"}}]}]}, 1]})",
         {"flat"}, {}},
        {"accounts win over items read before them",
         R"({"items": [{"overview": {"title": "flat"}}], "accounts": [{"vaults": [{"items": [{"overview": {"title": "a"}}]}]}]})",
         {"a"}, {}},
        {"the last of repeated keys counts at every level",
         R"({"accounts": [{"vaults": [{"items": [{"overview": {"title": "a"}}], "items": [{"overview": {"title": "b"}}]}],
                          "vaults": [{"items": [{"overview": {"title": "c"}}, {"state": "archived"}]}]}]})",
         {"c"}, {{"accounts[0].vaults[0].items[1]", ImportReport::SkipReason::archived}}},
        {"a repeated key whose last value is no list drops the earlier list",
         R"({"accounts": [{"vaults": [{"items": [{"overview": {"title": "a"}}], "items": {}}]}]})",
         {}, {malformed("accounts[0].vaults[0].items")}},
        {"other members, however large, are passed over",
         R"({"accounts": [{"vaults": [{"items": [{"overview": {"title": "a"}}], "x": [[1]]}], "y": {"items": [1]}}], "z": [{}]})",
         {"a"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ImportReport report = ImportExportEngine::importOnePasswordJSONReport(bytesOf(c.text), m_clock, systemRandom());
        EXPECT_EQ(titlesOf(report.items), c.titles);
        EXPECT_EQ(report.skipped, c.skipped);
        if (c.name.starts_with("a vault's name")) {
            ASSERT_EQ(report.items.size(), 2U);
            EXPECT_EQ(report.items[0].tags, std::vector<std::string> {"V"});
            EXPECT_EQ(report.items[1].tags, std::vector<std::string> {"V"});
        }
    }
}

// A text as long as most of the document goes from the item object to the item without a copy.
TEST_F(OnePasswordImporterTest, OneLongTextIsNotCopiedIntoTheItem)
{
    constexpr std::size_t valueBytes = 8'000'000;
    const std::string json = R"({"items":[{"overview":{"title":"Long"},"details":{"notesPlain":")" +
                             std::string(valueBytes / 4, 'n') + R"(","password":")" + std::string(valueBytes, 'x') +
                             R"("}}]})";
    std::vector<VaultItem> items;
    const auto heap = VornHeapPeak::during([&] { items = import(json); });
    ASSERT_EQ(items.size(), 1U);
    EXPECT_EQ(items[0].password.size(), valueBytes);
    EXPECT_EQ(items[0].notes.size(), valueBytes / 4);
    if (heap) {
        // Each text is held about once: the parser decodes it into a buffer of its size, which passes on to the
        // item; neither a buffer grown past it nor a copy beside it.
        EXPECT_LT(heap->peak, (valueBytes + valueBytes / 4) * 9 / 8);
    }
}

// A long section field title or identifier becomes the custom field's label without copies along the way; only
// the identifier's lower-case form, which the field is matched by, is a text of its own.
TEST_F(OnePasswordImporterTest, ALongSectionFieldLabelIsNotCopiedIntoTheItem)
{
    constexpr std::size_t labelBytes = 4'000'000;
    const std::string label(labelBytes, 'L');
    const struct {
        std::string field;
        bool concealed;
    } cases[] = {
        {R"({"title":")" + label + R"(","id":"x","value":{"string":"v"}})", false},
        {R"({"id":")" + label + R"(","value":{"string":"v"}})", false},
        {R"({"title":")" + label + R"(","value":{"concealed":"v"}})", true},
        {R"({"id":")" + label + R"(","value":{"email":{"email_address":"a@b.example"}}})", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field.substr(0, 12));
        const std::string json = R"({"items":[{"overview":{"title":"T"},"details":{"loginFields":[)"
                                 R"({"designation":"username","value":"u"}],"sections":[{"fields":[)" +
                                 c.field + "]}]}}]}";
        std::vector<VaultItem> items;
        const auto heap = VornHeapPeak::during([&] { items = import(json); });
        ASSERT_EQ(items.size(), 1U);
        ASSERT_EQ(items[0].customFields.size(), 1U);
        EXPECT_TRUE(items[0].customFields[0].label == label);
        EXPECT_EQ(items[0].customFields[0].isConcealed, c.concealed);
        if (heap) {
            EXPECT_LT(heap->peak, labelBytes * 9 / 4);
        }
    }
}

// One item with more tags, fields or sections than any real export gives one: the first are built and kept, the rest
// read but never built, and each list cut is named once, with the item, in either form of the document.
TEST_F(OnePasswordImporterTest, AnItemKeepsAtMostSoManyPartsOfEachList)
{
    const std::size_t most = ImportReport::maxItemParts;
    const auto repeated = [](const std::function<std::string(std::size_t)>& part, std::size_t count) {
        std::string text;
        for (std::size_t i = 0; i < count; ++i) {
            text += (i > 0 ? "," : "") + part(i);
        }
        return text;
    };
    const auto number = [](std::size_t i) { return std::to_string(i); };
    const std::string many =
        R"({"overview":{"title":"Many","tags":[)" + repeated([&](std::size_t i) { return "\"t" + number(i) + "\""; }, most + 2) +
        R"(],"urls":[{"url":"https://first.example"},)" + repeated([](std::size_t) { return std::string("{}"); }, 50'000) +
        R"(]},"details":{"loginFields":[{"designation":"username","value":"ada"},)" +
        repeated([&](std::size_t i) { return R"({"name":"L)" + number(i) + R"(","value":"v"})"; }, most + 1) +
        R"(],"sections":[{"fields":[)" +
        repeated([&](std::size_t i) { return R"({"title":"S)" + number(i) + R"(","value":{"string":"v"}})"; }, most + 1) +
        "]}," + repeated([](std::size_t) { return std::string("{}"); }, 600'000) +
        R"(],"documentAttributes":[)" + repeated([](std::size_t) { return std::string("{}"); }, 300'000) + "]}}";
    const std::string few = R"({"overview":{"title":"Few","tags":["a"]},"details":{"sections":[)" +
                            repeated([](std::size_t) { return std::string("{}"); }, most) + "]}}";
    for (const std::string& document :
         {R"({"items":[)" + many + "," + few + "]}",
          R"({"accounts":[{"vaults":[{"attrs":{"name":"Private"},"items":[)" + many + "," + few + "]}]}]}"}) {
        ImportReport report;
        const auto heap = VornHeapPeak::during([&] {
            report = ImportExportEngine::importOnePasswordJSONReport(bytesOf(document), m_clock, systemRandom());
        });
        ASSERT_EQ(report.items.size(), 2U);
        const VaultItem& item = report.items[0];
        EXPECT_EQ(item.username, "ada");
        EXPECT_EQ(item.url, "https://first.example");
        ASSERT_GE(item.tags.size(), most);
        EXPECT_EQ(item.tags[most - 1], "t" + number(most - 1));
        ASSERT_EQ(item.customFields.size(), most);
        EXPECT_EQ(item.customFields.front().label, "L0");
        // The first element of the login fields is the user name; the section fields fill what room is left.
        EXPECT_EQ(item.customFields[most - 2].label, "L" + number(most - 2));
        EXPECT_EQ(item.customFields.back().label, "S0");
        std::vector<ImportReport::PartList> lists;
        for (const ImportReport::Notice& notice : report.warnings) {
            EXPECT_EQ(notice.warning, ImportReport::Warning::partsLeftOut);
            EXPECT_EQ(notice.itemTitle, "Many");
            lists.push_back(notice.list);
        }
        EXPECT_EQ(lists, (std::vector<ImportReport::PartList>{ImportReport::PartList::customFields,
                                                               ImportReport::PartList::tags,
                                                               ImportReport::PartList::sections}));
        if (heap) {
            // Building the whole item took about twenty times the document.
            EXPECT_LT(heap->peak, 2 * document.size()) << document.substr(0, 12);
        }
    }
}

// Each list of an item is kept up to exactly the most an item keeps: a list of that many is kept whole with no
// warning, one more is cut to it with a warning naming the list. The custom fields come from two lists, which share
// the room.
TEST_F(OnePasswordImporterTest, AnItemKeepsExactlySoManyPartsOfEachList)
{
    const std::size_t most = ImportReport::maxItemParts;
    const auto repeated = [](std::string_view head, std::size_t count, std::string_view tail) {
        std::string text;
        for (std::size_t i = 0; i < count; ++i) {
            text += std::string(i > 0 ? "," : "") + std::string(head) + std::to_string(i) + std::string(tail);
        }
        return text;
    };
    const auto tags = [&](std::size_t count) {
        return R"({"overview":{"title":"T","tags":[)" + repeated("\"t", count, "\"") + "]}}";
    };
    const auto fields = [&](std::size_t login, std::size_t section) {
        return R"({"overview":{"title":"T"},"details":{"loginFields":[)" +
               repeated(R"({"name":"L)", login, R"(","value":"v"})") + R"(],"sections":[{"fields":[)" +
               repeated(R"({"title":"S)", section, R"(","value":{"string":"v"}})") + "]}]}}";
    };
    const auto sections = [&](std::size_t count) {
        return R"({"overview":{"title":"T"},"details":{"sections":[)" + repeated(R"({"name":"s)", count, R"("})") +
               "]}}";
    };
    using List = ImportReport::PartList;
    struct Case {
        std::string name;
        std::string item;
        std::size_t tags;
        std::size_t customFields;
        std::optional<List> cut;
    };
    const std::vector<Case> cases = {
        {"tags, as many as kept", tags(most), most, 0, std::nullopt},
        {"tags, one more", tags(most + 1), most, 0, List::tags},
        {"login fields, as many as kept", fields(most, 0), 0, most, std::nullopt},
        {"login fields, one more", fields(most + 1, 0), 0, most, List::customFields},
        {"section fields, as many as kept", fields(0, most), 0, most, std::nullopt},
        {"section fields, one more", fields(0, most + 1), 0, most, List::customFields},
        {"both kinds of fields, as many as kept", fields(most / 2, most - most / 2), 0, most, std::nullopt},
        {"both kinds of fields, one more", fields(most / 2, most - most / 2 + 1), 0, most, List::customFields},
        {"sections, as many as kept", sections(most), 0, 0, std::nullopt},
        {"sections, one more", sections(most + 1), 0, 0, List::sections},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ImportReport report =
            ImportExportEngine::importOnePasswordJSONReport(bytesOf(R"({"items":[)" + c.item + "]}"), m_clock,
                                                            systemRandom());
        ASSERT_EQ(report.items.size(), 1U);
        EXPECT_EQ(report.items[0].tags.size(), c.tags);
        EXPECT_EQ(report.items[0].customFields.size(), c.customFields);
        std::vector<ImportReport::Notice> expected;
        if (c.cut) {
            expected.push_back({ImportReport::Warning::partsLeftOut, 0, "T", *c.cut});
        }
        EXPECT_EQ(report.warnings, expected);
    }
}

// A malformed vault or account is named up to so many of them; beyond that they are only counted, so a file of
// them costs no memory per record.
TEST_F(OnePasswordImporterTest, MalformedListsBeyondSoManyAreCountedNotKept)
{
    const std::size_t listed = ImportReport::maxListedSkips;
    std::string vaults;
    std::string accounts;
    for (std::size_t i = 0; i < listed + 50; ++i) {
        vaults += R"({"x":1},)";
        accounts += R"({"x":1},)";
    }
    const std::string item = R"({"items":[{"overview":{"title":"a"}}]})";
    for (const auto& [text, first] :
         {std::pair{R"({"accounts":[{"vaults":[)" + vaults + item + "]}]}", std::string("accounts[0].vaults[0].items")},
          std::pair{R"({"accounts":[)" + accounts + R"({"vaults":[)" + item + "]}]}", std::string("accounts[0].vaults")}}) {
        const ImportReport report = ImportExportEngine::importOnePasswordJSONReport(bytesOf(text), m_clock, systemRandom());
        EXPECT_EQ(titlesOf(report.items), std::vector<std::string>{"a"});
        ASSERT_EQ(report.skipped.size(), listed);
        EXPECT_EQ(report.skipped.front(), (ImportReport::SkippedRecord{first, ImportReport::SkipReason::malformedList}));
        EXPECT_EQ(report.unlistedSkips, 50U);
    }
}

// What the import keeps beyond an ordinary item is counted against what it read: items of many times an ordinary
// item's cost are refused, and so, with them, is the long vault name each item keeps a copy of; ordinary items, and
// items of long values, pass the same budget.
TEST_F(OnePasswordImporterTest, KeepsWhatItReadsWithinABudget)
{
    const ImportReport::Allowance noFloor{.timesInput = 2, .floorBytes = 0};
    const auto report = [&](const std::string& json) {
        return ImportExportEngine::importOnePasswordJSONReport(bytesOf(json), m_clock, systemRandom(), noFloor);
    };
    const auto refusal = [&](const std::string& json) {
        const auto error = thrown<ImportExportError>([&] { (void)report(json); });
        EXPECT_TRUE(error && error->errorCase() == ImportExportError::Case::tooMuchToKeep);
        return error ? error->location() : std::string();
    };
    std::string small;
    std::string tagged;
    std::string large;
    std::string tags;
    for (int tag = 0; tag < 300; ++tag) {
        tags += std::string(tag > 0 ? "," : "") + "\"a\"";
    }
    for (int i = 0; i < 40; ++i) {
        small += std::string(i > 0 ? "," : "") + R"({"overview":{"title":"t"}})";
        tagged += std::string(i > 0 ? "," : "") + R"({"overview":{"title":"t","tags":[)" + tags + "]}}";
        large += std::string(i > 0 ? "," : "") + R"({"overview":{"title":"t"},"details":{"password":")" +
                 std::string(600, 'p') + R"("}})";
    }
    EXPECT_TRUE(refusal(R"({"items":[)" + tagged + "]}").starts_with("items["));
    EXPECT_EQ(report(R"({"items":[)" + small + "]}").items.size(), 40U);
    EXPECT_EQ(report(R"({"items":[)" + large + "]}").items.size(), 40U);
    // The copy of a vault's name every item keeps counts with the item: beside items of hundreds of tags it is
    // refused in the vault; an ordinary item's copy of a name no longer than a tag may be passes.
    const std::string name(500, 'v');
    EXPECT_TRUE(refusal(R"({"accounts":[{"vaults":[{"attrs":{"name":")" + name + R"("},"items":[)" + tagged + "]}]}]}")
                    .starts_with("accounts[0].vaults[0]"));
    EXPECT_EQ(report(R"({"accounts":[{"vaults":[{"attrs":{"name":")" + name + R"("},"items":[)" + large + "]}]}]}")
                  .items.size(),
              40U);
}

} // namespace
