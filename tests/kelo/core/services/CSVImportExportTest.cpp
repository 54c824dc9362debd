#include "SystemSources.h"
#include "kelo/core/services/ImportExportEngineCSV.h"

#include <set>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "ImportTestSupport.h"
#include "VornHeapPeak.h"
#include "kelo/core/services/ImportExportError.h"
#include "vornkit/files/VornPrivateFile.h"
#include "vornkit/language/VornText.h"

namespace {

using namespace ImportTestSupport;
using Rows = std::vector<std::vector<std::string>>;

class CSVImportExportTest : public VornTempHomeTest {
protected:
    [[nodiscard]] std::vector<VaultItem> import(std::string_view text) const
    {
        return ImportExportEngine::importCSV(text, m_clock, systemRandom());
    }

    [[nodiscard]] std::optional<ImportExportError> importError(std::string_view text) const
    {
        return thrown<ImportExportError>([&] { (void)import(text); });
    }

    ManualClock m_clock{importTime};
};

// Items of every kind with the texts a spreadsheet would misread: quotes, commas, line breaks, formula prefixes.
std::vector<VaultItem> csvGoldenItems()
{
    VaultItem github = fixedItem(VaultItemKind::login, "GitHub", "00000000-0000-4000-8000-000000000001");
    github.url = "https://github.com/login";
    github.username = "ada@example.com";
    github.password = "c0rrect \"horse\", battery";
    github.totpURI = "otpauth://totp/GitHub:ada?secret=JBSWY3DPEHPK3PXP";
    github.environment = SecretEnvironment::development;
    github.tags = {"dev", "work"};
    github.notes = "Line one\nLine two";
    github.customFields = {{VornUUID(), "not exported", "x", true}};

    VaultItem env = fixedItem(VaultItemKind::envSecret, "API env", "00000000-0000-4000-8000-000000000002");
    env.environment = SecretEnvironment::production;
    env.envEntries = {{VornUUID(), "API_KEY", "not exported", true, ""}};

    VaultItem ssh = fixedItem(VaultItemKind::sshKey, "Deploy key", "00000000-0000-4000-8000-000000000003");
    ssh.environment = SecretEnvironment::staging;
    ssh.ssh.edit().privateKey = "-----BEGIN OPENSSH PRIVATE KEY-----";
    ssh.notes = "=HYPERLINK(\"http://evil\")";

    VaultItem database = fixedItem(VaultItemKind::database, "Orders DB", "00000000-0000-4000-8000-000000000004");
    database.url = "@at";
    database.username = "+admin";
    database.password = "-dash";
    database.tags = {"a;b", "c, d"};
    database.database.edit().name = "orders";

    VaultItem token = fixedItem(VaultItemKind::apiToken, "Ünïcødé 🔐 token", "00000000-0000-4000-8000-000000000005");
    token.password = "\ttab-leading";
    token.notes = "\rcr-leading";

    VaultItem note = fixedItem(VaultItemKind::secureNote, "House notes", "00000000-0000-4000-8000-000000000006");
    note.notes = "Wi-Fi: \"Hausnetz\"\r\nKey: 日本語";

    VaultItem card = fixedItem(VaultItemKind::paymentCard, "=1+1", "00000000-0000-4000-8000-000000000007");
    card.card.edit().number = "4111111111111111";
    card.card.edit().cvv = "123";

    VaultItem passkey = fixedItem(VaultItemKind::passkey, "Passkey", "00000000-0000-4000-8000-000000000008");
    passkey.username = "ada";
    passkey.passkey.edit().rpID = "example.com";
    passkey.tags = {"trashed"};
    passkey.deletedAt = importTime;

    return {github, env, ssh, database, token, note, card, passkey};
}

TEST_F(CSVImportExportTest, ExportMatchesTheGoldenFileByteForByte)
{
    EXPECT_EQ(ImportExportEngine::exportCSV(csvGoldenItems()).view(), fixtureText("export-golden.csv"));
}

TEST_F(CSVImportExportTest, ExportOfNoItemsIsTheHeaderLine)
{
    EXPECT_EQ(ImportExportEngine::exportCSV({}).view(), "Title,Kind,URL,Username,Password,OTPAuth,Environment,Tags,Notes\n");
}

TEST_F(CSVImportExportTest, ExportFileIsPrivateAndLeavesTheFolderMode)
{
    const std::filesystem::path folder = makeFolder("exports");
    std::filesystem::permissions(folder, std::filesystem::perms(0755));
    const std::filesystem::path target = folder / "VornKelo-Export.csv";
    VornTestFiles::writeText(target, "old content");
    std::filesystem::permissions(target, std::filesystem::perms(0644));

    ImportExportEngine::exportCSVFile(csvGoldenItems(), target);

    EXPECT_EQ(VornTestFiles::readText(target), fixtureText("export-golden.csv"));
    EXPECT_EQ(VornTestFiles::modeOf(target), 0600U);
    EXPECT_EQ(VornTestFiles::modeOf(folder), 0755U);
}

TEST_F(CSVImportExportTest, ExportFileFailureLeavesNothingBehind)
{
    const std::filesystem::path notAFolder = root() / "plain-file";
    VornTestFiles::writeText(notAFolder, "x");
    EXPECT_THROW(ImportExportEngine::exportCSVFile(csvGoldenItems(), notAFolder / "export.csv"),
                 VornPrivateFile::FileError);
    EXPECT_EQ(VornTestFiles::readText(notAFolder), "x");
}

TEST_F(CSVImportExportTest, ImportsALastPassStyleFile)
{
    const std::vector<VaultItem> items = import(fixtureText("lastpass-style.csv"));

    ASSERT_EQ(titlesOf(items), (std::vector<std::string>{"GitHub", "çağla", "Ünïcødé 🔐 note", "Imported Login",
                                                         "https://short.example"}));
    for (const VaultItem& item : items) {
        expectFreshItem(item);
        EXPECT_EQ(item.kind, VaultItemKind::login);
        EXPECT_FALSE(item.isFavorite); // the "fav" column is not read
        EXPECT_TRUE(item.customFields.empty());
        EXPECT_EQ(item.database->host, "127.0.0.1");
        EXPECT_EQ(item.database->port, 5432);
        EXPECT_EQ(item.database->engine, "postgresql");
    }
    expectDistinctIds(items);

    EXPECT_EQ(items[0].url, "https://github.com/login");
    EXPECT_EQ(items[0].username, "ada@example.com");
    EXPECT_EQ(items[0].password, "c0rrect,horse \"battery\"");
    EXPECT_EQ(items[0].totpURI, "JBSWY3DPEHPK3PXP");
    EXPECT_EQ(items[0].notes, "Line one\r\nLine two");
    EXPECT_EQ(items[0].tags, (std::vector<std::string>{"Work", "Dev"}));

    EXPECT_EQ(items[1].username, "çağla");
    EXPECT_EQ(items[1].password, "pässwörd-日本語");
    EXPECT_EQ(items[1].url, "");
    EXPECT_EQ(items[1].tags, (std::vector<std::string>{"Kişisel"}));

    EXPECT_EQ(items[2].url, "http://sn");
    EXPECT_EQ(items[2].notes, "Secure note body\nsecond line");

    // A row of commas alone still makes an item; its recognised fields are empty.
    EXPECT_EQ(items[3].url, "");
    EXPECT_EQ(items[3].password, "");
    EXPECT_TRUE(items[3].tags.empty());

    // A row shorter than the header gives empty cells for the missing columns.
    EXPECT_EQ(items[4].username, "only-three-cells");
    EXPECT_EQ(items[4].password, "");
}

TEST_F(CSVImportExportTest, ImportsAFirefoxStyleFileWithoutATitleColumn)
{
    const std::vector<VaultItem> items = import(fixtureText("firefox-style.csv"));
    ASSERT_EQ(items.size(), 2U);
    EXPECT_EQ(items[0].title, "https://accounts.example.com");
    EXPECT_EQ(items[0].username, "ada");
    // Imported values are taken as they are; a formula-looking password is data, not a formula.
    EXPECT_EQ(items[0].password, "=cmd|'/C calc'!A0");
    EXPECT_EQ(items[1].title, "https://www.example.org");
    EXPECT_EQ(items[1].password, "spaced");
    EXPECT_EQ(items[1].notes, "");
}

TEST_F(CSVImportExportTest, TokenizerRows)
{
    struct Case {
        std::string name;
        std::string text;
        Rows rows;
    };
    const std::vector<Case> cases = {
        {"LF", "a,b\nc,d\n", {{"a", "b"}, {"c", "d"}}},
        {"CRLF", "a,b\r\nc,d\r\n", {{"a", "b"}, {"c", "d"}}},
        {"lone CR", "a,b\rc,d\r", {{"a", "b"}, {"c", "d"}}},
        {"mixed and blank lines", "a,b\r\n\n\rc,d\n\r\n", {{"a", "b"}, {"c", "d"}}},
        {"no final line break", "a,b\nc,d", {{"a", "b"}, {"c", "d"}}},
        {"byte-order mark", "\xEF\xBB\xBF" "a,b\n", {{"a", "b"}}},
        {"quoted comma, line break and quote", "\"x, \"\"y\"\"\nz\",w\n", {{"x, \"y\"\nz", "w"}}},
        {"quote inside a cell", "ab\"c,d\"e,f\n", {{"abc,de", "f"}}},
        {"line of a quote pair", "a\n\"\"\nb\n", {{"a"}, {"b"}}},
        {"line of commas", ",,\n", {{"", "", ""}}},
        {"unclosed quote runs to the end", "a,\"b\nc,d\n", {{"a", "b\nc,d\n"}}},
        {"cells are not trimmed", " a , b \n", {{" a ", " b "}}},
        {"empty text", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ImportExportEngine::parseCSVRows(c.text), c.rows);
    }
}

TEST_F(CSVImportExportTest, HeaderWordsAreResolvedByPriority)
{
    struct Case {
        std::string name;
        std::string text;
        std::string title;
        std::string username;
    };
    const std::vector<Case> cases = {
        {"name before title", "name,title,username\nN,T,u\n", "T", "u"},
        {"user before username", "user,username,password\nu1,u2,p\n", "u2", "u2"},
        {"trimmed and lower-cased", "  USERNAME  ,Password\nada,p\n", "ada", "ada"},
        {"email is a username", "account,email,pass\nA,e@x,p\n", "A", "e@x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<VaultItem> items = import(c.text);
        ASSERT_EQ(items.size(), 1U);
        EXPECT_EQ(items[0].title, c.title);
        EXPECT_EQ(items[0].username, c.username);
    }
}

TEST_F(CSVImportExportTest, TitleFallsBackToURLThenUsernameThenAFixedText)
{
    const std::vector<VaultItem> items = import("title,url,username\n,https://u.example,ada\n,,ada\n,,\n \t, ,\n");
    EXPECT_EQ(titlesOf(items), (std::vector<std::string>{"https://u.example", "ada", "Imported Login", "Imported Login"}));
}

TEST_F(CSVImportExportTest, TagsAreSplitAtSemicolonsAndCommas)
{
    const std::vector<VaultItem> items = import("title,tags\nt,\"a; b,,c ;\"\nu,\"x;x\"\n");
    ASSERT_EQ(items.size(), 2U);
    EXPECT_EQ(items[0].tags, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(items[1].tags, (std::vector<std::string>{"x", "x"})); // order and duplicates kept
}

TEST_F(CSVImportExportTest, InvalidHeadersAndEmptyFilesGiveInvalidCSV)
{
    for (const std::string text : {"", "\n\n", "title,password", "title,password\n", "notes,tags\nn,t\n",
                                   "\xEF\xBB\xBF", "kind,environment\nlogin,personal\n"}) {
        SCOPED_TRACE(text);
        const auto error = importError(text);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->errorCase(), ImportExportError::Case::invalidCSV);
    }
}

TEST_F(CSVImportExportTest, TextThatIsNotUTF8IsRefusedNamingTheLine)
{
    // Windows-1252 "é" in the third line.
    auto error = importError("title,password\nfine,p\ncaf\xE9,p\n");
    ASSERT_TRUE(error);
    EXPECT_EQ(error->errorCase(), ImportExportError::Case::invalidTextEncoding);
    EXPECT_EQ(error->location(), "line 3");

    // UTF-16 as written by spreadsheet programs' "Unicode text".
    std::string utf16 = "\xFF\xFE";
    for (char c : std::string("title,password\r\nx,y\r\n")) {
        utf16 += c;
        utf16 += '\0';
    }
    error = importError(utf16);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->errorCase(), ImportExportError::Case::invalidTextEncoding);
    EXPECT_EQ(error->location(), "line 1");
}

TEST_F(CSVImportExportTest, RefusesInputAboveTheSizeLimit)
{
    std::string huge = "title,password\n";
    huge.append(ImportExportError::maxInputBytes + 1 - huge.size(), 'x');
    const auto error = importError(huge);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->errorCase(), ImportExportError::Case::inputTooLarge);
}

