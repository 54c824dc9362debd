#include "SystemSources.h"
#include "kelo/core/services/ImportExportEngineBitwardenExport.h"
#include "kelo/core/services/ImportExportEngineBitwardenImport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

#include "ImportTestSupport.h"
#include "VornHeapPeak.h"
#include "kelo/core/services/ImportExportEngineDotEnv.h"
#include "kelo/core/services/ImportExportError.h"
#include "vornkit/files/VornPrivateFile.h"
#include "vornkit/json/VornJson.h"

namespace {

using namespace ImportTestSupport;

class BitwardenImportExportTest : public VornTempHomeTest {
protected:
    [[nodiscard]] std::vector<VaultItem> import(std::string_view text) const
    {
        return ImportExportEngine::importBitwardenJSON(text, m_clock, systemRandom());
    }

    [[nodiscard]] std::optional<ImportExportError> importError(std::string_view text) const
    {
        return thrown<ImportExportError>([&] { (void)import(text); });
    }

    // The one entry of a document holding `entry` as its only item.
    [[nodiscard]] VaultItem importOne(const std::string& entry, const std::string& folders = "[]") const
    {
        const std::vector<VaultItem> items = import("{\"folders\":" + folders + ",\"items\":[" + entry + "]}");
        EXPECT_EQ(items.size(), 1U);
        return items.empty() ? VaultItem{} : items.front();
    }

    // The exported document of the given items, parsed back.
    [[nodiscard]] static VornJson::Json exportedJson(const std::vector<VaultItem>& items)
    {
        return VornJson::parse(textOf(ImportExportEngine::exportBitwardenJSON(items)));
    }

