#include "kelo/core/models/VaultItem.h"

#include "ModelTestSupport.h"
#include "vornkit/utilities/VornUnicodeText.h"

namespace {

// The searched text as it was built on every call before it was kept per item: the seventeen parts joined by one
// space and folded as a whole through the Unicode rules, with no shortcut for ASCII.
std::string referenceHaystack(const VaultItem& item)
{
    const auto join = [](const auto& list, const auto& partOf) {
        std::string out;
        bool first = true;
        for (const auto& entry : list) {
            out += (first ? "" : " ") + partOf(entry);
            first = false;
        }
        return out;
    };
    const std::vector<std::string> parts = {
        item.title, item.username, item.url, item.database->host, item.database->name, item.database->engine, item.ssh->fingerprint,
        item.ssh->keyType, item.card->holder, item.passkey->rpID, item.notes, std::string(rawValue(item.environment)),
        std::string(SecretEnvironments::shortTag(item.environment)), std::string(rawValue(item.kind)),
        join(item.tags, [](const std::string& tag) { return tag; }),
        join(item.envEntries, [](const EnvEntry& entry) { return entry.key; }),
        join(item.customFields, [](const CustomSecretField& field) { return field.label; })};
    std::string joined;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        joined += (i > 0 ? " " : "") + parts[i];
    }
    return VornUnicodeText::caseFolded(joined);
}

bool referenceMatches(const VaultItem& item, std::string_view query)
{
    const std::string folded = VornUnicodeText::caseFolded(VornUnicodeText::trimmed(query));
    if (folded.empty()) {
        return true;
    }
    const std::string haystack = referenceHaystack(item);
    std::size_t start = 0;
    while (start <= folded.size()) {
        const std::size_t end = std::min(folded.find(' ', start), folded.size());
        const std::string term = folded.substr(start, end - start);
        if (!term.empty() && haystack.find(term) == std::string::npos) {
            return false;
        }
        start = end + 1;
    }
    return true;
}

VaultItem itemTitled(std::string title, std::string notes = {})
{
    VaultItem item;
    item.id = VornUUID::random();
    item.title = std::move(title);
    item.notes = std::move(notes);
    return item;
}

} // namespace

TEST(VaultItemSearchTextTest, KeptTextMatchesAsTheWholeFoldDidOnTrickyText)
{
    std::vector<VaultItem> items = {
        itemTitled("\u0130stanbul Ofisi", "Turkish capital dotted I"),
        itemTitled("D\u0130YARBAKIR", "dotless \u0131 in notes: k\u0131r\u0131k"),
        itemTitled("Stra\u00DFe Bank", "sharp s"),
        itemTitled("STRASSE Capital", "ASCII only"),
        itemTitled("Caf\u00E9 Wi-Fi", "precomposed e acute (NFC)"),
        itemTitled("Cafe\u0301 Wi-Fi", "combining acute (NFD)"),
        itemTitled("A\u030Angstr\u00F6m Lab", "A + ring above, o umlaut"),
        itemTitled("\u212Bngstrom Sign", "the angstrom sign"),
        itemTitled("\uFB01le server", "fi ligature"),
        itemTitled("\u03A3\u039F\u03A6\u0399\u0391", "Greek capitals, final sigma"),
        itemTitled("GitHub\tTab", "a tab in the title"),
        itemTitled("", ""),
    };
    items[3].tags = {"Prod", "EU-West"};
    items[4].envEntries.push_back(EnvEntry{VornUUID::random(), "DATABASE_URL", "x", true, ""});
    items[5].customFields.push_back(CustomSecretField{VornUUID::random(), "Recovery \u00C7ode", "v", false});
    items[6].kind = VaultItemKind::database;
    items[6].database.edit().name = "\u00D6RNEK";

    const char* queries[] = {
        "", "   ", "istanbul", "\u0130stanbul", "i\u0307stanbul", "\u0131stanbul", "diyarbakir", "diyarbak\u0131r",
        "d\u0130yarbakir", "k\u0131r\u0131k", "KIRIK", "strasse", "STRASSE", "stra\u00DFe", "STRA\u1E9EE", "caf\u00E9",
        "cafe\u0301", "CAF\u00C9", "cafe", "\u00E5ngstr\u00F6m", "a\u030Angstro\u0308m", "\u212Bngstrom", "fi",
        "\uFB01", "FILE", "\u03C3\u03BF\u03C6\u03B9\u03B1", "\u03C3\u03BF\u03C6\u03B9\u03C2", "github\ttab",
        "tab github", "prod eu-west", "database_url", "recovery \u00E7ode", "RECOVERY \u00C7ODE", "\u00F6rnek",
        "securenote", "login", "personal", "nothing-like-this",
    };
    int matched = 0;
    for (const VaultItem& item : items) {
        const std::string kept = item.foldedSearchText();
        EXPECT_EQ(kept, referenceHaystack(item)) << item.title;
        for (const char* query : queries) {
            SCOPED_TRACE(item.title + " / " + query);
            const bool expected = referenceMatches(item, query);
            EXPECT_EQ(item.matches(query), expected);
            EXPECT_EQ(VaultItem::foldedTextMatches(kept, VaultItem::foldedSearchQuery(query)), expected);
            matched += expected ? 1 : 0;
        }
    }
    EXPECT_GT(matched, static_cast<int>(items.size())); // the table is not all misses

    // A few outcomes spelled out: full folding makes sharp s match "ss", and NFC makes the two spellings of é one.
    EXPECT_TRUE(items[2].matches("strasse"));
    EXPECT_TRUE(items[3].matches("stra\u00DFe"));
    EXPECT_TRUE(items[4].matches("cafe\u0301"));
    EXPECT_TRUE(items[5].matches("caf\u00E9"));
    EXPECT_TRUE(items[7].matches("\u00E5ngstrom"));
    EXPECT_TRUE(items[8].matches("file"));
    EXPECT_FALSE(items[0].matches("istanbul")); // İ folds to i + combining dot, not to a plain i
    EXPECT_TRUE(items[0].matches("\u0130stanbul"));
}