TEST_F(CSVImportExportTest, ExportThenImportKeepsTheLoginColumns)
{
    const std::vector<VaultItem> exported = csvGoldenItems();
    const std::vector<VaultItem> imported = import(ImportExportEngine::exportCSV(exported).view());

    ASSERT_EQ(imported.size(), exported.size());
    for (std::size_t i = 0; i < imported.size(); ++i) {
        SCOPED_TRACE(exported[i].title);
        expectFreshItem(imported[i]);
        EXPECT_EQ(imported[i].kind, VaultItemKind::login);
        EXPECT_NE(imported[i].id, exported[i].id);
        EXPECT_TRUE(imported[i].customFields.empty());
        EXPECT_TRUE(imported[i].card->number.empty());
    }
    EXPECT_EQ(imported[0].title, "GitHub");
    EXPECT_EQ(imported[0].url, exported[0].url);
    EXPECT_EQ(imported[0].username, exported[0].username);
    EXPECT_EQ(imported[0].password, exported[0].password);
    EXPECT_EQ(imported[0].totpURI, exported[0].totpURI);
    EXPECT_EQ(imported[0].notes, exported[0].notes);
    EXPECT_EQ(imported[0].tags, exported[0].tags);
    // Guarded values keep their apostrophe; a tag holding a separator comes back split.
    EXPECT_EQ(imported[2].notes, "'=HYPERLINK(\"http://evil\")");
    EXPECT_EQ(imported[3].username, "'+admin");
    EXPECT_EQ(imported[3].password, "'-dash");
    EXPECT_EQ(imported[3].tags, (std::vector<std::string>{"a", "b", "c", "d"}));
    EXPECT_EQ(imported[4].title, "Ünïcødé 🔐 token");
    EXPECT_EQ(imported[5].notes, "Wi-Fi: \"Hausnetz\"\r\nKey: 日本語");
    EXPECT_EQ(imported[6].title, "'=1+1");
    EXPECT_FALSE(imported[7].isTrashed());
}