    ManualClock m_clock{importTime};
};

std::vector<VaultItem> goldenItems()
{
    VaultItem github = fixedItem(VaultItemKind::login, "GitHub", "00000000-0000-4000-8000-00000000000a");
    github.url = "https://github.com/login";
    github.username = "ada@example.com";
    github.password = "c0rrect/horse";
    github.totpURI = "otpauth://totp/GitHub:ada?secret=JBSWY3DPEHPK3PXP&issuer=GitHub";
    github.notes = "Line one\nLine two";
    github.isFavorite = true;
    github.tags = {"work"};
    github.environment = SecretEnvironment::development;
    github.customFields = {{VornUUID(), "Account ID", "4711", false}, {VornUUID(), "Recovery code", "1111", true}};

    VaultItem env = fixedItem(VaultItemKind::envSecret, "API env", "00000000-0000-4000-8000-00000000000b");
    env.notes = "Staging keys";
    env.envEntries = {{VornUUID(), "API_KEY", "abc", true, ""}, {VornUUID(), "DEBUG", "true", false, "toggle"}};

    VaultItem emptyEnv = fixedItem(VaultItemKind::envSecret, "Empty env", "00000000-0000-4000-8000-00000000000c");

    VaultItem ssh = fixedItem(VaultItemKind::sshKey, "Deploy key", "00000000-0000-4000-8000-00000000000d");
    ssh.ssh.edit().privateKey = "-----BEGIN OPENSSH PRIVATE KEY-----";
    ssh.ssh.edit().publicKey = "ssh-ed25519 AAAA";
    ssh.notes = "not in the export: the key";

    VaultItem visa = fixedItem(VaultItemKind::paymentCard, "Visa 💳", "00000000-0000-4000-8000-00000000000e");
    visa.card.edit().holder = "Çağla Öztürk";
    visa.card.edit().number = "4111111111111111";
    visa.card.edit().cvv = "123";
    visa.card.edit().expiry = "12/27";
    visa.username = "cards do not write a login";

    VaultItem oldCard = fixedItem(VaultItemKind::paymentCard, "Old card", "00000000-0000-4000-8000-00000000000f");
    oldCard.card.edit().expiry = "1/2027";

    VaultItem monthOnly = fixedItem(VaultItemKind::paymentCard, "Month only", "00000000-0000-4000-8000-000000000010");
    monthOnly.card.edit().expiry = "12";

    VaultItem note = fixedItem(VaultItemKind::secureNote, "House notes", "00000000-0000-4000-8000-000000000011");
    note.notes = "Wi-Fi: \"Hausnetz\" \\ back/slash\ttab\x01\r\nKey: 日本語";

    VaultItem passkey = fixedItem(VaultItemKind::passkey, "Passkey", "00000000-0000-4000-8000-000000000012");
    passkey.username = "ada";
    passkey.passkey.edit().rpID = "example.com";
    passkey.passkey.edit().credentialID = "credential";

    VaultItem database = fixedItem(VaultItemKind::database, "Orders DB", "00000000-0000-4000-8000-000000000013");
    database.username = "app";
    database.password = "db-pass";
    database.database.edit().name = "orders";
    database.deletedAt = importTime; // trashed items are exported like any other

    return {github, env, emptyEnv, ssh, visa, oldCard, monthOnly, note, passkey, database};
}

TEST_F(BitwardenImportExportTest, ExportMatchesTheGoldenFileByteForByte)
{
    EXPECT_EQ(textOf(ImportExportEngine::exportBitwardenJSON(goldenItems())),
              fixtureText("export-golden-bitwarden.json"));
}

TEST_F(BitwardenImportExportTest, ExportOfNoItems)
{
    EXPECT_EQ(textOf(ImportExportEngine::exportBitwardenJSON({})),
              "{\n  \"encrypted\": false,\n  \"folders\": [],\n  \"items\": []\n}");
}

TEST_F(BitwardenImportExportTest, ExportFileIsPrivateAndLeavesTheFolderMode)
{
    const std::filesystem::path folder = makeFolder("exports");
    std::filesystem::permissions(folder, std::filesystem::perms(0750));
    const std::filesystem::path target = folder / "VornKelo-Bitwarden-Export.json";

    ImportExportEngine::exportBitwardenJSONFile(goldenItems(), target);

    EXPECT_EQ(VornTestFiles::readText(target), fixtureText("export-golden-bitwarden.json"));
    EXPECT_EQ(VornTestFiles::modeOf(target), 0600U);
    EXPECT_EQ(VornTestFiles::modeOf(folder), 0750U);
    EXPECT_THROW(ImportExportEngine::exportBitwardenJSONFile(goldenItems(), folder / "missing" / "x.json"),
                 VornPrivateFile::FileError);
}

TEST_F(BitwardenImportExportTest, ExportedCardExpirySplits)
{
    struct Case {
        std::string expiry;
        std::string month;
        std::string year;
    };
    for (const Case& c : std::vector<Case>{{"12/27", "12", "2027"},
                                           {"1/2027", "1", "2027"},
                                           {"12", "12", ""},
                                           {"", "", ""},
                                           {"/", "", ""},
                                           {"//05//9//x", "05", "9"},
                                           {"03/٢٧", "03", "20٢٧"}}) {
        SCOPED_TRACE(c.expiry);
        VaultItem card = fixedItem(VaultItemKind::paymentCard, "c", "00000000-0000-4000-8000-000000000001");
        card.card.edit().expiry = c.expiry;
        const VornJson::Json entry = exportedJson({card})["items"][0];
        EXPECT_EQ(entry["card"]["expMonth"], c.month);
        EXPECT_EQ(entry["card"]["expYear"], c.year);
    }
}

TEST_F(BitwardenImportExportTest, ExportedEnvBundleJoinsItsDotEnvText)
{
    VaultItem env = fixedItem(VaultItemKind::envSecret, "env", "00000000-0000-4000-8000-000000000001");
    env.envEntries = {{VornUUID(), "A", "1", true, ""}, {VornUUID(), "B", "two words", false, ""}};
    const std::string dotEnv = ImportExportEngine::serializeDotEnv(env.envEntries);

    EXPECT_EQ(exportedJson({env})["items"][0]["notes"], dotEnv);
    env.notes = "Notes first";
    EXPECT_EQ(exportedJson({env})["items"][0]["notes"], "Notes first\n\n" + dotEnv);

    // Re-importing gives a login that holds the text in its notes.
    const std::vector<VaultItem> items = import(textOf(ImportExportEngine::exportBitwardenJSON({env})));
    ASSERT_EQ(items.size(), 1U);
    EXPECT_EQ(items[0].kind, VaultItemKind::login);
    EXPECT_EQ(items[0].notes, "Notes first\n\n" + dotEnv);
    EXPECT_TRUE(items[0].envEntries.empty());
}

TEST_F(BitwardenImportExportTest, ImportsTheFixture)
{
    const std::vector<VaultItem> items = import(fixtureText("bitwarden-export.json"));

    ASSERT_EQ(titlesOf(items), (std::vector<std::string>{"GitHub", "Visa 💳 Ünïcødé", "House notes", "Identity", "",
                                                         "Card without month"}));
    for (const VaultItem& item : items) {
        expectFreshItem(item);
        EXPECT_EQ(item.database->host, "127.0.0.1");
        EXPECT_EQ(item.database->port, 5432);
        EXPECT_EQ(item.database->engine, "postgresql");
        EXPECT_TRUE(item.ssh->privateKey.empty());
        EXPECT_TRUE(item.database->name.empty());
    }
    expectDistinctIds(items);

    const VaultItem& github = items[0];
    EXPECT_EQ(github.kind, VaultItemKind::login);
    EXPECT_TRUE(github.isFavorite);
    EXPECT_EQ(github.tags, (std::vector<std::string>{"Work"}));
    EXPECT_EQ(github.username, "ada@example.com");
    EXPECT_EQ(github.password, "c0rrect/horse");
    EXPECT_EQ(github.totpURI, "otpauth://totp/GitHub:ada?secret=JBSWY3DPEHPK3PXP&issuer=GitHub");
    EXPECT_EQ(github.url, "https://github.com/login"); // only the first URI
    EXPECT_EQ(github.notes, "Line one\nLine two with \"quotes\" and a \\ backslash\n");
    // Password history, dates, reprompt, passkeys and linked ids are dropped; nameless fields too.
    EXPECT_EQ(fieldsOf(github), (std::vector<Field>{{"Account ID", "4711", false},
                                                    {"Recovery code", "1111-2222", true},
                                                    {"Remember me", "true", false},
                                                    {"Linked user", "", false}}));

    const VaultItem& visa = items[1];
    EXPECT_EQ(visa.kind, VaultItemKind::paymentCard);
    EXPECT_EQ(visa.tags, (std::vector<std::string>{"Kişisel 🏠"}));
    EXPECT_EQ(visa.card->holder, "Çağla Öztürk");
    EXPECT_EQ(visa.card->number, "4111111111111111");
    EXPECT_EQ(visa.card->cvv, "123");
    EXPECT_EQ(visa.card->expiry, "03/27");
    EXPECT_EQ(visa.notes, "");
    EXPECT_EQ(visa.username, "");

    const VaultItem& note = items[2];
    EXPECT_EQ(note.kind, VaultItemKind::secureNote);
    EXPECT_TRUE(note.tags.empty()); // its folder has an empty name
    EXPECT_EQ(note.notes, "Wi-Fi: Hausnetz\r\nKey: 日本語\n\n— end —");

    const VaultItem& identity = items[3];
    EXPECT_EQ(identity.kind, VaultItemKind::login);
    EXPECT_TRUE(identity.isFavorite);
    EXPECT_TRUE(identity.tags.empty()); // an unknown folder id
    EXPECT_EQ(identity.username, "");
    EXPECT_EQ(identity.notes, "identity notes");
    EXPECT_EQ(fieldsOf(identity), (std::vector<Field>{{"Passport", "X1234567", true}}));

    const VaultItem& nameless = items[4];
    EXPECT_EQ(nameless.kind, VaultItemKind::login);
    EXPECT_EQ(nameless.url, ""); // the first URI has none, a later one is never consulted
    EXPECT_EQ(nameless.username, "");

    const VaultItem& noMonth = items[5];
    EXPECT_EQ(noMonth.card->number, "5500000000000004");
    EXPECT_EQ(noMonth.card->expiry, "");
    EXPECT_EQ(noMonth.card->holder, "");
}

TEST_F(BitwardenImportExportTest, EncryptedExportsAreRefused)
{
    auto error = importError(fixtureText("bitwarden-encrypted.json"));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->errorCase(), ImportExportError::Case::encryptedExport);

