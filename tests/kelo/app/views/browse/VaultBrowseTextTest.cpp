// The texts of the item list and detail pane: masks, fallbacks, addresses and titles, as tables.
#include "kelo/app/views/browse/VaultBrowseText.h"

#include <chrono>
#include <string>

#include <gtest/gtest.h>

#include "kelo/core/crypto/OTPEngine.h"
#include "vornkit/core/VornUUID.h"

namespace {

using namespace std::chrono_literals;

// Checks the text functions behind the item list and the detail pane by feeding them fixed values
// and comparing the returned text, number or choice, without widgets or a vault. Many tests run a
// table of cases, with a trace that names the failing row. Expected masks are built with
// VaultBrowseText::bullets itself, so the tests fix how many bullets appear, not which character
// is used. Tests that start from browseItem change one item step by step, so the order of their
// lines matters.
std::string browseBullets(std::size_t count) { return VaultBrowseText::bullets(count); }

// The title is part of the expectations: the QR test looks for GitHub as issuer and, without a
// username, as account name. Fields not set here keep their defaults.
VaultItem browseItem(VaultItemKind kind)
{
    VaultItem item;
    item.id = VornUUID::random();
    item.kind = kind;
    item.title = "GitHub";
    return item;
}

// Emptiness is decided before concealment, so an empty secret shows a dash and not a mask. The
// mask has 12 bullets for 1 character as for 40, which keeps the length hidden, and a plain value
// keeps its outer blanks.
TEST(VaultBrowseTextTest, FieldRowShowsDashMaskOrValue)
{
    struct Case {
        const char* name;
        std::string value;
        bool concealed;
        std::string expected;
    };
    const Case cases[] = {
        {"empty concealed shows dash", "", true, "\u2014"},
        {"empty plain shows dash", "", false, "\u2014"},
        {"one character concealed", "x", true, browseBullets(12)},
        {"forty characters concealed", std::string(40, 'a'), true, browseBullets(12)},
        {"plain kept with blanks", "  spaced  ", false, "  spaced  "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(VaultBrowseText::fieldRowValue(c.value, c.concealed), c.expected);
    }
}

// The mask follows the length but is held between 10 and 24, so 3 gives 10, 17 stays 17 and 30
// gives 24. Length means characters as a reader sees them: the emoji case is 15 bytes in UTF-8 and
// the accent case 14, yet both give 12 bullets.
TEST(VaultBrowseTextTest, SecretLineCountsCharactersBetweenTenAndTwentyFour)
{
    struct Case {
        const char* name;
        std::string secret;
        std::size_t bullets;
    };
    const Case cases[] = {
        {"three", "abc", 10},
        {"ten", std::string(10, 'x'), 10},
        {"eleven", std::string(11, 'x'), 11},
        {"seventeen", std::string(17, 'x'), 17},
        {"twenty-four", std::string(24, 'x'), 24},
        {"twenty-five", std::string(25, 'x'), 24},
        {"thirty", std::string(30, 'x'), 24},
        // Eleven letters and one emoji, then eleven letters and one e with a combining accent: 12 characters.
        {"emoji", "abcdefghijk\U0001F511", 12},
        {"combining accent", "abcdefghijke\u0301", 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(VaultBrowseText::secretLine(c.secret, false), browseBullets(c.bullets));
        EXPECT_EQ(VaultBrowseText::secretLine(c.secret, true), c.secret);
    }
    // An empty secret is a dash whether revealed or not. The lower limit of 10 bullets does not
    // apply to it.
    EXPECT_EQ(VaultBrowseText::secretLine("", true), "\u2014");
    EXPECT_EQ(VaultBrowseText::secretLine("", false), "\u2014");
}

// Here the limits are 8 and 18, and an empty secret gives 8 bullets, not the dash of the other
// rows. An entry that is not marked secret is shown as it is, even when nothing is revealed.
TEST(VaultBrowseTextTest, EnvValueMaskBetweenEightAndEighteenOnlyForSecrets)
{
    struct Case {
        const char* name;
        std::string value;
        bool isSecret;
        bool revealed;
        std::string expected;
    };
    const Case cases[] = {
        {"empty secret", "", true, false, browseBullets(8)},
        {"short secret", "abc", true, false, browseBullets(8)},
        {"twelve", std::string(12, 'k'), true, false, browseBullets(12)},
        {"eighteen", std::string(18, 'k'), true, false, browseBullets(18)},
        {"thirty", std::string(30, 'k'), true, false, browseBullets(18)},
        {"revealed secret", "s3cr3t", true, true, "s3cr3t"},
        {"plain entry", "production", false, false, "production"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EnvEntry entry;
        entry.key = "KEY";
        entry.value = c.value;
        entry.isSecret = c.isSecret;
        EXPECT_EQ(VaultBrowseText::envShownValue(entry, c.revealed), c.expected);
    }
}

// Neither mask depends on the value: a password of 40 characters and an empty one both give 14
// bullets, and a CVV of four digits still gives 3. Revealing returns the stored text in full.
TEST(VaultBrowseTextTest, HistoryAndCVVMasksHaveFixedLengths)
{
    EXPECT_EQ(VaultBrowseText::historyValue("", false), browseBullets(14));
    EXPECT_EQ(VaultBrowseText::historyValue(std::string(40, 'p'), false), browseBullets(14));
    EXPECT_EQ(VaultBrowseText::historyValue("old", true), "old");
    EXPECT_EQ(VaultBrowseText::cvvShown("", false), browseBullets(3));
    EXPECT_EQ(VaultBrowseText::cvvShown("1234", false), browseBullets(3));
    EXPECT_EQ(VaultBrowseText::cvvShown("1234", true), "1234");
}

// The result has four groups whatever the input length. Other characters are dropped before the
// last four are taken, so "12a3b4c5" becomes 12345 and shows 2345. With fewer than four numeric
// characters none is shown, so "123" is masked completely.
TEST(VaultBrowseTextTest, CardNumberMaskKeepsOnlyTheLastFourNumericCharacters)
{
    const std::string group = browseBullets(4);
    const std::string allMasked = group + " " + group + " " + group + " " + group;
    // The prefix ends in a blank, so appending the last four characters gives the same four groups
    // as the full mask.
    const std::string prefix = group + " " + group + " " + group + " ";
    struct Case {
        const char* name;
        std::string number;
        std::string expected;
    };
    const Case cases[] = {
        {"blanks", "4242 4242 4242 4242", prefix + "4242"},
        {"dashes", "5555-4444-3333-1881", prefix + "1881"},
        {"exactly four", "1234", prefix + "1234"},
        {"three", "123", allMasked},
        {"none", "abcd", allMasked},
        {"empty", "", allMasked},
        {"letters between", "12a3b4c5", prefix + "2345"},
        // Arabic-Indic digits and a vulgar fraction are numeric characters too.
        {"other scripts", "\u0661\u0662\u0663\u00BD", prefix + "\u0661\u0662\u0663\u00BD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(VaultBrowseText::maskedCardNumber(c.number), c.expected);
    }
}

// Only the ordinary space is removed. Dashes and the tab stay in the copied text, and a number
// made of spaces alone becomes empty.
TEST(VaultBrowseTextTest, CardNumberCopyDropsOnlyPlainBlanks)
{
    EXPECT_EQ(VaultBrowseText::cardNumberForCopy("4242 4242 4242 4242"), "4242424242424242");
    EXPECT_EQ(VaultBrowseText::cardNumberForCopy("5555-4444\t3333 1881"), "5555-4444\t33331881");
    EXPECT_EQ(VaultBrowseText::cardNumberForCopy("   "), "");
}

TEST(VaultBrowseTextTest, OpenURLTextAddsHttpsOnlyWithoutSchemeSeparator)
{
    struct Case {
        const char* url;
        const char* expected;
    };
    const Case cases[] = {
        {"github.com/login", "https://github.com/login"},
        {"https://dash.cloudflare.com", "https://dash.cloudflare.com"},
        {"ftp://files.example", "ftp://files.example"},
        {"mailto:me@example.com", "https://mailto:me@example.com"},
        {"see http://x", "see http://x"},
        {" example.com ", "https:// example.com "},
        {"", "https://"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(VaultBrowseText::openURLText(c.url), c.expected);
    }
}

TEST(VaultBrowseTextTest, QRPayloadKeepsStoredURIsAndRebuildsBareSecrets)
{
    VaultItem item = browseItem(VaultItemKind::login);
    item.username = "dev@example.com";

    // The scheme is recognised in capitals too, and such a URI is returned exactly as stored, with
    // its own names instead of the item's.
    item.totpURI = "OTPAUTH://totp/X:y?secret=JBFHX9CSUMMI2IFV";
    EXPECT_EQ(VaultBrowseText::canonicalQRURI(item), item.totpURI);

    // A bare secret is cleaned of blanks and dashes, put in capitals and wrapped in a new URI. The
    // test parses that URI again, so it does not depend on parameter order or escaping.
    item.totpURI = "jbsw y3dp-ehpk 3pxp";
    const std::string rebuilt = VaultBrowseText::canonicalQRURI(item);
    const OTPConfiguration parsed = OTPEngine::parseURI(rebuilt);
    EXPECT_EQ(parsed.secretBase32, "JBFHX9CSUMMI2IFV");
    EXPECT_EQ(parsed.issuer, "GitHub");
    EXPECT_EQ(parsed.accountName, "dev@example.com");

    // A blank before the scheme: rebuilt from the parsed setup with the item's own names.
    item.totpURI = " otpauth://totp/Other:someone?secret=JBFHX9CSUMMI2IFV&digits=8&issuer=Other";
    // The names come from the item, but the 8 digits come from the stored setup. Losing them would
    // make the QR code produce codes of the wrong length.
    const OTPConfiguration fromBlank = OTPEngine::parseURI(VaultBrowseText::canonicalQRURI(item));
    EXPECT_EQ(fromBlank.issuer, "GitHub");
    EXPECT_EQ(fromBlank.accountName, "dev@example.com");
    EXPECT_EQ(fromBlank.digits, 8);

    // Without a username the item's title takes its place as account name.
    item.username.clear();
    item.totpURI = "JBFHX9CSUMMI2IFV";
    EXPECT_EQ(OTPEngine::parseURI(VaultBrowseText::canonicalQRURI(item)).accountName, "GitHub");

    // The digit 1 is not in the Base32 alphabet, so no setup can be read from this text. It comes
    // back unchanged instead of raising an error.
    item.totpURI = "not base32 1";
    EXPECT_EQ(VaultBrowseText::canonicalQRURI(item), "not base32 1");
}

TEST(VaultBrowseTextTest, RPIDFallsBackToTheURLHostThenADash)
{
    VaultItem item = browseItem(VaultItemKind::passkey);
    item.url = "WWW.Example.COM/login";
    EXPECT_EQ(VaultBrowseText::rpIDDisplay(item), "example.com");
    // Only a truly empty rpID falls through to the URL; two blanks count as a value and are shown.
    // A URL of blanks, in contrast, yields no host and ends in the dash.
    item.passkey.edit().rpID = "  ";
    EXPECT_EQ(VaultBrowseText::rpIDDisplay(item), "  ");
    item.passkey.edit().rpID.clear();
    item.url = "   ";
    EXPECT_EQ(VaultBrowseText::rpIDDisplay(item), "\u2014");
}

// The line uses only the next code and the remaining seconds; the current code is set but does not
// appear. Turkish puts the seconds before the verb, so the two languages need separate sentence
// patterns.
TEST(VaultBrowseTextTest, TOTPStatusLineInBothLanguages)
{
    OTPCodeSnapshot snapshot;
    snapshot.code = "123456";
    snapshot.nextCode = "654321";
    snapshot.remainingSeconds = 7;
    EXPECT_EQ(VaultBrowseText::totpStatusLine(snapshot, VornLanguage::en), "Next code: 654321 · Refreshes in 7s");
    EXPECT_EQ(VaultBrowseText::totpStatusLine(snapshot, VornLanguage::tr), "Sonraki kod: 654321 · 7sn içinde yenilenir");
}

TEST(VaultBrowseTextTest, ListTitlesAndEmptyStates)
{
    EXPECT_EQ(VaultBrowseText::listTitleLine(KeloSidebarDestination::category(VaultItemKind::login), 12,
                                             VornLanguage::en),
              "Logins (12)");
    EXPECT_EQ(VaultBrowseText::listTitleLine(KeloSidebarDestination::trash(), 0, VornLanguage::tr), "Çöp Kutusu (0)");
    EXPECT_EQ(VaultBrowseText::listHeaderTitle(KeloSidebarDestination::allItems(), VornLanguage::tr), "Tüm Öğeler");
    EXPECT_EQ(VaultBrowseText::listHeaderTitle(KeloSidebarDestination::favorites(), VornLanguage::en), "Favorites");
    // Settings is not a list of items, so its header falls back to the general word.
    EXPECT_EQ(VaultBrowseText::listHeaderTitle(KeloSidebarDestination::settings(), VornLanguage::en), "Items");

    using VaultBrowseText::ListEmptyCase;
    // The trash wins over a query. Outside it the query is not trimmed, so two blanks count as a
    // search without matches and only an empty query means an empty view.
    EXPECT_EQ(VaultBrowseText::listEmptyCase(true, "query"), ListEmptyCase::trash);
    EXPECT_EQ(VaultBrowseText::listEmptyCase(false, "  "), ListEmptyCase::noMatch);
    EXPECT_EQ(VaultBrowseText::listEmptyCase(false, ""), ListEmptyCase::emptyView);
    EXPECT_EQ(VaultBrowseText::listEmptyText(ListEmptyCase::noMatch, "  ", VornLanguage::en), "No secrets match '  '");
    EXPECT_EQ(VaultBrowseText::listEmptyText(ListEmptyCase::noMatch, "x", VornLanguage::tr), "'x' ile eşleşen sır yok");
    // A query from a link is spelled out, and one long word is cut so it fits the list.
    EXPECT_EQ(VaultBrowseText::listEmptyText(ListEmptyCase::noMatch, "\u202eexe\x1b\n", VornLanguage::en),
              "No secrets match '\\u202eexe\\x1b\\x0a'");
    // Up to 24 characters fit. A longer word keeps 23 and gains an ellipsis, so 30 letters also
    // end up 24 characters long.
    EXPECT_EQ(VaultBrowseText::listEmptyText(ListEmptyCase::noMatch, std::string(30, 'a'), VornLanguage::en),
              "No secrets match '" + std::string(23, 'a') + "…'");
    EXPECT_EQ(VaultBrowseText::listEmptyText(ListEmptyCase::noMatch, std::string(24, 'a'), VornLanguage::en),
              "No secrets match '" + std::string(24, 'a') + "'");

    // A category proposes its own kind for a new item. Favorites names no kind, so login is used.
    EXPECT_EQ(VaultBrowseText::newItemKind(KeloSidebarDestination::category(VaultItemKind::sshKey)),
              VaultItemKind::sshKey);
    EXPECT_EQ(VaultBrowseText::newItemKind(KeloSidebarDestination::favorites()), VaultItemKind::login);
}

TEST(VaultBrowseTextTest, QuickActionPrefersRestoreThenLiveCode)
{
    VaultItem item = browseItem(VaultItemKind::login);
    EXPECT_EQ(VaultBrowseText::rowQuickAction(item), VaultBrowseText::RowQuickAction::copySecret);
    // Blanks and line breaks alone count as no code setup, so the action stays with the secret.
    item.totpURI = " \n ";
    EXPECT_EQ(VaultBrowseText::rowQuickAction(item), VaultBrowseText::RowQuickAction::copySecret);
    // The setup is not checked for validity here: any text that is not blank selects the live
    // code.
    item.totpURI = "not valid at all 1";
    EXPECT_EQ(VaultBrowseText::rowQuickAction(item), VaultBrowseText::RowQuickAction::copyTOTP);
    // The code setup is still in place, so this shows that deletion outranks it.
    item.deletedAt = std::chrono::time_point_cast<std::chrono::seconds>(std::chrono::system_clock::now());
    EXPECT_EQ(VaultBrowseText::rowQuickAction(item), VaultBrowseText::RowQuickAction::restore);
    EXPECT_EQ(VaultBrowseText::rowQuickActionTooltip(VaultBrowseText::RowQuickAction::restore), "Restore from Trash");
}

TEST(VaultBrowseTextTest, PurgeDaysRunFromThirtyToZero)
{
    // The current time is passed in as a fixed midnight, so the day counts do not depend on when
    // the test runs.
    const auto now = std::chrono::system_clock::time_point(std::chrono::sys_days(std::chrono::year(2026) / 12 / 14));
    VaultItem item = browseItem(VaultItemKind::login);
    // An item without a deletion date reports the full 30 days.
    EXPECT_EQ(VaultBrowseText::purgeDays(item, now), 30);
    struct Case {
        std::chrono::seconds ago;
        std::int64_t days;
    };
    // The result is 30 minus the full days since deletion: 23 hours count as none and leave 30, 24
    // hours leave 29. It is held between 0 and 30, so 45 days give 0 and a deletion date two days
    // ahead still gives 30.
    const Case cases[] = {{0s, 30}, {23h, 30}, {24h, 29}, {24h * 30, 0}, {24h * 45, 0}, {-48h, 30}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ago.count());
        item.deletedAt = std::chrono::time_point_cast<VaultItem::Date::duration>(now - c.ago);
        EXPECT_EQ(VaultBrowseText::purgeDays(item, now), c.days);
    }
    EXPECT_EQ(VaultBrowseText::purgeBadge(0, VornLanguage::en), "0d");
    EXPECT_EQ(VaultBrowseText::trashPurgeLine(3, VornLanguage::en),
              "Automatically purged permanently in 3 days unless restored.");
    EXPECT_EQ(VaultBrowseText::trashPurgeLine(3, VornLanguage::tr), "Geri yüklenmezse 3 gün içinde kalıcı olarak silinecek.");
}

TEST(VaultBrowseTextTest, CardVisibilityRules)
{
    VaultItem item = browseItem(VaultItemKind::login);
    item.totpURI = "JBFHX9CSUMMI2IFV";
    // Notes of blanks and line breaks alone do not earn a card, while real text between line
    // breaks does.
    item.notes = " \n\t";
    EXPECT_TRUE(VaultBrowseText::showsLiveTOTPCard(item));
    EXPECT_TRUE(VaultBrowseText::showsAttachmentsCard(item));
    EXPECT_FALSE(VaultBrowseText::showsNotesCard(item));
    item.notes = "\nkept\n";
    EXPECT_TRUE(VaultBrowseText::showsNotesCard(item));
    // The notes are still filled in, so it is the kind alone that hides the card for a secure
    // note.
    item.kind = VaultItemKind::secureNote;
    EXPECT_FALSE(VaultBrowseText::showsNotesCard(item));

    // Deletion hides the live code although its setup remains. The attachments card, shown even
    // when empty on a live item, now appears only once there is an attachment.
    item.deletedAt = std::chrono::time_point_cast<std::chrono::seconds>(std::chrono::system_clock::now());
    EXPECT_FALSE(VaultBrowseText::showsLiveTOTPCard(item));
    EXPECT_FALSE(VaultBrowseText::showsAttachmentsCard(item));
    item.attachments.push_back(VaultAttachment{});
    EXPECT_TRUE(VaultBrowseText::showsAttachmentsCard(item));
}

TEST(VaultBrowseTextTest, CardTexts)
{
    // Sizes change to KB at 1000 bytes, not 1024. The hash is cut to its first 12 characters, and
    // the ellipsis is added even when the hash is shorter or empty.
    EXPECT_EQ(VaultBrowseText::attachmentFacts(999, "abc"), "999 B · SHA256:abc…");
    EXPECT_EQ(VaultBrowseText::attachmentFacts(1000, "0123456789abcdef"), "1.0 KB · SHA256:0123456789ab…");
    EXPECT_EQ(VaultBrowseText::attachmentFacts(2048, ""), "2.0 KB · SHA256:…");
    EXPECT_EQ(VaultBrowseText::attachmentsTitle(0, VornLanguage::tr), "Şifreli Ek Dosyalar (0)");
    EXPECT_EQ(VaultBrowseText::historyTitle(2, VornLanguage::en), "Password History (2)");
    EXPECT_EQ(VaultBrowseText::databaseHeader("mysql"), "MYSQL Connection");
    EXPECT_EQ(VaultBrowseText::sshHeader("ed25519"), "SSH Keypair (ED25519)");
    EXPECT_EQ(VaultBrowseText::envHeader(0, VornLanguage::en), ".env Secret Variables (0)");
    EXPECT_EQ(VaultBrowseText::envDiffTag(EnvDiffStatus::removed), "- DISK");
    EXPECT_EQ(VaultBrowseText::envDiffTag(EnvDiffStatus::unchanged), "= SAME");
}

} // namespace