TEST_F(CSVImportExportTest, ImportExportErrorTextsAndEquality)
{
    struct Case {
        ImportExportError::Case errorCase;
        std::string english;
        std::string turkish;
    };
    const std::vector<Case> cases = {
        {ImportExportError::Case::invalidJSON, "Could not parse Bitwarden JSON structure.",
         "Bitwarden JSON yapısı ayrıştırılamadı."},
        {ImportExportError::Case::emptyInput, "Input file is empty.", "Girdi dosyası boş."},
        {ImportExportError::Case::invalidCSV, "CSV file has no valid header row.",
         "CSV dosyasında geçerli başlık satırı yok."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(rawValue(c.errorCase)));
        const ImportExportError error(c.errorCase, "line 1");
        VornLanguages::setCurrent(VornLanguage::en);
        EXPECT_EQ(error.description(), c.english);
        VornLanguages::setCurrent(VornLanguage::tr);
        EXPECT_EQ(error.description(), c.turkish);
    }
    VornLanguages::setCurrent(VornLanguage::en);
    // Every case has its own name and texts in both languages.
    std::set<std::string_view> names;
    for (int raw = 0; raw <= static_cast<int>(ImportExportError::Case::tooMuchToKeep); ++raw) {
        const auto errorCase = static_cast<ImportExportError::Case>(raw);
        EXPECT_TRUE(names.insert(rawValue(errorCase)).second) << raw;
        for (const auto language : {VornLanguage::en, VornLanguage::tr}) {
            VornLanguages::setCurrent(language);
            EXPECT_FALSE(ImportExportError(errorCase).description().empty()) << raw;
        }
    }
    VornLanguages::setCurrent(VornLanguage::en);
    // Equality and hashing look at the case alone, not at where the fault was found.
    EXPECT_EQ(ImportExportError(ImportExportError::Case::invalidCSV, "a"),
              ImportExportError(ImportExportError::Case::invalidCSV, "b"));
    EXPECT_EQ(std::hash<ImportExportError>{}(ImportExportError(ImportExportError::Case::invalidCSV, "a")),
              std::hash<ImportExportError>{}(ImportExportError(ImportExportError::Case::invalidCSV)));
    EXPECT_FALSE(ImportExportError(ImportExportError::Case::invalidCSV) ==
                 ImportExportError(ImportExportError::Case::invalidJSON));
}