    // A password-protected export has no items at all; it gets the same clear answer.
    error = importError(R"({"encrypted": true, "passwordProtected": true, "salt": "c2FsdA==", "kdfType": 0,
                           "kdfIterations": 600000, "encKeyValidation_DO_NOT_EDIT": "2.x|y|z", "data": "2.a|b|c"})");
    ASSERT_TRUE(error);
    EXPECT_EQ(error->errorCase(), ImportExportError::Case::encryptedExport);

    error = importError(R"({"encrypted": true, "items": []})");
    ASSERT_TRUE(error);
    EXPECT_EQ(error->errorCase(), ImportExportError::Case::encryptedExport);

    EXPECT_TRUE(import(R"({"encrypted": false, "items": []})").empty());
    EXPECT_TRUE(import(R"({"encrypted": null, "items": []})").empty());
}

TEST_F(BitwardenImportExportTest, MalformedDocumentsGiveInvalidJSONNamingTheKey)
{
    const std::string fixture = fixtureText("bitwarden-export.json");
    struct Case {
        std::string name;
        std::string text;
        std::string location; // empty: not checked
    };
    const std::vector<Case> cases = {
        {"a single space", " ", ""},
        {"null", "null", "$: expected an object"},
        {"empty object", "{}", "$.items: missing"},
        {"items null", R"({"items": null})", "$.items: missing"},
        {"items not an array", R"({"items": {}})", "$.items: expected an array"},
        {"top-level array", "[]", "$: expected an object"},
        {"item not an object", R"({"items": [1]})", "$.items[0]: expected an object"},
        {"item without type", R"({"items": [{"name": "x"}]})", "$.items[0].type: missing"},
        {"item without name", R"({"items": [{"type": 1}]})", "$.items[0].name: missing"},
        {"type as text", R"({"items": [{"type": "1", "name": "x"}]})", "$.items[0].type: expected a whole number"},
        {"fractional type", R"({"items": [{"type": 1.5, "name": "x"}]})", "$.items[0].type: expected a whole number"},
        {"name as number", R"({"items": [{"type": 1, "name": 7}]})", "$.items[0].name: expected text"},
        {"favorite as text", R"({"items": [{"type": 1, "name": "x", "favorite": "yes"}]})",
         "$.items[0].favorite: expected a boolean"},
        {"encrypted as text", R"({"encrypted": "false", "items": []})", "$.encrypted: expected a boolean"},
        {"username as number", R"({"items": [{"type": 1, "name": "x", "login": {"username": 5}}]})",
         "$.items[0].login.username: expected text"},
        {"uri as number", R"({"items": [{"type": 1, "name": "x", "login": {"uris": [{"uri": 1}]}}]})",
         "$.items[0].login.uris[0].uri: expected text"},
        {"later uri malformed", R"({"items": [{"type": 1, "name": "x", "login": {"uris": [{"uri": "a"}, {"uri": 2}]}}]})",
         "$.items[0].login.uris[1].uri: expected text"},
        {"login not an object", R"({"items": [{"type": 1, "name": "x", "login": "u"}]})",
         "$.items[0].login: expected an object"},
        {"card month as number", R"({"items": [{"type": 3, "name": "x", "card": {"expMonth": 3}}]})",
         "$.items[0].card.expMonth: expected text"},
        {"card on a login item", R"({"items": [{"type": 1, "name": "x", "card": {"number": 4111}}]})",
         "$.items[0].card.number: expected text"},
        {"field type as text", R"({"items": [{"type": 1, "name": "x", "fields": [{"name": "a", "type": "1"}]}]})",
         "$.items[0].fields[0].type: expected a whole number"},
        {"folder without id", R"({"folders": [{"name": "Work"}], "items": []})", "$.folders[0].id: missing"},
        {"folder without name", R"({"folders": [{"id": "f"}], "items": []})", "$.folders[0].name: missing"},
        {"folders not an array", R"({"folders": {}, "items": []})", "$.folders: expected an array"},
        {"second entry bad", R"({"items": [{"type": 1, "name": "ok"}, {"type": 1}]})", "$.items[1].name: missing"},
        {"truncated", fixture.substr(0, fixture.size() / 2), ""},
        {"not UTF-8", "{\"items\": [{\"type\": 1, \"name\": \"caf\xE9\"}]}", ""},
        {"UTF-16", std::string("\xFF\xFE{\0}\0", 6), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto error = importError(c.text);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->errorCase(), ImportExportError::Case::invalidJSON);
        if (!c.location.empty()) {
            EXPECT_EQ(error->location(), c.location);
        }
    }
    const auto empty = importError("");
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->errorCase(), ImportExportError::Case::emptyInput);

    std::string huge = R"({"items": []})";
    huge.append(ImportExportError::maxInputBytes, ' ');
    const auto tooLarge = importError(huge);
    ASSERT_TRUE(tooLarge);
    EXPECT_EQ(tooLarge->errorCase(), ImportExportError::Case::inputTooLarge);
}

