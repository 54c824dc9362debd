/*
 * Checks that secret environment values are replaced by [REDACTED:name] markers, in a complete
 * text and in one that arrives in pieces. Pieces go through feed, which returns what can already
 * be released, and then finish, which hands over the rest. Only the results of the feeds and of
 * finish, joined in call order, make up the whole redacted output.
 */
#include "kelo/core/services/OutputRedactor.h"
#include "kelo/core/services/SSHKeyAndEnvServiceRedaction.h"

#include <gtest/gtest.h>

#include "EnvEntryTestSupport.h"

namespace {

using EnvEntryTestSupport::entry;

struct Case {
    const char* name;
    std::vector<EnvEntry> entries;
    std::string text;
    std::string expected;
};

// Longer values go first: with abcd first, abcdefgh would become [REDACTED:TOKEN]efgh and half the
// key would stay readable. Later values are also sought in markers already inserted, so ACTE is
// found inside the word REDACTED.
TEST(OutputRedactorTest, ReplacesSecretValuesLongestFirst)
{
    // Text that matches no secret keeps its bytes: normalizing the output would turn U+212B into
    // U+00C5, and the lone 0xFF is not even valid UTF-8.
    const std::vector<Case> cases = {
        {"longer secret that contains a shorter one",
         {entry("TOKEN", "abcd"), entry("API_KEY", "abcdefgh")},
         "abcdefgh abcd",
         "[REDACTED:API_KEY] [REDACTED:TOKEN]"},
        {"every occurrence", {entry("API_KEY", "s3cr3t!")}, "s3cr3t!s3cr3t! and s3cr3t!", 
         "[REDACTED:API_KEY][REDACTED:API_KEY] and [REDACTED:API_KEY]"},
        {"three characters stay visible", {entry("PIN", "123")}, "pin 123", "pin 123"},
        {"entries not marked secret stay visible", {entry("HOST", "example.org", false)}, "at example.org",
         "at example.org"},
        {"case-sensitive", {entry("API_KEY", "Secret")}, "secret SECRET Secret", "secret SECRET [REDACTED:API_KEY]"},
        {"canonically equivalent text matches", {entry("PASS", "caf\u00E9!")}, "x cafe\u0301! y",
         "x [REDACTED:PASS] y"},
        {"decomposed value found composed", {entry("PASS", "cafe\u0301!")}, "x caf\u00E9! y", "x [REDACTED:PASS] y"},
        {"text around a secret kept as written", {entry("PASS", "caf\u00E9!")},
         "e\u0301 A\u030A \u212B cafe\u0301! \xFF", "e\u0301 A\u030A \u212B [REDACTED:PASS] \xFF"},
        {"four characters counted as graphemes", {entry("PASS", "e\u0301e\u0301e\u0301")}, "e\u0301e\u0301e\u0301",
         "e\u0301e\u0301e\u0301"},
        {"shorter value sought inside inserted markers",
         {entry("A_KEY", "longsecretvalue"), entry("B", "ACTE")},
         "longsecretvalue",
         "[RED[REDACTED:B]D:A_KEY]"},
        {"empty text", {entry("API_KEY", "abcdefgh")}, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SSHKeyAndEnvService::redactSecrets(c.text, c.entries), c.expected);
    }
}

TEST(OutputRedactorTest, StreamedSecretSplitAtAnyPointIsRedacted)
{
    const std::vector<EnvEntry> entries = {entry("API_KEY", "sk-live-0123456789"), entry("TOKEN", "tok-abcd")};
    const std::string text = "start sk-live-0123456789 middle tok-abcd end tok-abcdsk-live-0123456789";
    const std::string whole = OutputRedactor(entries).redact(text);
    // Tries each first cut, with the second cut moving on in steps of 7. Equal cuts and cuts at
    // either end also feed empty pieces.
    for (std::size_t first = 0; first <= text.size(); ++first) {
        for (std::size_t second = first; second <= text.size(); second += 7) {
            SCOPED_TRACE(std::to_string(first) + "/" + std::to_string(second));
            OutputRedactor redactor(entries);
            std::string out = redactor.feed(text.substr(0, first));
            out += redactor.feed(text.substr(first, second - first));
            out += redactor.feed(text.substr(second));
            out += redactor.finish();
            EXPECT_EQ(out, whole);
        }
    }
}

TEST(OutputRedactorTest, StreamedTextIsKeptAsWritten)
{
    OutputRedactor redactor(std::vector<EnvEntry>{entry("PASS", "caf\u00E9!")});
    // The cut separates the e from its combining accent, so a match must be able to form across
    // two pieces.
    std::string out = redactor.feed("e\u0301 cafe");
    out += redactor.feed("\u0301! A\u030A");
    out += redactor.finish();
    EXPECT_EQ(out, "e\u0301 [REDACTED:PASS] A\u030A");
}

TEST(OutputRedactorTest, StreamingWithoutSecretsPassesPiecesOnAtOnce)
{
    OutputRedactor redactor({});
    EXPECT_EQ(redactor.feed("ready\n"), "ready\n");
    EXPECT_EQ(redactor.finish(), "");
}

TEST(OutputRedactorTest, StreamingHoldsBackOnlyWhatCouldStartASecret)
{
    OutputRedactor redactor(std::vector<EnvEntry>{entry("API_KEY", "abcdefgh")});
    // The secret has 8 characters, so the last 7 could be its beginning: 10 characters in, 3 out.
    // After the third piece only 789 is released, because cutting 7 from the end would split the
    // complete match.
    EXPECT_EQ(redactor.feed("0123456789"), "012");
    EXPECT_EQ(redactor.feed("abcd"), "3456");
    EXPECT_EQ(redactor.feed("efgh!"), "789");
    EXPECT_EQ(redactor.finish(), "[REDACTED:API_KEY]!");
}

} // namespace