// An ordinary export of the most items one import takes, each with a URL and eight short tags, is accepted whatever
// it takes beside its text: the budget bites on what costs far more than a real item, never on the number of items.
TEST(CSVImportTest, AnOrdinaryExportOfTheMostItemsIsAccepted)
{
    std::string text = "title,username,password,url,tags\n";
    for (std::size_t row = 0; row < ImportExportError::maxImportItems; ++row) {
        const std::string n = std::to_string(row);
        text += "Entry " + n + ",user" + n + ",pw,https://site.example/login,\"ab,cd,ef,gh,ij,kl,mn,op\"\n";
    }
    const ImportReport report = ImportExportEngine::importCSVReport(text, systemClock(), systemRandom());
    ASSERT_EQ(report.items.size(), ImportExportError::maxImportItems);
    EXPECT_EQ(report.items.back().tags.size(), 8U);
}

// The budget counts the buffers items hold: rows of an ordinary export with a 250-character folder fit twice their
// text once each cell is kept at its size (a buffer grown for a longer cell, kept by the next short one, took about
// twice that, and the full 100,000-row export was refused near its end).
TEST(CSVImportTest, OrdinaryRowsWithLongFoldersFitTwiceTheirText)
{
    std::string text = "name,url,username,password,extra,grouping\n";
    for (int row = 0; row < 2000; ++row) {
        text += "Entry " + std::to_string(row) +
                ",https://accounts.example.com/login,ada.lovelace@example.com,c0rrect-h0rse-battery-staple,"
                "Shared with the team," +
                std::string(250, 'f') + "\n";
    }
    const ImportReport report = ImportExportEngine::importCSVReport(text, systemClock(), systemRandom(),
                                                                    {.timesInput = 2, .floorBytes = 0});
    ASSERT_EQ(report.items.size(), 2000U);
    EXPECT_EQ(report.items.back().tags, std::vector<std::string>{std::string(250, 'f')});
}