TEST_F(BitwardenImportExportTest, CardExpiryOnImport)
{
    struct Case {
        std::string card;
        std::string expiry;
    };
    for (const Case& c : std::vector<Case>{{R"({"expMonth": "3", "expYear": "2027"})", "03/27"},
                                           {R"({"expMonth": "12", "expYear": "27"})", "12/27"},
                                           {R"({"expMonth": "7", "expYear": "7"})", "07/7"},
                                           {R"({"expMonth": " 3", "expYear": "2027 "})", " 3/7 "},
                                           {R"({"expMonth": "", "expYear": "2027"})", ""},
                                           {R"({"expMonth": "3", "expYear": null})", ""},
                                           {R"({"expYear": "2027"})", ""}}) {
        SCOPED_TRACE(c.card);
        EXPECT_EQ(importOne(R"({"type": 3, "name": "c", "card": )" + c.card + "}").card->expiry, c.expiry);
    }
    const VaultItem noCard = importOne(R"({"type": 3, "name": "c"})");
    EXPECT_EQ(noCard.kind, VaultItemKind::paymentCard);
    EXPECT_EQ(noCard.card->number, "");
    EXPECT_EQ(noCard.card->expiry, "");
}

TEST_F(BitwardenImportExportTest, FieldTypesFoldersAndUnknownTypes)
{
    const VaultItem item = importOne(
        R"({"type": 4, "name": "id", "notes": "n", "favorite": true, "folderId": "f1",
            "login": {"username": "u", "password": "p"},
            "fields": [{"name": "zero", "value": "0", "type": 0}, {"name": "one", "value": "1", "type": 1},
                       {"name": "two", "value": "2", "type": 2}, {"name": "three", "type": 3},
                       {"name": "none", "value": "x"}, {"value": "no name", "type": 1}]})",
        R"([{"id": "f1", "name": "Work"}, {"id": "f1", "name": "Second name for the same id"}])");
    EXPECT_EQ(item.kind, VaultItemKind::login); // every unknown type is a login
    EXPECT_EQ(item.username, "u");
    EXPECT_EQ(item.password, "p");
    EXPECT_TRUE(item.isFavorite);
    EXPECT_EQ(item.notes, "n");
    EXPECT_EQ(item.tags, (std::vector<std::string>{"Work"})); // a repeated folder id keeps its first name
    EXPECT_EQ(fieldsOf(item), (std::vector<Field>{{"zero", "0", false},
                                                  {"one", "1", true},
                                                  {"two", "2", false},
                                                  {"three", "", false},
                                                  {"none", "x", false}}));

    const VaultItem note = importOne(R"({"type": 2, "name": "n", "login": {"username": "u", "password": "p"}})");
    EXPECT_EQ(note.kind, VaultItemKind::secureNote);
    EXPECT_EQ(note.username, ""); // a note takes no credentials even when the entry has them
    EXPECT_EQ(note.password, "");

    // Every item in the folder would keep its own copy of the name: a name beyond the shared bound is no tag.
    const std::string longest(ImportExportError::maxSharedTagBytes, 'f');
    for (const std::string& name : {longest, longest + "f"}) {
        const VaultItem filed = importOne(R"({"type": 1, "name": "x", "folderId": "f1"})",
                                          R"([{"id": "f1", "name": ")" + name + R"("}])");
        EXPECT_EQ(filed.tags, name == longest ? std::vector<std::string>{longest} : std::vector<std::string>{});
    }
}

