/*
 * Exercises the KeePass XML import through its plain call and its report call: what becomes an
 * item, what is skipped, and which error a bad or oversized document raises. Small documents are
 * assembled as text by the fixture's builders and go through `import` with a fixed clock, so
 * timestamps are exact. Refusals are caught with `thrown`, which hands back the exception so its
 * case and location can be checked. Several tests read one shared export file, and their
 * expectations depend on its contents. The description test changes the current language and sets
 * English again before it ends.
 */
#include "SystemSources.h"
#include "kelo/core/services/ImportExportEngineKeePassXML.h"

#include <gtest/gtest.h>

#include "FakeRandomSource.h"
#include "ImportTestSupport.h"
#include "KeePassXMLImportFixture.h"
#include "kelo/core/services/ExternalVaultImportError.h"
#include "kelo/core/services/ImportExportError.h"
#include "vornkit/language/VornText.h"
#include "vornkit/core/VornRandomSource.h"

namespace {

using namespace ImportTestSupport;

using KeePassXMLImporterTest = KeePassXMLImportFixture;

// Checks the shared export file from end to end. The items are indexed by position further down,
// so adding, removing or reordering entries in that file means changing the title list and the
// index uses together.
TEST_F(KeePassXMLImporterTest, ImportsTheFixtureEntriesInDocumentOrder)
{
    const std::vector<VaultItem> items = import(fixtureText("keepassxc-export.xml"));

    // This has to be an ASSERT: the checks below read items[0] to items[4], and with fewer items
    // they would read past the end of the vector. The third title is the fallback for an entry
    // without one, and the fourth is the entry's URL standing in for a title.
    ASSERT_EQ(titlesOf(items), (std::vector<std::string>{"GitHub", "Ünïcødé 🔐 Şifre ☺", "Imported Entry",
                                                         "postgres://db.internal:5432/app",
                                                         "Kept although the group name holds trash"}));
    // The import fills in the title, login fields, notes, custom fields and tags only, so the
    // database, SSH and card parts of every item must still hold their starting values, whatever
    // the item's kind is.
    for (const VaultItem& item : items) {
        expectFreshItem(item);
        EXPECT_FALSE(item.isFavorite);
        EXPECT_EQ(item.database->host, "127.0.0.1");
        EXPECT_EQ(item.database->port, 5432);
        EXPECT_EQ(item.database->engine, "postgresql");
        EXPECT_TRUE(item.ssh->privateKey.empty());
        EXPECT_TRUE(item.card->number.empty());
    }
    expectDistinctIds(items);

    const VaultItem& github = items[0];
    EXPECT_EQ(github.kind, VaultItemKind::login);
    EXPECT_EQ(github.username, "ada@example.com");
    EXPECT_EQ(github.password, "c0rrect&horse \"battery\"");
    EXPECT_EQ(github.url, "https://github.com/login");
    EXPECT_EQ(github.notes, "Line one\nLine two with <angle> & ampersand\n\nLine four after a blank line");
    // The one-time password is kept as it was written: a full otpauth URI here, and a bare secret
    // for the next item. The bare form is not wrapped into a URI.
    EXPECT_EQ(github.totpURI, "otpauth://totp/GitHub:ada?secret=JBFHX9CSUMMI2IFV&period=30&digits=6&issuer=GitHub");
    // Binary references, custom data, auto-type and the history's strings and tags are not read.
    EXPECT_EQ(fieldsOf(github), (std::vector<Field>{{"Account ID", "4711", false},
                                                    {"Recovery codes", "1111-2222\n3333-4444", true}}));
    EXPECT_EQ(github.tags, (std::vector<std::string>{"dev", "Work"}));

    const VaultItem& unicode = items[1];
    EXPECT_EQ(unicode.kind, VaultItemKind::login);
    EXPECT_EQ(unicode.username, "çağla");
    EXPECT_EQ(unicode.password, "pässwörd-日本語");
    EXPECT_EQ(unicode.url, "");
    EXPECT_EQ(unicode.totpURI, "GEZDGNBVGY3TQOJQ");
    EXPECT_EQ(fieldsOf(unicode), (std::vector<Field>{{"Security question", "Name of the first pet?", false}}));
    EXPECT_EQ(unicode.tags, (std::vector<std::string>{"Work", "müşteri", "ÜNİCODE"}));

    // An entry with notes but no login data becomes a secure note. The line break between the two
    // codes must survive, since notes are kept as multi-line text.
    const VaultItem& note = items[2];
    EXPECT_EQ(note.kind, VaultItemKind::secureNote);
    EXPECT_EQ(note.notes, "Door code: 4711\nAlarm code: 0815");
    EXPECT_EQ(note.tags, (std::vector<std::string>{"Work"}));

    const VaultItem& urlOnly = items[3];
    EXPECT_EQ(urlOnly.kind, VaultItemKind::login);
    EXPECT_EQ(urlOnly.url, "postgres://db.internal:5432/app");
    EXPECT_EQ(urlOnly.tags, (std::vector<std::string>{"Work", "Databases"}));

    // The group name contains the word trash but is not equal to it, so its entry is imported and
    // the name becomes an ordinary tag.
    EXPECT_EQ(items[4].tags, (std::vector<std::string>{"Trash can archive"}));
}

// The five items and three skipped records together account for eight entries. Skipped records are
// compared as an ordered list, so they must come in document order, each with the reason it was
// left out.
TEST_F(KeePassXMLImporterTest, ReportNamesEveryEntryLeftOut)
{
    const std::string xml = fixtureText("keepassxc-export.xml");
    const ImportReport report = ImportExportEngine::importKeePassXMLReport(bytesOf(xml), m_clock, systemRandom());

    EXPECT_EQ(report.items.size(), 5U);
    const auto lineOf = [&](std::string_view marker) {
        const std::size_t at = xml.find(marker);
        const std::size_t entryStart = xml.rfind("<Entry>", at);
        return "entry at line " + std::to_string(std::count(xml.begin(), xml.begin() + entryStart, '\n') + 1);
    };
    EXPECT_EQ(report.skipped, (std::vector<ImportReport::SkippedRecord>{
                                  {lineOf("Deleted login"), ImportReport::SkipReason::inRecycleBin},
                                  {lineOf("Deleted in a sub-group"), ImportReport::SkipReason::inRecycleBin},
                                  {lineOf("only custom strings"), ImportReport::SkipReason::nothingToKeep},
                              }));
}

TEST_F(KeePassXMLImporterTest, MalformedDocumentsGiveTheirErrorAndNoItems)
{
    const std::string fixture = fixtureText("keepassxc-export.xml");
    // Each row fills exactly one of the two optional error cases. The loop tests `external` first
    // and otherwise dereferences `importExport`, so a row with neither set would read an empty
    // optional.
    struct Case {
        std::string name;
        std::string input;
        std::optional<ExternalVaultImportError::Case> external;
        std::optional<ImportExportError::Case> importExport;
    };
    // Empty input is told apart from unreadable input: it raises the general import error, while
    // the other rows raise the KeePass one. The truncated row cuts the shared file at the first
    // "Recycle Bin", so that text must stay in the file; without it, `find` would give npos and
    // the whole document would be passed.
    const std::vector<Case> cases = {
        {"empty", "", std::nullopt, ImportExportError::Case::emptyInput},
        {"not XML", "Title,Password\nx,y\n", ExternalVaultImportError::Case::invalidKeePassXML, std::nullopt},
        // Cut after several entries have ended: nothing of them may come back.
        {"truncated", fixture.substr(0, fixture.find("Recycle Bin")), ExternalVaultImportError::Case::invalidKeePassXML,
         std::nullopt},
        {"well-formed but not KeePass", "<?xml version=\"1.0\"?><Passwords><Entry/></Passwords>",
         ExternalVaultImportError::Case::invalidKeePassXML, std::nullopt},
        {"lower-case root", "<keepassfile><Root/></keepassfile>", ExternalVaultImportError::Case::invalidKeePassXML,
         std::nullopt},
        {"Latin-1 bytes declared as UTF-8",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?><KeePassFile><Root><Group><Entry>" + string("Title", "Caf\xE9") +
             "</Entry></Group></Root></KeePassFile>",
         ExternalVaultImportError::Case::invalidKeePassXML, std::nullopt},
        {"undeclared entity", document(entry(string("Title", "&nbsp;"))),
         ExternalVaultImportError::Case::invalidKeePassXML, std::nullopt},
        {"two roots", "<KeePassFile/><KeePassFile/>", ExternalVaultImportError::Case::invalidKeePassXML, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.external) {
            const auto error = thrown<ExternalVaultImportError>([&] { (void)import(c.input); });
            ASSERT_TRUE(error);
            EXPECT_EQ(error->errorCase(), *c.external);
            // A parse failure must also say where it happened. The exact text is left open here
            // because it differs from row to row.
            EXPECT_FALSE(error->location().empty());
        } else {
            const auto error = thrown<ImportExportError>([&] { (void)import(c.input); });
            ASSERT_TRUE(error);
            EXPECT_EQ(error->errorCase(), *c.importExport);
        }
    }
}

TEST_F(KeePassXMLImporterTest, RefusesDocumentTypeDeclarationsAndEntities)
{
    // The file really exists and is readable, so a refusal cannot come from a missing target. It
    // has to come from the declaration itself.
    const std::filesystem::path secret = root() / "secret.txt";
    VornTestFiles::writeText(secret, "top secret file content");
    const std::vector<std::string> documents = {
        // Exponential entity expansion.
        "<?xml version=\"1.0\"?><!DOCTYPE KeePassFile [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;\">"
        "<!ENTITY c \"&b;&b;&b;&b;&b;&b;\">]><KeePassFile><Root><Group><Entry>" +
            string("Title", "&c;") + "</Entry></Group></Root></KeePassFile>",
        // An external entity that would read a local file into a value.
        "<?xml version=\"1.0\"?><!DOCTYPE KeePassFile [<!ENTITY leak SYSTEM \"file://" + secret.string() +
            "\">]><KeePassFile><Root><Group><Entry>" + string("Title", "&leak;") +
            "</Entry></Group></Root></KeePassFile>",
        // An external DTD alone.
        "<?xml version=\"1.0\"?><!DOCTYPE KeePassFile SYSTEM \"file://" + secret.string() +
            "\"><KeePassFile><Root/></KeePassFile>",
        // A parameter entity.
        "<?xml version=\"1.0\"?><!DOCTYPE KeePassFile [<!ENTITY % p \"x\">]><KeePassFile><Root/></KeePassFile>",
    };
    for (const std::string& xml : documents) {
        SCOPED_TRACE(xml);
        const auto error = thrown<ExternalVaultImportError>([&] { (void)import(xml); });
        ASSERT_TRUE(error);
        EXPECT_EQ(error->errorCase(), ExternalVaultImportError::Case::invalidKeePassXML);
        // The case alone would prove little, because an undeclared entity raises the same one.
        // Looking for this phrase in the location shows that the import stopped at the document
        // type declaration and not at some later parse error.
        EXPECT_NE(error->location().find("document type declarations"), std::string::npos) << error->location();
    }
}

TEST_F(KeePassXMLImporterTest, ReadsOtherDeclaredEncodings)
{
    // expat converts the encodings it knows to UTF-8: ISO-8859-1 by declaration, UTF-16 by byte-order mark.
    const std::string latin1 = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><KeePassFile><Root><Group><Entry>" +
                               string("Title", "Caf\xE9") + "</Entry></Group></Root></KeePassFile>";
    std::vector<VaultItem> items = import(latin1);
    ASSERT_EQ(items.size(), 1U);
    EXPECT_EQ(items[0].title, "Café");

    const std::string ascii = "<KeePassFile><Root><Group><Entry>" + string("Title", "UTF-16 entry") +
                              "</Entry></Group></Root></KeePassFile>";
    // Builds little-endian UTF-16 by hand: the byte-order mark FF FE, then each character followed
    // by a zero byte, so `<` becomes 3C 00. This works only because the text is pure ASCII. The
    // zero bytes get through because `import` takes a string_view, which carries its length and
    // does not stop at a zero.
    std::string utf16 = "\xFF\xFE";
    for (char c : ascii) {
        utf16 += c;
        utf16 += '\0';
    }
    items = import(utf16);
    ASSERT_EQ(items.size(), 1U);
    EXPECT_EQ(items[0].title, "UTF-16 entry");
}

TEST_F(KeePassXMLImporterTest, RefusesInputAboveTheSizeLimit)
{
    std::string huge = document("");
    // Pads to exactly one byte over the limit. Spaces after the root element are allowed in XML,
    // so the document stays well formed and only its size can cause the refusal.
    huge.append(ImportExportError::maxInputBytes + 1 - huge.size(), ' ');
    const auto error = thrown<ImportExportError>([&] { (void)import(huge); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->errorCase(), ImportExportError::Case::inputTooLarge);
}

// A recognised file with nothing in it is a valid, empty import and not an error. What makes a
// document a KeePass one is the `KeePassFile` element, not the presence of entries.
TEST_F(KeePassXMLImporterTest, KeePassFileWithoutEntriesGivesNoItems)
{
    EXPECT_TRUE(import("<KeePassFile/>").empty());
    EXPECT_TRUE(import(document("")).empty());
    // The root element is recognised at any depth.
    EXPECT_TRUE(import("<Export><KeePassFile/></Export>").empty());
}

TEST_F(KeePassXMLImporterTest, RecycleBinIsMatchedAsAWholeNameInAnyCapitalisation)
{
    // These documents carry no RecycleBinUUID, so the bin is found by its name. Entry "b" sits in
    // a group called Deep inside tRaSh and is dropped as well: being in the bin passes down to the
    // groups inside. Only "c" remains, because its group's name merely contains the words.
    const std::string xml = document(
        "<Group><Name>RECYCLE bin</Name>" + entry(string("Title", "a")) + "</Group>" +
        "<Group><Name>tRaSh</Name><Group><Name>Deep</Name>" + entry(string("Title", "b")) + "</Group></Group>" +
        "<Group><Name>My Recycle Bin notes</Name>" + entry(string("Title", "c")) + "</Group>" +
        "<Group><Name> Trash </Name>" + entry(string("Title", "d")) + "</Group>");
    // Names are trimmed before the comparison, so " Trash " is a recycle bin too.
    EXPECT_EQ(titlesOf(import(xml)), (std::vector<std::string>{"c"}));
}

TEST_F(KeePassXMLImporterTest, HistoryVersionsAreNeverImported)
{
    // The user name comes after the closing History tag on purpose. It shows that reading returns
    // to the outer entry once the history ends, even when a history entry holds a history of its
    // own. The strings and tags of old versions must not reach the current item either.
    const std::string xml = document(entry(
        string("Title", "Current") + "<Tags>now</Tags>" +
        "<History>" + entry(string("Title", "Old") + string("Extra", "old") + "<Tags>then</Tags>") +
        entry(string("Title", "Older") + "<History>" + entry(string("Title", "Nested")) + "</History>") +
        "</History>" + string("UserName", "after-history")));
    const std::vector<VaultItem> items = import(xml);
    ASSERT_EQ(items.size(), 1U);
    EXPECT_EQ(items[0].title, "Current");
    EXPECT_EQ(items[0].username, "after-history");
    EXPECT_TRUE(items[0].customFields.empty());
    EXPECT_EQ(items[0].tags, (std::vector<std::string>{"now"}));
}

TEST_F(KeePassXMLImporterTest, KindTitleAndKeepRules)
{
    struct Case {
        std::string name;
        std::string strings;
        std::optional<VaultItemKind> kind; // nothing: the entry is dropped
        std::string title;
    };
    // The rows show how an entry is judged. Notes alone make a secure note, but notes with a
    // password make a login. A missing title falls back to the URL and then to "Imported Entry". A
    // one-time password or custom string alone is not enough to keep an entry, nor is a blank
    // title.
    const std::vector<Case> cases = {
        {"notes only", string("Notes", "n"), VaultItemKind::secureNote, "Imported Entry"},
        {"URL only", string("URL", "https://u.example"), VaultItemKind::login, "https://u.example"},
        {"user name only", string("UserName", "u"), VaultItemKind::login, "Imported Entry"},
        {"notes and password", string("Notes", "n") + string("Password", "p"), VaultItemKind::login, "Imported Entry"},
        {"otp and custom only", string("otp", "JBSWY3DP") + string("Custom", "c"), std::nullopt, ""},
        {"blank title only", string("Title", ""), std::nullopt, ""},
        {"later string replaces earlier", string("Title", "first") + string("Title", "second"), VaultItemKind::login,
         "second"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<VaultItem> items = import(document(entry(c.strings)));
        // No expected kind means the entry must vanish altogether, so the row ends here, before
        // the checks that read items[0].
        if (!c.kind) {
            EXPECT_TRUE(items.empty());
            continue;
        }
        ASSERT_EQ(items.size(), 1U);
        EXPECT_EQ(items[0].kind, *c.kind);
        EXPECT_EQ(items[0].title, c.title);
    }
}

TEST_F(KeePassXMLImporterTest, FirstNonBlankOneTimePasswordWins)
{
    // The blank `otp` comes first but does not count, so the next key supplies the value, trimmed
    // of spaces, tab and line break to "GEZDGNBV". Neither key may turn up as a custom field.
    std::vector<VaultItem> items = import(document(entry(string("Title", "t") + string("otp", "   ") +
                                                         string("TimeOtp-Secret-Base32", " \n GEZDGNBV \t"))));
    ASSERT_EQ(items.size(), 1U);
    EXPECT_EQ(items[0].totpURI, "GEZDGNBV");
    EXPECT_TRUE(items[0].customFields.empty());

    items = import(document(entry(string("Title", "t") + string("TOTP", "FIRST") + string("otp", "SECOND"))));
    ASSERT_EQ(items.size(), 1U);
    EXPECT_EQ(items[0].totpURI, "FIRST");
    EXPECT_TRUE(items[0].customFields.empty()); // the losing one-time password does not become a field
}

TEST_F(KeePassXMLImporterTest, CustomStringsKeepTheirProtection)
{
    // Seven custom strings go in and five come out. The one with an empty value and the one with a
    // blank key are dropped, even though the empty one is marked protected. Labels are trimmed, so
    // "  PIN  " becomes "PIN". The attribute values are compared without regard to case, but the
    // key names are not: "title" is a custom string, not the title.
    const std::vector<VaultItem> items = import(document(entry(
        string("Title", "t") + string("  PIN  ", "1234", " Protected=\"TRUE\"") +
        string("Memory", "m", " ProtectInMemory=\"true\"") + string("Plain", "p", " Protected=\"False\"") +
        string("Missing", "x") + string("Empty", "", " Protected=\"True\"") + string("   ", "blank key") +
        string("title", "lower-case key is custom"))));
    ASSERT_EQ(items.size(), 1U);
    EXPECT_EQ(fieldsOf(items[0]), (std::vector<Field>{{"PIN", "1234", true},
                                                      {"Memory", "m", true},
                                                      {"Plain", "p", false},
                                                      {"Missing", "x", false},
                                                      {"title", "lower-case key is custom", false}}));
}

TEST_F(KeePassXMLImporterTest, TagsJoinGroupPathAndEntryTagsWithoutCaseDuplicates)
{
    // Path names come first, then the entry's own tags, split at both `;` and `,`, trimmed, with
    // blanks dropped. "work" and the later "Work" repeat the first "Work" in another case or
    // place, so the first spelling stays. "Root" and "General" give no tag, which leaves Work,
    // urgent, x.
    const std::string xml = "<KeePassFile><Root><Group><Name>Root</Name><Group><Name>Work</Name><Group><Name>work"
                            "</Name><Group><Name>General</Name>" +
                            entry(string("Title", "t") + "<Tags>urgent; Work ,,x</Tags>") +
                            "</Group></Group></Group></Group></Root></KeePassFile>";
    const std::vector<VaultItem> items = import(xml);
    ASSERT_EQ(items.size(), 1U);
    EXPECT_EQ(items[0].tags, (std::vector<std::string>{"Work", "urgent", "x"}));
}

TEST_F(KeePassXMLImporterTest, ValuesArriveWholeWhateverTheirPieces)
{
    // Character references, entities and CDATA split a text node into several pieces for the parser.
    const std::vector<VaultItem> items = import(document(
        entry(string("Title", "a&amp;b&#x1F510;c") + string("Password", "<![CDATA[<raw> & ]]>tail") +
              string("Notes", "line1&#10;line2"))));
    ASSERT_EQ(items.size(), 1U);
    EXPECT_EQ(items[0].title, "a&b🔐c");
    EXPECT_EQ(items[0].password, "<raw> & tail");
    EXPECT_EQ(items[0].notes, "line1\nline2");
}

TEST_F(KeePassXMLImporterTest, MissingStringsGiveEmptyFields)
{
    // The first string has a key but no value, so the title counts as missing and the fallback is
    // used. The last has a value but no key and is ignored, so it must not become a custom field
    // with an empty label. The user name is what keeps the entry.
    const std::vector<VaultItem> items = import(document(entry("<String><Key>Title</Key></String>" +
                                                               string("UserName", "u") + "<String><Value>v</Value></String>")));
    ASSERT_EQ(items.size(), 1U);
    EXPECT_EQ(items[0].title, "Imported Entry");
    EXPECT_EQ(items[0].password, "");
    EXPECT_EQ(items[0].url, "");
    EXPECT_EQ(items[0].notes, "");
    EXPECT_TRUE(items[0].tags.empty());
    EXPECT_TRUE(items[0].customFields.empty());
}

TEST_F(KeePassXMLImporterTest, RandomSourceFailureIsPassedOnNotDressedAsBadInput)
{
    // The export file holds entries that become items, and each of those needs an id, so the
    // failing source is sure to be asked. Its exception must reach the caller with its own type,
    // so that a caller does not tell the user the file is bad.
    FakeRandomSource failing = FakeRandomSource::failing();
    EXPECT_THROW((void)ImportExportEngine::importKeePassXML(fixtureText("keepassxc-export.xml"), m_clock, failing),
                 VornRandomFailure);
}

TEST_F(KeePassXMLImporterTest, ErrorDescriptionsInEnglishAndTurkish)
{
    struct Case {
        ExternalVaultImportError error;
        std::string english;
        std::string turkish;
    };
    const std::vector<Case> cases = {
        {ExternalVaultImportError::failedToExtract1PUX("boom"), "Failed to read .1pux archive: boom",
         ".1pux arşivi okunamadı: boom"},
        {ExternalVaultImportError::failedToExtract1PUX(""), "Failed to read .1pux archive: ", ".1pux arşivi okunamadı: "},
        {ExternalVaultImportError::invalidKeePassXML("line 3"), "Could not parse KeePassXC 2.x XML document.",
         "KeePassXC 2.x XML dosyası ayrıştırılamadı."},
        {ExternalVaultImportError::invalidOnePasswordJSON(), "Could not parse 1Password JSON / export.data structure.",
         "1Password JSON / export.data yapısı ayrıştırılamadı."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.english);
        VornLanguages::setCurrent(VornLanguage::en);
        EXPECT_EQ(c.error.description(), c.english);
        // The text follows a language change made after the error was raised.
        VornLanguages::setCurrent(VornLanguage::tr);
        EXPECT_EQ(c.error.description(), c.turkish);
    }
    // The current language outlives this test, so it is set back to English for whatever runs
    // next. The checks in the loop are EXPECTs, so a mismatch does not return before this line is
    // reached.
    VornLanguages::setCurrent(VornLanguage::en);
    // The location is missing from the translated description but present in `what()`, so it can
    // still be found in logs.
    EXPECT_NE(std::string(ExternalVaultImportError::invalidKeePassXML("line 3, column 4").what()).find("line 3, column 4"),
              std::string::npos);
}

} // namespace

namespace {

// A KeePassXC export from a German installation: the recycle bin is "Papierkorb", and a group that happens to
// be called "Trash" holds live entries.
std::string germanExport(const std::string& recycleBinUUID)
{
    // Holds four entries: Bank in the outer group, one in Trash, one in Papierkorb and one in a
    // group inside Papierkorb. Only the RecycleBinUUID varies with the argument; RecycleBinEnabled
    // always reads True. The Meta block comes before the groups, so the bin's UUID is known before
    // the first group is read.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<KeePassFile><Meta>"
           "<Generator>KeePassXC</Generator><DatabaseName>Passw\xC3\xB6rter</DatabaseName>"
           "<RecycleBinEnabled>True</RecycleBinEnabled><RecycleBinUUID>" +
           recycleBinUUID +
           "</RecycleBinUUID></Meta><Root><Group><UUID>AAECAwQFBgcICQoLDA0ODw==</UUID><Name>Stamm</Name>"
           "<Entry><UUID>EBESExQVFhcYGRobHB0eHw==</UUID><String><Key>Title</Key><Value>Bank</Value></String></Entry>"
           "<Group><UUID>ICEiIyQlJicoKSorLC0uLw==</UUID><Name>Trash</Name>"
           "<Entry><UUID>MDEyMzQ1Njc4OTo7PD0+Pw==</UUID><String><Key>Title</Key><Value>M\xC3\xBCllabfuhr</Value>"
           "</String></Entry></Group>"
           "<Group><UUID>QEFCQ0RFRkdISUpLTE1OTw==</UUID><Name>Papierkorb</Name>"
           "<Entry><UUID>UFFSU1RVVldYWVpbXF1eXw==</UUID><String><Key>Title</Key><Value>Gel\xC3\xB6scht</Value>"
           "</String></Entry><Group><UUID>YGFiY2RlZmdoaWprbG1ubw==</UUID><Name>Alt</Name>"
           "<Entry><String><Key>Title</Key><Value>Auch gel\xC3\xB6scht</Value></String></Entry></Group>"
           "</Group></Group></Root></KeePassFile>";
}

} // namespace

TEST_F(KeePassXMLImporterTest, RecycleBinIsTheGroupTheDatabaseNames)
{
    // The argument is the UUID written on the Papierkorb group, so that group and the one inside
    // it are left out: four entries become two. Trash stays although its name would match, because
    // a UUID given by the database takes the place of the name rule.
    const std::vector<VaultItem> items = import(germanExport("QEFCQ0RFRkdISUpLTE1OTw=="));
    EXPECT_EQ(titlesOf(items), (std::vector<std::string>{"Bank", "M\xC3\xBCllabfuhr"}));
    ASSERT_EQ(items.size(), 2U);
    // The outermost group gives a tag here, so "Root" is left out of the tags elsewhere because of
    // its name and not because of its position.
    EXPECT_EQ(items[1].tags, (std::vector<std::string>{"Stamm", "Trash"}));

    // A database whose recycle bin is disabled names no group: everything is live.
    EXPECT_EQ(import(germanExport("AAAAAAAAAAAAAAAAAAAAAA==")).size(), 4U);
}

TEST_F(KeePassXMLImporterTest, DeepGroupNestingKeepsEveryEntryAndItsPath)
{
    // Ten thousand nested groups, an entry in each; only a few groups carry a name.
    constexpr int depth = 10000;
    std::string xml = "<KeePassFile><Root>";
    for (int level = 0; level < depth; ++level) {
        xml += "<Group>";
        // True at levels 1, 2501, 5001 and 7501. Each entry is written before the next nested
        // group, so items[n] comes from level n: items[0] has no named group above it, items[2500]
        // has only G1 because G2501 is one level deeper, and the last item has all four.
        if (level % 2500 == 1) {
            xml += "<Name>G" + std::to_string(level) + "</Name>";
        }
        xml += entry(string("Title", "e"));
    }
    for (int level = 0; level < depth; ++level) {
        xml += "</Group>";
    }
    xml += "</Root></KeePassFile>";
    const std::vector<VaultItem> items = import(xml);
    ASSERT_EQ(items.size(), static_cast<std::size_t>(depth));
    EXPECT_TRUE(items[0].tags.empty());
    EXPECT_EQ(items[2500].tags, (std::vector<std::string>{"G1"}));
    EXPECT_EQ(items.back().tags, (std::vector<std::string>{"G1", "G2501", "G5001", "G7501"}));
}

TEST_F(KeePassXMLImporterTest, NestingBeyondAnyDatabaseIsRefused)
{
    // The elements are never closed, so the document would fail at its end anyway. Requiring
    // "nested" in the location proves that the depth limit stopped it first. The elements are not
    // groups, so the limit covers any element. The test above passes with about 10,000 levels, so
    // the limit lies between that and 70,000.
    std::string unclosed = "<KeePassFile><Root>";
    for (int level = 0; level < 70000; ++level) {
        unclosed += "<a>";
    }
    const auto error = thrown<ExternalVaultImportError>([&] { (void)import(unclosed); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->errorCase(), ExternalVaultImportError::Case::invalidKeePassXML);
    EXPECT_NE(error->location().find("nested"), std::string::npos) << error->location();
}

namespace {

TEST_F(KeePassXMLImporterTest, DeepPathsOfDistinctNamesGiveEachEntryABoundedShareOfTags)
{
    // Every group named differently with an entry inside: copying the whole path into each entry would make
    // the tags grow with the square of the file. The outermost names within the bound are kept.
    constexpr int depth = 3000;
    std::string xml = "<KeePassFile><Root>";
    for (int level = 0; level < depth; ++level) {
        xml += "<Group><Name>G" + std::to_string(level) + "</Name>" +
               entry(string("Title", "e") + (level == depth - 1 ? "<Tags>own; G0</Tags>" : ""));
    }
    for (int level = 0; level < depth; ++level) {
        xml += "</Group>";
    }
    xml += "</Root></KeePassFile>";
    const std::vector<VaultItem> items = import(xml);
    ASSERT_EQ(items.size(), static_cast<std::size_t>(depth));
    std::size_t allTags = 0;
    for (const VaultItem& item : items) {
        allTags += item.tags.size();
    }
    // At most sixteen path tags and one own tag for each entry: 17 * 3000 = 51,000. With whole
    // paths the sum would be 1 + 2 + ... + 3000 = 4,501,500.
    EXPECT_LE(allTags, std::size_t{17} * depth);
    EXPECT_EQ(items[2].tags, (std::vector<std::string>{"G0", "G1", "G2"}));
    const std::vector<std::string>& deepest = items.back().tags;
    ASSERT_EQ(deepest.size(), 17U);
    EXPECT_EQ(deepest.front(), "G0");
    EXPECT_EQ(deepest[15], "G15");
    // The entry's own tags still come after the path's, and a path name among them is not repeated.
    EXPECT_EQ(deepest.back(), "own");

    // Names too long to share with every entry, or past the path's byte budget, become no tags.
    const std::string longName(600, 'n');
    const std::string mid(300, 'm');
    const std::vector<VaultItem> named =
        import(document("<Group><Name>" + longName + "</Name><Group><Name>" + mid + "1</Name><Group><Name>" + mid +
                        "2</Name><Group><Name>Short</Name>" + entry(string("Title", "t") + "<Tags>" + longName +
                        "</Tags>") + "</Group></Group></Group></Group>"));
    ASSERT_EQ(named.size(), 1U);
    // The 600-byte group name is skipped, but the path goes on below it. The first 301-byte name
    // fits; the second would bring the path to 602 bytes and is left out, and so is "Short" after
    // it, although it has only five bytes. The limits apply to path names alone: the same 600-byte
    // text is kept when it is the entry's own tag.
    EXPECT_EQ(named[0].tags, (std::vector<std::string>{mid + "1", longName}));
}

TEST_F(KeePassXMLImporterTest, MoreEntriesThanOneImportTakesAreRefused)
{
    // Entries left out count too: the bound is on what the file makes the import read.
    const auto withEntries = [&](std::size_t count, const std::string& more = {}) {
        std::string content;
        for (std::size_t i = 0; i < count; ++i) {
            content += i % 2 == 0 ? entry(string("Title", "t")) : "<Entry/>";
        }
        return document(content + more);
    };
    // Exactly the maximum number of entries is accepted, although only half of them become items.
    // One more entry in the next import is refused, which pins the bound to the entries read and
    // not to the items kept.
    EXPECT_EQ(ImportExportEngine::importKeePassXMLReport(
                  bytesOf(withEntries(ImportExportError::maxImportItems)), m_clock, VornSystemRandomSource::shared())
                  .items.size(),
              ImportExportError::maxImportItems / 2);
    const auto error = thrown<ImportExportError>([&] { (void)import(withEntries(ImportExportError::maxImportItems + 1)); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->errorCase(), ImportExportError::Case::tooManyItems);

    // The entries are counted before any is built: no item draws its id.
    FakeRandomSource counting;
    EXPECT_THROW((void)ImportExportEngine::importKeePassXMLReport(
                     bytesOf(withEntries(ImportExportError::maxImportItems + 1)), m_clock, counting),
                 ImportExportError);
    // Building an item draws random bytes for its id, so zero bytes drawn shows that the refusal
    // came before the first item was built.
    EXPECT_EQ(counting.bytesDrawn(), 0U);

    // Entries of a history are no entries of their own, however many "<Entry" tags the text holds.
    const std::vector<VaultItem> items = import(withEntries(
        ImportExportError::maxImportItems - 1, entry(string("Title", "last") + "<History><Entry/><Entry/></History>")));
    // With the maximum at 4, say, the three generated entries give two items and the last one a
    // third: 4 / 2 + 1. If the two history entries were counted, the total would pass the maximum
    // and the import would throw.
    EXPECT_EQ(items.size(), ImportExportError::maxImportItems / 2 + 1);
}

// One entry with more strings or tags than any real database gives one: the first are kept, the rest left out with
// a notice naming the item and the list, so one entry cannot cost many times the file's size.
TEST_F(KeePassXMLImporterTest, AnEntryKeepsAtMostSoManyCustomStringsAndTags)
{
    const std::size_t most = ImportReport::maxItemParts;
    const auto customStrings = [](std::size_t count) {
        std::string strings;
        for (std::size_t i = 0; i < count; ++i) {
            strings += "<String><Key>K" + std::to_string(i) + "</Key><Value>v</Value></String>";
        }
        return strings;
    };
    const auto tags = [](std::size_t count) {
        std::string text;
        for (std::size_t i = 0; i < count; ++i) {
            // Alternates the two separators so that both are seen to split tags. The trailing one
            // leaves an empty piece, which must not count as a tag: the entry with exactly the
            // allowed number gets no warning.
            text += "t" + std::to_string(i) + (i % 2 == 0 ? ";" : ",");
        }
        return "<Tags>" + text + "</Tags>";
    };
    // Standard strings after the cut still count; a later one still replaces an earlier.
    const std::string xml = document(
        entry(string("Title", "early") + customStrings(most + 5) + string("Title", "Many") + string("Password", "p")) +
        entry(string("Title", "Tagged") + tags(most + 1)) + entry(string("Title", "AtTheBound") + customStrings(most) + tags(most)));
    // The three entries go five strings over the bound, one tag over it, and exactly up to it in
    // both lists. Only the first two may give a warning.
    const ImportReport report = ImportExportEngine::importKeePassXMLReport(bytesOf(xml), m_clock, systemRandom());
    ASSERT_EQ(report.items.size(), 3U);
    const VaultItem& many = report.items[0];
    EXPECT_EQ(many.title, "Many");
    EXPECT_EQ(many.password, "p");
    ASSERT_EQ(many.customFields.size(), most);
    EXPECT_EQ(many.customFields.front().label, "K0");
    EXPECT_EQ(many.customFields.back().label, "K" + std::to_string(most - 1));
    ASSERT_EQ(report.items[1].tags.size(), most);
    EXPECT_EQ(report.items[1].tags.back(), "t" + std::to_string(most - 1));
    EXPECT_EQ(report.items[2].customFields.size(), most);
    EXPECT_EQ(report.items[2].tags.size(), most);
    ASSERT_EQ(report.warnings.size(), 2U);
    EXPECT_EQ(report.warnings[0].warning, ImportReport::Warning::partsLeftOut);
    // The title was "early" when the bound was passed and was replaced later in the same entry.
    // The notice must carry the final title, or the user could not find the item it speaks of.
    EXPECT_EQ(report.warnings[0].itemTitle, "Many");
    EXPECT_EQ(report.warnings[0].list, ImportReport::PartList::customFields);
    EXPECT_EQ(report.warnings[1].itemTitle, "Tagged");
    EXPECT_EQ(report.warnings[1].list, ImportReport::PartList::tags);
}

// A tag or comment the parser must hold whole is bounded: a long attribute, even one the import ignores, is refused
// at once instead of being held several times over. Long text still reads, in any form.
TEST_F(KeePassXMLImporterTest, ATagLongerThanAnyExportHasIsRefused)
{
    // Two MiB, twice the limit named in the error text. The same string is then used as CDATA and
    // as plain text, where it must arrive whole, so the limit is on a single piece of markup and
    // not on a value.
    const std::string big(std::size_t{2} << 20, 'a');
    for (const std::string& xml : {"<KeePassFile a=\"" + big + "\"><Root/></KeePassFile>",
                                   document("<!--" + big + "-->" + entry(string("Title", "t")))}) {
        const auto error = thrown<ExternalVaultImportError>([&] { (void)import(xml); });
        ASSERT_TRUE(error);
        EXPECT_EQ(error->errorCase(), ExternalVaultImportError::Case::invalidKeePassXML);
        EXPECT_NE(std::string(error->what()).find("longer than 1 MiB"), std::string::npos) << error->what();
    }
    const std::vector<VaultItem> items =
        import(document(entry(string("Title", "t") + string("Notes", "<![CDATA[" + big + "]]>") + string("Password", big))));
    ASSERT_EQ(items.size(), 1U);
    EXPECT_EQ(items[0].notes, big);
    EXPECT_EQ(items[0].password, big);
}

// What the import keeps beyond an ordinary item is counted against what it read: entries that make items of many
// times an ordinary item's cost, or skipped records of many times their size, are refused at the entry where the
// budget ran out; entries of ordinary items, and of long values kept at about their size, pass the same budget.
TEST_F(KeePassXMLImporterTest, KeepsWhatItReadsWithinABudget)
{
    // With no floor the budget is simply twice the input, so documents this small can run out of
    // it. A floor above what they cost would let every one of them through.
    const ImportReport::Allowance noFloor{.timesInput = 2, .floorBytes = 0};
    const auto report = [&](const std::string& xml) {
        return ImportExportEngine::importKeePassXMLReport(ImportTestSupport::bytesOf(xml), m_clock, systemRandom(),
                                                          noFloor);
    };
    std::string small;
    std::string tagged;
    std::string empty;
    std::string large;
    for (int i = 0; i < 60; ++i) {
        small += entry(string("Title", "t"));
        std::string tags;
        // Distinct tags: a repeated one is kept once.
        for (int tag = 0; tag < 300; ++tag) {
            // The 300 tags take 10 * 3 + 90 * 4 + 200 * 5 = 1,390 bytes of text but become 300
            // separate strings, so what is kept far outgrows what was read.
            tags += "t" + std::to_string(tag) + ";";
        }
        tagged += entry(string("Title", "t") + "<Tags>" + tags + "</Tags>");
        // The line break puts each empty entry on its own line. Every one leaves a skipped record
        // behind, which costs much more than the nine bytes it was read from.
        empty += "\n<Entry/>";
        large += entry(string("Title", "t") + string("Password", std::string(1000, 'p')));
    }
    // Entries of ordinary items pass whatever their number; items of hundreds of tags and skipped records do not.
    EXPECT_EQ(report(document(small)).items.size(), 60U);
    for (const std::string& entries : {tagged, empty}) {
        const auto error = thrown<ImportExportError>([&] { (void)report(document(entries)); });
        ASSERT_TRUE(error);
        EXPECT_EQ(error->errorCase(), ImportExportError::Case::tooMuchToKeep);
        EXPECT_TRUE(error->location().starts_with("entry at line ")) << error->location();
    }
    // Goes through the plain call, which uses the default allowance, to show that ordinary entries
    // pass there too.
    EXPECT_EQ(import(document(small)).size(), 60U);
    // Each password is about as large in memory as in the file, so 60 values of 1,000 bytes stay
    // within twice the input. The budget limits growth, not size.
    EXPECT_EQ(report(document(large)).items.size(), 60U);
}

} // namespace