// A file of tiny rows is refused by its row count before any item is made: each item costs far more memory
// than its row.
TEST(CSVImportTest, RefusesMoreRowsThanOneImportTakes)
{
    std::string text = "title,password\n";
    for (std::size_t row = 0; row <= ImportExportError::maxImportItems; ++row) {
        text += "a,b\n";
    }
    try {
        static_cast<void>(ImportExportEngine::importCSV(text, systemClock(), systemRandom()));
        ADD_FAILURE() << "imported";
    } catch (const ImportExportError& error) {
        EXPECT_EQ(error.errorCase(), ImportExportError::Case::tooManyItems);
    }
}

// Rows of millions of cells keep only the cells of the recognised columns: the import's heap stays below the
// size of its input (the cells of one such row, kept one by one, took some forty times that).
TEST(CSVImportTest, RowsOfMillionsOfCellsCostNoMoreThanTheirText)
{
    constexpr std::size_t cells = 2'000'000;
    const std::string commas(cells, ',');
    const std::string text = "title" + commas + "password\n" + "T" + commas + "secret\n" + commas + "\n";
    std::vector<VaultItem> items;
    const auto heap = VornHeapPeak::during([&] { items = ImportExportEngine::importCSV(text, systemClock(), systemRandom()); });
    ASSERT_EQ(items.size(), 2U);
    EXPECT_EQ(items[0].title, "T");
    EXPECT_EQ(items[0].password, "secret");
    EXPECT_EQ(items[1].title, "Imported Login");
    if (heap) {
        EXPECT_LT(heap->peak, text.size());
    }
}