TEST_F(BitwardenImportExportTest, AcceptsAByteOrderMark)
{
    EXPECT_EQ(import("\xEF\xBB\xBF{\"items\": [{\"type\": 1, \"name\": \"x\"}]}").size(), 1U);
}

TEST_F(BitwardenImportExportTest, ImportingTwiceGivesDistinctIds)
{
    const std::string fixture = fixtureText("bitwarden-export.json");
    std::vector<VaultItem> all = ImportExportEngine::importBitwardenJSON(fixture, systemClock(), systemRandom());
    const std::vector<VaultItem> again = ImportExportEngine::importBitwardenJSON(fixture, systemClock(), systemRandom());
    all.insert(all.end(), again.begin(), again.end());
    expectDistinctIds(all);
}

TEST_F(BitwardenImportExportTest, ExportThenImportKeepsWhatTheFormatCarries)
{
    const std::vector<VaultItem> exported = goldenItems();
    const std::vector<VaultItem> imported = import(textOf(ImportExportEngine::exportBitwardenJSON(exported)));
    ASSERT_EQ(imported.size(), exported.size());
    for (std::size_t i = 0; i < imported.size(); ++i) {
        SCOPED_TRACE(exported[i].title);
        expectFreshItem(imported[i]);
        EXPECT_NE(imported[i].id, exported[i].id);
        EXPECT_EQ(imported[i].title, exported[i].title);
        EXPECT_EQ(imported[i].isFavorite, exported[i].isFavorite);
        EXPECT_TRUE(imported[i].tags.empty()); // tags are not written
        const VaultItemKind expectedKind =
            exported[i].kind == VaultItemKind::paymentCard || exported[i].kind == VaultItemKind::secureNote
                ? exported[i].kind
                : VaultItemKind::login;
        EXPECT_EQ(imported[i].kind, expectedKind);
        if (expectedKind == VaultItemKind::login) {
            EXPECT_EQ(imported[i].username, exported[i].username);
            EXPECT_EQ(imported[i].password, exported[i].password);
            EXPECT_EQ(imported[i].url, exported[i].url);
            EXPECT_EQ(imported[i].totpURI, exported[i].totpURI);
        }
        if (exported[i].kind != VaultItemKind::envSecret) {
            EXPECT_EQ(imported[i].notes, exported[i].notes);
        }
        EXPECT_EQ(fieldsOf(imported[i]), fieldsOf(exported[i]));
    }
    EXPECT_EQ(imported[4].card->holder, "Çağla Öztürk");
    EXPECT_EQ(imported[4].card->number, "4111111111111111");
    EXPECT_EQ(imported[4].card->cvv, "123");
    EXPECT_EQ(imported[4].card->expiry, "12/27");
    EXPECT_EQ(imported[5].card->expiry, "01/27");
    EXPECT_EQ(imported[6].card->expiry, ""); // a month alone has no year to come back with
    EXPECT_FALSE(imported[9].isTrashed());
}

