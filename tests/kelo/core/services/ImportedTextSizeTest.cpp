// Every importer keeps each text of its items in a buffer of about the text's size, whatever buffer the reading
// grew it in: the import's budget counts the buffers, and the vault keeps them as long as the items live.
#include "SystemSources.h"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ImportTestSupport.h"
#include "kelo/core/services/ImportExportEngineBitwardenImport.h"
#include "kelo/core/services/ImportExportEngineCSV.h"
#include "kelo/core/services/ImportExportEngineDotEnv.h"
#include "kelo/core/services/ImportExportEngineKeePassXML.h"
#include "kelo/core/services/ImportExportEngineOnePassword.h"

namespace {

using namespace ImportTestSupport;

// Within an eighth of its size, or held inside the string object itself.
void expectNearItsSize(const std::string& text, const std::string& where)
{
    constexpr std::size_t inlineBytes = std::string().capacity();
    EXPECT_LE(text.capacity(), std::max(inlineBytes, text.size() + text.size() / 8))
        << where << ": " << text.size() << " bytes in a buffer of " << text.capacity();
}

void expectEntryNearItsSize(const EnvEntry& entry, const std::string& where)
{
    expectNearItsSize(entry.key, where + " key");
    expectNearItsSize(entry.value, where + " value");
    expectNearItsSize(entry.comment, where + " comment");
}

void expectItemNearItsSize(const VaultItem& item, const std::string& where)
{
    const std::vector<std::pair<const char*, const std::string*>> texts = {
        {"title", &item.title},           {"username", &item.username},       {"password", &item.password},
        {"url", &item.url},               {"totpURI", &item.totpURI},         {"notes", &item.notes},
        {"ssh private key", &item.ssh->privateKey}, {"ssh public key", &item.ssh->publicKey},
        {"db host", &item.database->host}, {"db name", &item.database->name}, {"card number", &item.card->number},
        {"card holder", &item.card->holder}, {"card cvv", &item.card->cvv},
    };
    for (const auto& [name, text] : texts) {
        expectNearItsSize(*text, where + " " + name);
    }
    for (const CustomSecretField& field : item.customFields) {
        expectNearItsSize(field.label, where + " field label");
        expectNearItsSize(field.value, where + " field " + field.label);
    }
    for (const std::string& tag : item.tags) {
        expectNearItsSize(tag, where + " tag");
    }
    for (const EnvEntry& entry : item.envEntries) {
        expectEntryNearItsSize(entry, where + " entry " + entry.key);
    }
}

std::string repeated(std::string_view piece, std::size_t times)
{
    std::string text;
    for (std::size_t i = 0; i < times; ++i) {
        text += piece;
    }
    return text;
}

// Shapes that grow a reader's buffers past what they end up holding: long cells and values read a piece or a byte
// at a time (buffers doubled), a long value before short ones (a buffer reused), and values cut down by trimming or
// by their escapes.
TEST(ImportedTextSizeTest, EveryImporterKeepsItsTextsAtAboutTheirSize)
{
    const std::string longText(4000, 'n');
    const std::string folder(250, 'f');
    struct Case {
        const char* importer;
        std::string input;
        std::function<std::vector<VaultItem>(const std::string&)> import;
    };
    const std::vector<Case> cases = {
        {"CSV",
         "kind,name,password,notes,grouping\n" + std::string(1000, 'k') + ",T,p," + longText + "," + folder + "\n" +
             "k,Short title,pw,n," + folder + "\nk,\"" + std::string(600, ' ') + "x" + std::string(600, ' ') +
             "\",p,n,f\n",
         [](const std::string& text) { return ImportExportEngine::importCSV(text, systemClock(), systemRandom()); }},
        {"KeePass",
         "<KeePassFile><Root><Group><Name>G</Name><Entry><String><Key>Title</Key><Value>" + repeated("T&amp;", 40) +
             "</Value></String><String><Key>Notes</Key><Value>" + repeated("n&amp;", 1000) +
             "</Value></String><String><Key>PIN</Key><Value>" + repeated("1&lt;", 30) +
             "</Value></String><String><Key>Password</Key><Value>pw</Value></String></Entry></Group></Root>"
             "</KeePassFile>",
         [](const std::string& text) {
             return ImportExportEngine::importKeePassXML(text, systemClock(), systemRandom());
         }},
        {"Bitwarden",
         R"({"items":[{"type":1,"name":"Long","notes":")" + longText +
             R"(","login":{"username":"ada.lovelace@example.com","password":"c0rrect-h0rse-battery-staple"},)"
             R"("fields":[{"name":"PIN","value":"1234-5678-9012-3456"}]},{"type":1,"name":"After"}]})",
         [](const std::string& text) {
             return ImportExportEngine::importBitwardenJSON(text, systemClock(), systemRandom());
         }},
        {"1Password",
         R"({"items":[{"overview":{"title":"Long","tags":["team-a-shared"]},"details":{"notesPlain":")" + longText +
             R"(","loginFields":[{"designation":"username","value":"ada.lovelace@example.com"}],)"
             R"("sections":[{"fields":[{"title":"PIN","id":"pin","value":{"concealed":"1234-5678-9012"}}]}]}}]})",
         [](const std::string& text) {
             return ImportExportEngine::importOnePasswordJSON(text, systemClock(), systemRandom());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.importer);
        const std::vector<VaultItem> items = c.import(c.input);
        ASSERT_FALSE(items.empty());
        for (std::size_t i = 0; i < items.size(); ++i) {
            expectItemNearItsSize(items[i], "item " + std::to_string(i));
        }
    }

    // A .env text: a comment gathered line by line, and a quoted value whose room was reserved for its escapes.
    const std::string dotEnv = "# " + std::string(50, 'a') + "\n# " + std::string(50, 'b') + "\n# " +
                               std::string(50, 'c') + "\nKEY=\"" + repeated("\\u0041", 100) + "\"\nPLAIN=" +
                               std::string(40, 'v') + "\n";
    const std::vector<EnvEntry> entries = ImportExportEngine::parseDotEnv(dotEnv, systemRandom());
    ASSERT_EQ(entries.size(), 2U);
    EXPECT_EQ(entries[0].value, std::string(100, 'A'));
    for (const EnvEntry& entry : entries) {
        expectEntryNearItsSize(entry, ".env " + entry.key);
    }
}

} // namespace