// A quote the text never closes folds every later row into one cell: the import says where it opened.
TEST_F(CSVImportExportTest, AQuoteLeftOpenIsReportedWithItsLine)
{
    struct Case {
        const char* text;
        std::size_t items;
        std::vector<ImportReport::Notice> warnings;
    };
    const std::vector<Case> cases = {
        {"name,password\nOne,p1\nTwo,\"p2\nThree,p3\nFour,p4\n", 2, {{ImportReport::Warning::unclosedQuote, 3, {}, {}}}},
        {"name,password\r\nOne,p1\r\rTwo,\"p\"\"2\n", 2, {{ImportReport::Warning::unclosedQuote, 4, {}, {}}}},
        // Quotes that close, line breaks inside them included, are no fault.
        {"name,password\nOne,\"p\n1\"\nTwo,\"\"\n", 2, {}},
        {"name,password\nOne,x\"y\"z\n", 1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const ImportReport report = ImportExportEngine::importCSVReport(c.text, m_clock, systemRandom());
        EXPECT_EQ(report.items.size(), c.items);
        EXPECT_EQ(report.warnings, c.warnings);
    }
}

// Long cells are held about once: growing them by doubling and trimming them into copies held them three times.
TEST(CSVImportTest, OneLongCellIsHeldAboutOnce)
{
    constexpr std::size_t cellBytes = 8'000'000;
    const std::string text = "name,password,notes\nLong,\"" + std::string(cellBytes, 'x') + "\", " +
                             std::string(cellBytes / 4, 'n') + " \n";
    std::vector<VaultItem> items = ImportExportEngine::importCSV("name\nwarm-up\n", systemClock(), systemRandom());
    const auto heap = VornHeapPeak::during([&] { items = ImportExportEngine::importCSV(text, systemClock(), systemRandom()); });
    ASSERT_EQ(items.size(), 1U);
    EXPECT_EQ(items[0].password, std::string(cellBytes, 'x'));
    EXPECT_EQ(items[0].notes, std::string(cellBytes / 4, 'n'));
    if (heap) {
        EXPECT_LT(heap->peak, (cellBytes + cellBytes / 4) * 3 / 2);
    }
}

// What an import keeps beyond an ordinary item is counted against what it read: rows that make items of many times
// an ordinary item's cost (hundreds of tags) are refused naming the row where the budget ran out, while tiny rows,
// which make ordinary items, and rows of long values, kept at about their size, pass the same budget.
// A row's tags are kept up to the most an item keeps of a list, with a warning naming the item.
TEST_F(CSVImportExportTest, KeepsWhatItReadsWithinABudget)
{
    const ImportReport::Allowance noFloor{.timesInput = 2, .floorBytes = 0};
    std::string tiny = "title,password\n";
    std::string large = tiny;
    std::string tagged = "title,tags\n";
    for (int row = 0; row < 50; ++row) {
        tiny += "t,p\n";
        large += "t," + std::string(4096, 'p') + "\n";
        tagged += "t,\"";
        for (int tag = 0; tag < 300; ++tag) {
            tagged += "a;";
        }
        tagged += "\"\n";
    }
    const auto refusal = thrown<ImportExportError>(
        [&] { (void)ImportExportEngine::importCSVReport(tagged, m_clock, systemRandom(), noFloor); });
    ASSERT_TRUE(refusal);
    EXPECT_EQ(refusal->errorCase(), ImportExportError::Case::tooMuchToKeep);
    EXPECT_TRUE(refusal->location().starts_with("row ")) << refusal->location();
    EXPECT_EQ(ImportExportEngine::importCSVReport(tagged, m_clock, systemRandom()).items.size(), 50U);
    EXPECT_EQ(ImportExportEngine::importCSVReport(tiny, m_clock, systemRandom(), noFloor).items.size(), 50U);
    EXPECT_EQ(ImportExportEngine::importCSVReport(large, m_clock, systemRandom(), noFloor).items.size(), 50U);

    const std::size_t most = ImportReport::maxItemParts;
    const auto tags = [](std::size_t count) {
        std::string cell;
        for (std::size_t i = 0; i < count; ++i) {
            cell += (i > 0 ? ";" : "") + std::to_string(i);
        }
        return cell;
    };
    const ImportReport report = ImportExportEngine::importCSVReport(
        "title,tags\nFull,\"" + tags(most) + "\"\nOver,\"" + tags(most + 1) + ";;\"\n", m_clock, systemRandom());
    ASSERT_EQ(report.items.size(), 2U);
    EXPECT_EQ(report.items[0].tags.size(), most);
    EXPECT_EQ(report.items[1].tags.size(), most);
    EXPECT_EQ(report.items[1].tags.back(), std::to_string(most - 1));
    EXPECT_EQ(report.warnings, (std::vector<ImportReport::Notice>{
                                   {ImportReport::Warning::partsLeftOut, 0, "Over", ImportReport::PartList::tags}}));
}

} // namespace