// Items are made as their records are read: beyond the items it returns, the import holds little more than the
// growth of its list at any time, never the tree of the whole document (about twice the items' own memory).
TEST_F(BitwardenImportExportTest, ImportHoldsTheItemsNotTheWholeDocumentTree)
{
    constexpr int count = 5000;
    std::string json = R"({"encrypted": false, "items": [)";
    for (int i = 0; i < count; ++i) {
        const std::string n = std::to_string(i);
        json += (i > 0 ? ",\n" : "");
        json += R"({"id": "id)" + n + R"(", "folderId": "f1", "type": 1, "name": "Entry )" + n +
                R"(", "notes": "line one\nline two", "favorite": false,
  "fields": [{"name": "PIN", "value": "1234", "type": 1, "linkedId": null}],
  "login": {"uris": [{"match": null, "uri": "https://site.example"}], "username": "user)" + n +
                R"(", "password": "pass", "totp": "JBSWY3DPEHPK3PXP"}})";
    }
    // The folders after the items: their names still become the items' tags.
    json += R"(], "folders": [{"id": "f1", "name": "Work"}]})";
    std::vector<VaultItem> items;
    const auto heap = VornHeapPeak::during([&] { items = import(json); });
    ASSERT_EQ(items.size(), static_cast<std::size_t>(count));
    EXPECT_EQ(items.back().tags, std::vector<std::string> {"Work"});
    EXPECT_EQ(items.back().username, "user" + std::to_string(count - 1));
    if (heap) {
        EXPECT_LE(static_cast<std::int64_t>(heap->peak) - heap->end,
                  static_cast<std::int64_t>(json.size()) + heap->end / 2);
    }
}

TEST_F(BitwardenImportExportTest, FaultsInRecordsComeAfterTheDocumentsOwnInTheirOrder)
{
    const auto errorOf = [&](const std::string& text) {
        const auto error = thrown<ImportExportError>([&] { (void)import(text); });
        return error ? std::pair {error->errorCase(), error->location()} : std::pair {ImportExportError::Case::emptyInput, std::string()};
    };
    const std::string badRecord = R"({"type": "x", "name": "n"})";
    // An encrypted export is refused as such whatever its records hold, also when the flag comes last.
    EXPECT_EQ(errorOf(R"({"items": [)" + badRecord + R"(], "encrypted": true})").first,
              ImportExportError::Case::encryptedExport);
    EXPECT_EQ(errorOf(R"({"items": [)" + badRecord + R"(], "folders": [{"id": 1}]})").second,
              "$.folders[0].id: expected text");
    EXPECT_EQ(errorOf(R"({"items": [{"type": 1, "name": "a"}, )" + badRecord + "]}").second,
              "$.items[1].type: expected a whole number");
    // The last of two arrays under "items" is the one imported.
    EXPECT_EQ(import(R"({"items": [)" + badRecord + R"(], "items": [{"type": 1, "name": "b"}]})").at(0).title, "b");
    EXPECT_TRUE(import(R"({"items": [{"type": 1, "name": "a"}], "items": []})").empty());
}

// Counts the readings of the time: every item made reads it.
class CountingClock final : public VornClock {
public:
    [[nodiscard]] TimePoint now() const override
    {
        ++m_readings;
        return TimePoint(std::chrono::seconds(1'700'000'000));
    }
    [[nodiscard]] std::size_t readings() const { return m_readings; }

private:
    mutable std::atomic<std::size_t> m_readings {0};
};

TEST_F(BitwardenImportExportTest, MoreItemsThanOneImportTakesAreRefusedBeforeAnyItemIsMade)
{
    std::string records;
    for (std::size_t i = 0; i <= ImportExportError::maxImportItems; ++i) {
        records += i == 0 ? "" : ",";
        records += R"({"type":1,"name":"a"})";
    }
    const std::string text = R"({"items":[)" + records + "]}";
    CountingClock clock;
    std::optional<ImportExportError> error;
    const auto heap = VornHeapPeak::during([&] {
        error = thrown<ImportExportError>([&] { (void)ImportExportEngine::importBitwardenJSON(text, clock, systemRandom()); });
    });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->errorCase(), ImportExportError::Case::tooManyItems);
    EXPECT_EQ(clock.readings(), 0U);
    if (heap) {
        EXPECT_LT(heap->peak, text.size() / 4);
    }
    // The document's own faults still come first.
    const auto encrypted = importError(R"({"items":[)" + records + R"(], "encrypted": true})");
    ASSERT_TRUE(encrypted);
    EXPECT_EQ(encrypted->errorCase(), ImportExportError::Case::encryptedExport);
}

// A text as long as most of the document goes from the record to the item without a copy.
TEST_F(BitwardenImportExportTest, OneLongTextIsNotCopiedIntoTheItem)
{
    constexpr std::size_t valueBytes = 8'000'000;
    const std::string json = R"({"items":[{"type":1,"name":"Long","notes":")" + std::string(valueBytes / 4, 'n') +
                             R"(","login":{"password":")" + std::string(valueBytes, 'x') + R"("}}]})";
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

