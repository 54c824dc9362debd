/*
 * Checks the values a VaultItem works out from its stored fields: whether it has TOTP text, the
 * bare host of its url, the days left before purging, the subtitle, the secret to copy, the
 * connect link and the search match. Items come from itemOf, whose callback sets just the fields a
 * case depends on, so the rest keep their defaults. The larger tests loop over a table of rows and
 * name the row in the failure trace. No state is shared between tests, and the one about elapsed
 * time takes its present from a ManualClock, so its results do not depend on the day it runs.
 */
#include "kelo/core/models/VaultItem.h"

#include "ModelTestSupport.h"
#include "kelo/core/services/VaultItemCopySecret.h"
#include "vornkit/net/VornURL.h"

using namespace ModelTest;
using namespace std::chrono_literals;

namespace {

// The callback runs last, after the random id and the kind are set, so it could override either.
// An empty std::function tests as false, which lets callers leave it out to get an item with
// nothing but defaults.
VaultItem itemOf(VaultItemKind kind, const std::function<void(VaultItem&)>& fill = {})
{
    VaultItem item;
    item.id = VornUUID::random();
    item.kind = kind;
    if (fill) {
        fill(item);
    }
    return item;
}

} // namespace

TEST(VaultItemDerivedValuesTest, HasTOTPNeedsNonBlankText)
{
    EXPECT_FALSE(itemOf(VaultItemKind::login).hasTOTP());
    EXPECT_FALSE(itemOf(VaultItemKind::login, [](VaultItem& i) { i.totpURI = "   "; }).hasTOTP());
    // U+2028 is the Unicode line separator, so the blank test has to know more than the ASCII
    // space characters.
    EXPECT_FALSE(itemOf(VaultItemKind::login, [](VaultItem& i) { i.totpURI = "\n\u2028\t"; }).hasTOTP());
    // Presence is all that counts here: text that could never be parsed as a URI still reports
    // true.
    EXPECT_TRUE(itemOf(VaultItemKind::login, [](VaultItem& i) { i.totpURI = "not a uri"; }).hasTOTP());
}

TEST(VaultItemDerivedValuesTest, NormalizedDomainIsTheBareLowerCaseHost)
{
    const struct {
        const char* url;
        std::optional<std::string> expected;
    } cases[] = {
        {"www.GitHub.com/settings/keys", "github.com"},
        {"HTTPS://WWW.Example.COM:8443/a/b?q=1#f", "example.com"},
        {"https://www.www.example.com", "www.example.com"},
        {"https://wwwexample.com", "wwwexample.com"},
        {"https://user:pw@Mail.Example.org/inbox", "mail.example.org"},
        {"  sub.domain.example.net  ", "sub.domain.example.net"},
        {"ftp://files.example.com", "files.example.com"},
        {"https://[::1]:8080/", "::1"},
        {"https://\u00C7ARSI.example/", "\u00E7arsi.example"},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"https://", std::nullopt},
        {"https:///path", std::nullopt},
        {"has space.example", std::nullopt},
        {"example.com:notaport", std::nullopt},
        {"1http://x", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        const VaultItem item = itemOf(VaultItemKind::login, [&](VaultItem& i) { i.url = c.url; });
        EXPECT_EQ(item.normalizedDomain(), c.expected);
    }
}