// The expiry is built from the month's and year's characters without splitting a long one whole: a character
// each held as its own text cost some thirty times the month.
TEST_F(BitwardenImportExportTest, ALongCardMonthOrYearIsHeldAboutOnce)
{
    constexpr std::size_t valueBytes = 2'000'000;
    std::string accented;
    while (accented.size() < valueBytes) {
        accented += "\xC3\xA9";
    }
    const struct {
        std::string month;
        std::string year;
        std::string expiry;
    } cases[] = {
        {std::string(valueBytes, '1'), "2027", std::string(valueBytes, '1') + "/27"},
        {accented, "27", accented + "/27"},
        {"3", std::string(valueBytes, '2') + "27", "03/27"},
        {"3", accented + "2027", "03/27"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expiry.substr(0, 4));
        const std::string json = R"({"items":[{"type":3,"name":"Card","card":{"expMonth":")" + c.month +
                                 R"(","expYear":")" + c.year + R"("}}]})";
        std::vector<VaultItem> items;
        const auto heap = VornHeapPeak::during([&] { items = import(json); });
        ASSERT_EQ(items.size(), 1U);
        EXPECT_TRUE(items[0].card->expiry == c.expiry);
        if (heap) {
            EXPECT_LT(heap->peak, (c.month.size() + c.year.size()) * 5 / 2);
        }
    }
}

// A record's lists are read an element at a time: one record of many parts costs about nothing beyond the input, and
// keeps at most so many custom fields, with a notice naming the item.
TEST_F(BitwardenImportExportTest, OneRecordOfManyPartsIsReadAnElementAtATime)
{
    const std::size_t most = ImportReport::maxItemParts;
    const auto repeated = [](std::string_view part, std::size_t count) {
        std::string text;
        for (std::size_t i = 0; i < count; ++i) {
            text += (i > 0 ? "," : "") + std::string(part);
        }
        return text;
    };
    std::string named;
    for (std::size_t i = 0; i < most + 3; ++i) {
        named += R"({"name":"f)" + std::to_string(i) + R"(","value":"v","type":1},{"value":"unnamed"},)";
    }
    const std::string json = R"({"items":[{"type":1,"name":"Many","fields":[)" + named + repeated("{}", 200'000) +
                             R"(],"login":{"uris":[{"uri":"first"},)" + repeated(R"({"uri":"later"})", 100'000) +
                             R"(]},"passwordHistory":[)" + repeated("{}", 100'000) + R"(]},)" +
                             R"({"type":1,"name":"AtTheBound","fields":[)" + repeated(R"({"name":"f"})", most) + "]}]}";
    ImportReport report;
    const auto heap = VornHeapPeak::during(
        [&] { report = ImportExportEngine::importBitwardenJSONReport(json, m_clock, systemRandom()); });
    ASSERT_EQ(report.items.size(), 2U);
    const VaultItem& many = report.items[0];
    EXPECT_EQ(many.url, "first");
    ASSERT_EQ(many.customFields.size(), most);
    EXPECT_EQ(many.customFields.front().label, "f0");
    EXPECT_TRUE(many.customFields.front().isConcealed);
    EXPECT_EQ(many.customFields.back().label, "f" + std::to_string(most - 1));
    EXPECT_EQ(report.items[1].customFields.size(), most);
    ASSERT_EQ(report.warnings.size(), 1U);
    EXPECT_EQ(report.warnings[0].warning, ImportReport::Warning::partsLeftOut);
    EXPECT_EQ(report.warnings[0].itemTitle, "Many");
    EXPECT_EQ(report.warnings[0].list, ImportReport::PartList::customFields);
    if (heap) {
        EXPECT_LT(heap->peak, json.size());
    }
}

// The lists are read before their record is complete, yet a record still gives the result and the first fault its
// whole tree would: a list it replaces or drops counts for nothing, and faults come in the order of its keys.
TEST_F(BitwardenImportExportTest, ARecordsListsCountAsTheRecordHoldsThem)
{
    const auto errorOf = [&](const std::string& item) {
        const auto error = thrown<ImportExportError>([&] { (void)import(R"({"items":[)" + item + "]}"); });
        return error ? error->location() : std::string();
    };
    EXPECT_EQ(errorOf(R"({"fields":[{"name":5}],"type":"x","name":"n"})"), "$.items[0].type: expected a whole number");
    EXPECT_EQ(errorOf(R"({"fields":[{"name":"a"},{"name":5}],"type":1,"name":"n"})"), "$.items[0].fields[1].name: expected text");
    EXPECT_EQ(errorOf(R"({"fields":[{"name":"a"},7],"type":1,"name":"n"})"), "$.items[0].fields[1]: expected an object");
    EXPECT_EQ(errorOf(R"({"fields":[],"fields":"x","type":1,"name":"n"})"), "$.items[0].fields: expected an array");
    EXPECT_EQ(errorOf(R"({"login":{"uris":[{"uri":1}]},"fields":[{"name":5}],"type":1,"name":"n"})"),
              "$.items[0].fields[0].name: expected text");
    EXPECT_EQ(errorOf(R"({"type":1,"name":"n","login":{"uris":[{"uri":"a"}, 3]}})"), "$.items[0].login.uris[1]: expected an object");

    const VaultItem replaced = importOne(
        R"({"fields":[{"name":5}],"fields":[{"name":"kept"}],"login":{"uris":[{"uri":"a"}]},"login":{"username":"u"},"type":1,"name":"n"})");
    ASSERT_EQ(replaced.customFields.size(), 1U);
    EXPECT_EQ(replaced.customFields[0].label, "kept");
    EXPECT_EQ(replaced.url, "");
    EXPECT_EQ(replaced.username, "u");
    EXPECT_TRUE(importOne(R"({"fields":[{"name":"gone"}],"fields":null,"type":1,"name":"n"})").customFields.empty());
    // Fields of a record before a faulty one belong to nothing once the import fails.
    EXPECT_EQ(errorOf(R"({"type":1,"name":"a","fields":[{"name":"x"}]},{"type":1,"fields":[{"name":"y"}]})"),
              "$.items[1].name: missing");
}

// What the import keeps is counted against what it read: a folders list of many small folders is refused at the
// folder where the budget ran out, and so are items of many times an ordinary item's cost, while ordinary items, each
// with its copy of a long folder name, pass the same budget.
TEST_F(BitwardenImportExportTest, KeepsWhatItReadsWithinABudget)
{
    const ImportReport::Allowance noFloor{.timesInput = 2, .floorBytes = 0};
    const auto report = [&](const std::string& json) {
        return ImportExportEngine::importBitwardenJSONReport(json, m_clock, systemRandom(), noFloor);
    };
    const auto refusal = [&](const std::string& json) {
        const auto error = thrown<ImportExportError>([&] { (void)report(json); });
        EXPECT_TRUE(error && error->errorCase() == ImportExportError::Case::tooMuchToKeep);
        return error ? error->location() : std::string();
    };

    std::string folders;
    for (int i = 0; i < 200; ++i) {
        folders += (i > 0 ? "," : "") + std::string(R"({"id":"f)") + std::to_string(i) + R"(","name":"n"})";
    }
    EXPECT_TRUE(refusal(R"({"folders":[)" + folders + R"(],"items":[]})").starts_with("$.folders["));

    const std::string name(500, 'w');
    std::string inFolder;
    std::string outside;
    for (int i = 0; i < 40; ++i) {
        const std::string password(600, 'p');
        inFolder += (i > 0 ? "," : "") + std::string(R"({"type":1,"name":"i","folderId":"f","login":{"password":")") +
                    password + R"("}})";
        outside += (i > 0 ? "," : "") + std::string(R"({"type":1,"name":"i","login":{"password":")") + password + R"("}})";
    }
    const std::string folder = R"({"folders":[{"id":"f","name":")" + name + R"("}],"items":[)";
    // An ordinary item's copy of a name no longer than a tag may be passes; items of hundreds of custom fields,
    // many times an ordinary item's cost, do not.
    EXPECT_EQ(report(folder + inFolder + "]}").items.size(), 40U);
    EXPECT_EQ(report(folder + outside + "]}").items.size(), 40U);
    std::string fields;
    for (int i = 0; i < 300; ++i) {
        fields += std::string(i > 0 ? "," : "") + R"({"name":"f"})";
    }
    std::string manyFields;
    for (int i = 0; i < 40; ++i) {
        manyFields += std::string(i > 0 ? "," : "") + R"({"type":1,"name":"i","folderId":"f","fields":[)" + fields + "]}";
    }
    EXPECT_TRUE(refusal(folder + manyFields + "]}").starts_with("$.items["));
    const ImportReport full =
        ImportExportEngine::importBitwardenJSONReport(folder + inFolder + "]}", m_clock, systemRandom());
    ASSERT_EQ(full.items.size(), 40U);
    EXPECT_EQ(full.items.back().tags, std::vector<std::string>{name});
}

} // namespace