TEST(VaultItemDerivedValuesTest, DaysUntilAutoPurgeCountsWholeDaysLeft)
{
    // The whole days already elapsed are taken off the retention, and the result stays between 0
    // and the retention. At 29 days 23 hours, 29 whole days have passed, so 30 - 29 = 1; at
    // exactly 30 days it reaches 0. One second short of a day counts as no day, leaving 7 of 7. A
    // deletion date in the future gives no more than the full 30, and a negative retention gives
    // 0. TimePoint::min() guards the subtraction, since its distance from now can exceed what a
    // duration holds.
    ManualClock clock(date("2026-03-01T00:00:00Z"));
    const TimePoint now = clock.now();
    const struct {
        const char* name;
        TimePoint deletedAt;
        std::int64_t retention;
        std::int64_t expected;
    } cases[] = {
        {"just now", now, 30, 30},
        {"29 days 23 hours ago", now - 29 * 24h - 23h, 30, 1},
        {"exactly 30 days ago", now - 30 * 24h, 30, 0},
        {"long ago", now - 400 * 24h, 30, 0},
        {"in the future", now + 48h, 30, 30},
        {"zero retention", now, 0, 0},
        {"negative retention", now, -3, 0},
        {"a second short of a day", now - 24h + 1s, 7, 7},
        {"at the clock's earliest instant", TimePoint::min(), 30, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const VaultItem item = itemOf(VaultItemKind::login, [&](VaultItem& i) { i.deletedAt = VornISO8601::wholeSeconds(c.deletedAt); });
        EXPECT_EQ(item.daysUntilAutoPurge(clock.now(), c.retention), c.expected);
    }
    // Without a deletion date there is no countdown at all, which is kept distinct from 0, the
    // value for an item that is due.
    EXPECT_EQ(itemOf(VaultItemKind::login).daysUntilAutoPurge(now, 30), std::nullopt);
}

TEST(VaultItemDerivedValuesTest, PrimarySubtitleByKind)
{
    // Fifty letters a and ten others make 60 characters. The note subtitle stops at 48, so none of
    // the last ten may show up in it.
    const std::string sixtyCharacters = std::string(50, 'a') + "bcdefghijk";
    // Each kind has its own order of fallbacks. A login shows the username, then the normalized
    // domain, then the url exactly as typed (even if it is two spaces), and a dash when the url is
    // empty. An SSH key shows its fingerprint, else the key type in capitals. A card shows the
    // last four digits, skipping separators and accepting non-ASCII digits: 1, 2, three
    // Arabic-Indic digits and an x give the 2 and those three. With fewer than four digits a
    // second masked group stands in, and the two spaces before the expiry remain even when the
    // expiry is empty.
    const struct {
        const char* name;
        VaultItem item;
        std::string expected;
    } cases[] = {
        {"login with user", itemOf(VaultItemKind::login, [](VaultItem& i) { i.username = "me"; i.url = "x.com"; }), "me"},
        {"login without user or url", itemOf(VaultItemKind::login), "\u2014"},
        {"login with www url", itemOf(VaultItemKind::login, [](VaultItem& i) { i.url = "www.MixedCase.Example"; }),
         "mixedcase.example"},
        {"login with blank url", itemOf(VaultItemKind::login, [](VaultItem& i) { i.url = "  "; }), "  "},
        {"login with unparsable url", itemOf(VaultItemKind::login, [](VaultItem& i) { i.url = "a b"; }), "a b"},
        {"env with one entry",
         itemOf(VaultItemKind::envSecret, [](VaultItem& i) { i.envEntries = {EnvEntry{VornUUID::random(), "A", "1", false, ""}}; }),
         "1 keys"},
        {"env without entries", itemOf(VaultItemKind::envSecret), "0 keys"},
        {"ssh with fingerprint", itemOf(VaultItemKind::sshKey, [](VaultItem& i) { i.ssh.edit().fingerprint = "SHA256:x"; }),
         "SHA256:x"},
        {"ssh without fingerprint", itemOf(VaultItemKind::sshKey, [](VaultItem& i) { i.ssh.edit().keyType = "rsa4096"; }),
         "RSA4096"},
        {"ssh with nothing", itemOf(VaultItemKind::sshKey, [](VaultItem& i) { i.ssh.edit().keyType = ""; }), ""},
        {"database without name",
         itemOf(VaultItemKind::database, [](VaultItem& i) { i.database.edit().engine = "mysql"; i.database.edit().host = "db"; i.database.edit().port = 3306; }),
         "MYSQL \u00B7 db:3306"},
        {"database with name",
         itemOf(VaultItemKind::database, [](VaultItem& i) { i.database.edit().name = "app"; }),
         "POSTGRESQL \u00B7 127.0.0.1:5432/app"},
        {"api token with url", itemOf(VaultItemKind::apiToken, [](VaultItem& i) { i.url = "https://API.stripe.com/v1"; i.username = "u"; }),
         "api.stripe.com"},
        {"api token with user", itemOf(VaultItemKind::apiToken, [](VaultItem& i) { i.username = "key_id"; }), "key_id"},
        {"api token bare", itemOf(VaultItemKind::apiToken), "API Secret"},
        {"note", itemOf(VaultItemKind::secureNote, [&](VaultItem& i) { i.notes = "\n" + sixtyCharacters; }),
         sixtyCharacters.substr(0, 48)},
        {"note keeps inner breaks", itemOf(VaultItemKind::secureNote, [](VaultItem& i) { i.notes = " a\nb "; }), "a\nb"},
        {"note counts user-perceived characters",
         itemOf(VaultItemKind::secureNote, [](VaultItem& i) {
             // Each round adds a plain e and a combining acute accent: two code points and three
             // UTF-8 bytes, but one character to the reader. The 50 rounds make 150 bytes, and the
             // cut has to come after 48 characters, which is 144 bytes. Counting bytes would keep
             // 16 characters, and counting code points 24.
             i.notes.clear();
             for (int n = 0; n < 50; ++n) {
                 i.notes += "e\u0301";
             }
         }),
         [] {
             // Built by a lambda that is called on the spot, so the expected text holds exactly 48
             // complete pairs and no accent is parted from its letter.
             std::string s;
             for (int n = 0; n < 48; ++n) {
                 s += "e\u0301";
             }
             return s;
         }()},
        {"empty note", itemOf(VaultItemKind::secureNote, [](VaultItem& i) { i.notes = " \n "; }), "Encrypted Note"},
        {"short card", itemOf(VaultItemKind::paymentCard, [](VaultItem& i) { i.card.edit().number = "12"; i.card.edit().expiry = "08/28"; }),
         "\u2022\u2022\u2022\u2022 \u2022\u2022\u2022\u2022  08/28"},
        {"full card", itemOf(VaultItemKind::paymentCard, [](VaultItem& i) { i.card.edit().number = "4111 1111 1111 1234"; }),
         "\u2022\u2022\u2022\u2022 1234  "},
        {"card with other digits",
         itemOf(VaultItemKind::paymentCard, [](VaultItem& i) { i.card.edit().number = "12\u0663\u0664-\u0665x"; }),
         "\u2022\u2022\u2022\u2022 2\u0663\u0664\u0665  "},
        {"passkey bare", itemOf(VaultItemKind::passkey), "Passkey"},
        {"passkey with party and user",
         itemOf(VaultItemKind::passkey, [](VaultItem& i) { i.passkey.edit().rpID = "example.org"; i.username = "me"; }),
         "me \u00B7 example.org"},
        {"passkey party from url", itemOf(VaultItemKind::passkey, [](VaultItem& i) { i.url = "https://www.Site.dev/login"; }),
         "site.dev"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.item.primarySubtitle(VornLanguage::en), c.expected);
    }
}

// The program's own words in the subtitle follow the interface language; the item's own values do not.
TEST(VaultItemDerivedValuesTest, PrimarySubtitleSaysItsOwnWordsInTurkish)
{
    // Makes a bundle with the given number of entries, keyed K0, K1 and so on, because the
    // subtitle reports how many entries there are.
    const auto entries = [](std::size_t count) {
        return itemOf(VaultItemKind::envSecret, [count](VaultItem& i) {
            for (std::size_t n = 0; n < count; ++n) {
                i.envEntries.push_back(EnvEntry{VornUUID::random(), "K" + std::to_string(n), "v", false, ""});
            }
        });
    };
    // Turkish keeps the noun in the singular after a number, so one key and five keys both say
    // "anahtar". The last row has a username, which must come through untranslated.
    const struct {
        const char* name;
        VaultItem item;
        std::string expected;
    } cases[] = {
        {"five keys", entries(5), "5 anahtar"},
        {"one key", entries(1), "1 anahtar"},
        {"token without user or url", itemOf(VaultItemKind::apiToken), "API Sırrı"},
        {"empty note", itemOf(VaultItemKind::secureNote), "Şifreli Not"},
        {"bare passkey", itemOf(VaultItemKind::passkey), "Geçiş Anahtarı"},
        {"token with user", itemOf(VaultItemKind::apiToken, [](VaultItem& i) { i.username = "key_id"; }), "key_id"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.item.primarySubtitle(VornLanguage::tr), c.expected);
    }
    // The same five entries in English show that the language is chosen per call and is not stored
    // in the item.
    EXPECT_EQ(entries(5).primarySubtitle(VornLanguage::en), "5 keys");
}

TEST(VaultItemDerivedValuesTest, EffectiveCopySecretByKind)
{
    // Secrets are copied verbatim: the spaces around a password, the final newline of a note and
    // the gaps in a card number all survive. An SSH key yields its public half whenever there is
    // one, and the private key just as a fallback. A passkey prefers its credential ID to the
    // password. An environment bundle never falls back to the password, so without entries the
    // result is empty.
    const struct {
        const char* name;
        VaultItem item;
        std::string expected;
    } cases[] = {
        {"login", itemOf(VaultItemKind::login, [](VaultItem& i) { i.password = " pw "; }), " pw "},
        {"database", itemOf(VaultItemKind::database, [](VaultItem& i) { i.password = "db"; }), "db"},
        {"api token", itemOf(VaultItemKind::apiToken, [](VaultItem& i) { i.password = "tok"; }), "tok"},
        {"ssh with both keys",
         itemOf(VaultItemKind::sshKey, [](VaultItem& i) { i.ssh.edit().publicKey = "pub"; i.ssh.edit().privateKey = "priv"; }), "pub"},
        {"ssh with private key only", itemOf(VaultItemKind::sshKey, [](VaultItem& i) { i.ssh.edit().privateKey = "priv"; }),
         "priv"},
        {"note", itemOf(VaultItemKind::secureNote, [](VaultItem& i) { i.notes = "n\n"; }), "n\n"},
        {"card", itemOf(VaultItemKind::paymentCard, [](VaultItem& i) { i.card.edit().number = "4111 1111"; }), "4111 1111"},
        {"passkey with credential",
         itemOf(VaultItemKind::passkey, [](VaultItem& i) { i.passkey.edit().credentialID = "cred"; i.password = "pw"; }), "cred"},
        {"passkey without credential", itemOf(VaultItemKind::passkey, [](VaultItem& i) { i.password = "pw"; }), "pw"},
        {"env without entries", itemOf(VaultItemKind::envSecret, [](VaultItem& i) { i.password = "ignored"; }), ""},
        {"env bundle",
         itemOf(VaultItemKind::envSecret, [](VaultItem& i) {
             // The bundle becomes .env text with one line per entry. " TOKEN " loses its outer
             // spaces, its value is quoted because it contains a space, and its comment goes on a
             // # line above it. DEBUG needs no quotes. The entry with a blank key is left out
             // together with its comment, as a line without a name would be meaningless.
             i.envEntries = {EnvEntry{VornUUID::random(), " TOKEN ", "tok_123 456", true, "main token"},
                             EnvEntry{VornUUID::random(), "DEBUG", "1", false, ""},
                             EnvEntry{VornUUID::random(), "  ", "skipped", false, "skipped too"}};
         }),
         "# main token\nTOKEN=\"tok_123 456\"\nDEBUG=1\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(effectiveCopySecret(c.item), c.expected);
    }
}

TEST(VaultItemDerivedValuesTest, ConnectURLOnlyForDatabases)
{
    EXPECT_EQ(itemOf(VaultItemKind::login).vornQueryConnectURL(), std::nullopt);
    // The password is set on purpose: the exact comparison below fails if it ever reaches the
    // link. Engine, host and port are left alone and so appear with their defaults.
    const VaultItem example = itemOf(VaultItemKind::database, [](VaultItem& i) {
        i.title = "Analytics";
        i.database.edit().name = "app";
        i.username = "admin";
        i.password = "never-in-the-link";
    });
    EXPECT_EQ(example.vornQueryConnectURL(),
              "vornquery://connect?engine=postgresql&host=127.0.0.1&port=5432&name=Analytics&database=app&user=admin");
    const VaultItem bare = itemOf(VaultItemKind::database, [](VaultItem& i) { i.database.edit().host = ""; i.database.edit().engine = ""; });
    const auto url = VornURL::parse(*bare.vornQueryConnectURL());
    ASSERT_TRUE(url.has_value());
    EXPECT_EQ(url->scheme, "vornquery");
    EXPECT_EQ(url->host, "connect");
    EXPECT_EQ(url->path, "");
    // The database and user items are left out when they have no value, but name is written even
    // for an empty title, which makes four. Asserting the count first keeps the indexing below
    // within bounds.
    ASSERT_EQ(url->queryItems.size(), 4u);
    EXPECT_EQ(url->queryItems[0], (VornURLQueryItem{"engine", ""}));
    EXPECT_EQ(url->queryItems[1], (VornURLQueryItem{"host", "127.0.0.1"}));
    EXPECT_EQ(url->queryItems[2], (VornURLQueryItem{"port", "5432"}));
    EXPECT_EQ(url->queryItems[3], (VornURLQueryItem{"name", ""}));
}

TEST(VaultItemDerivedValuesTest, ConnectURLValuesCannotInjectQueryItems)
{
    // The values carry the characters that structure a query: & and = would start or split an
    // item, # would begin a fragment, and + can be read as a space. The text "%41" has to return
    // as those three characters and not as the letter A, so the percent sign itself must be
    // escaped.
    const VaultItem hostile = itemOf(VaultItemKind::database, [](VaultItem& i) {
        i.title = "x&user=root";
        i.database.edit().name = "a&host=evil#x+y";
        i.username = "n=1 %41 caf\u00E9/?";
        i.database.edit().host = "h&port=1";
    });
    const std::string link = *hostile.vornQueryConnectURL();
    EXPECT_EQ(link.find('#'), std::string::npos);
    EXPECT_EQ(link.find(' '), std::string::npos);
    const auto url = VornURL::parse(link);
    ASSERT_TRUE(url.has_value());
    // Comparing the whole list also catches additions: a leaked "&user=root" or "&port=1" would
    // show up as a seventh or eighth item.
    const std::vector<VornURLQueryItem> expected = {
        {"engine", "postgresql"}, {"host", "h&port=1"},        {"port", "5432"},
        {"name", "x&user=root"},  {"database", "a&host=evil#x+y"}, {"user", "n=1 %41 caf\u00E9/?"},
    };
    EXPECT_EQ(url->queryItems, expected);
    EXPECT_FALSE(url->fragment.has_value());
}

TEST(VaultItemDerivedValuesTest, MatchesEveryTermInTheSearchedText)
{
    // Title, tags, kind, environment, entry keys and custom field labels can be found by a search.
    // The password, the entry's value and comment, and the custom field's value hold words that
    // appear nowhere else, so a hit on one of them would mean that private text is being searched.
    const VaultItem production = itemOf(VaultItemKind::envSecret, [](VaultItem& i) {
        i.title = "Payments API";
        i.environment = SecretEnvironment::production;
        i.envEntries = {EnvEntry{VornUUID::random(), "DATABASE_URL", "postgres://secret-host", true, "hidden comment"}};
        i.customFields = {CustomSecretField{VornUUID::random(), "Region", "eu-secret", false}};
        i.tags = {"billing", "Stra\u00DFe"};
        i.password = "hunter2";
    });
    const VaultItem notes = itemOf(VaultItemKind::secureNote, [](VaultItem& i) {
        i.notes = "about the new product launch";
        i.environment = SecretEnvironment::development;
    });
    // A query is split at spaces and each term must occur somewhere, in any order: "billing
    // launch" fails for both items because each has just one of the words. A query with no terms
    // matches everything. A tab does not split: "a\tb" stays one term and is not found, although
    // both items contain an a and a b.
    const struct {
        const char* query;
        bool production;
        bool notes;
    } cases[] = {
        {"", true, true},
        {"   ", true, true},
        {"PAYMENTS", true, false},
        {"prod", true, true}, // a production item, and notes mentioning a product
        {"production", true, false},
        {"dev", false, true},
        {"database_url", true, false},
        {"envsecret", true, false},
        {"env", true, false},
        {"securenote", false, true},
        {"region", true, false},
        {"billing api", true, false},
        {"billing launch", false, false},
        {"  launch   new  ", false, true},
        {"hunter2", false, false},
        {"secret-host", false, false},
        {"hidden", false, false},
        {"eu-secret", false, false},
        {"a\tb", false, false},
        {"STRASSE", true, false}, // case folding: sharp s
        {"personal", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        EXPECT_EQ(production.matches(c.query), c.production);
        EXPECT_EQ(notes.matches(c.query), c.notes);
    }
}

TEST(VaultItemDerivedValuesTest, MatchingHonoursCanonicalEquivalence)
{
    // The title holds é as one code point while the first query spells it as e plus a combining
    // accent. Both sides must be brought to a common form, and case-folded, before they are
    // compared.
    const VaultItem item = itemOf(VaultItemKind::login, [](VaultItem& i) { i.title = "Caf\u00E9 Wi-Fi"; });
    EXPECT_TRUE(item.matches("cafe\u0301"));
    EXPECT_TRUE(item.matches("CAF\u00C9"));
    EXPECT_FALSE(item.matches("cafes"));
}
