#include "kelo/core/crypto/OTPEngine.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

constexpr std::string_view secret = "JBFHX9CSUMMI2IFV";

// Turns a thrown OTPError into a value that can be compared, with nullopt meaning that the call
// returned normally. Exceptions of other types aren't caught here and fail the test that made the
// call.
template <typename F>
std::optional<OTPError> errorOf(F&& call)
{
    try {
        call();
    } catch (const OTPError& error) {
        return error;
    }
    return std::nullopt;
}

// The algorithm, digits, period and counter given here equal what parseURI fills in for absent
// parameters, so buildURI leaves them out and tests see only what they change themselves.
OTPConfiguration totp(std::string issuer, std::string account)
{
    return OTPConfiguration{std::string(secret), std::move(issuer), std::move(account), OTPAlgorithm::sha1, 6, 30,
                            false, 0};
}

} // namespace

TEST(OTPAuthURITest, ParsesEveryParameter)
{
    // Several rules meet in this one input. Surrounding whitespace is trimmed, the secret loses
    // its space and is upper-cased but keeps its dash, the issuer parameter wins over the label's
    // "ACME Co", "sha-512" is accepted as a spelling of SHA512, and the unknown image parameter is
    // skipped.
    const OTPConfiguration parsed = OTPEngine::parseURI(
        "  otpauth://hotp/ACME%20Co:alice@example.com?secret=jbsw%20y3dp-ehpk3pxp&issuer=ACME%20Corp"
        "&algorithm=sha-512&digits=8&period=60&counter=42&image=https%3A%2F%2Fx\n");
    EXPECT_EQ(parsed, (OTPConfiguration{"JBSWY3DP-EHPK3PXP", "ACME Corp", "alice@example.com", OTPAlgorithm::sha512, 8,
                                        60, true, 42}));
}

TEST(OTPAuthURITest, AppliesDefaultsForAbsentParameters)
{
    const OTPConfiguration parsed = OTPEngine::parseURI("otpauth://totp/ACME:alice?secret=JBFHX9CSUMMI2IFV");
    EXPECT_EQ(parsed, (OTPConfiguration{"JBFHX9CSUMMI2IFV", "ACME", "alice", OTPAlgorithm::sha1, 6, 30, false, 0}));
}

TEST(OTPAuthURITest, UpperCaseSchemeTypeAndNamesParseAsLowerCase)
{
    // Only the scheme, type and parameter names change case here; the label is the same on both
    // sides, so the test says nothing about its case.
    EXPECT_EQ(OTPEngine::parseURI("OTPAUTH://TOTP/ACME:alice?SECRET=JBFHX9CSUMMI2IFV&DIGITS=8&Period=45"),
              OTPEngine::parseURI("otpauth://totp/ACME:alice?secret=JBFHX9CSUMMI2IFV&digits=8&period=45"));
}

TEST(OTPAuthURITest, NumericParametersFallBackWhenUnreadableAndFailWhenOutOfRange)
{
    struct Case {
        std::string query;
        std::int64_t digits;
        std::int64_t period;
        std::uint64_t counter;
        std::optional<OTPError> error;
    };
    // Text that can't be read as a number gives the default, while a readable number outside the
    // range throws. "+7" reads as 7, so a plus sign isn't decoded to a space: " 7", written %207,
    // falls back to 6. Overflow counts as unreadable: the counter 18446744073709551615 is the
    // largest 64-bit value and is kept, and one more gives 0. In the last row both values are bad
    // and digits is reported first.
    const std::vector<Case> cases{
        {"digits=abc", 6, 30, 0, std::nullopt},
        {"digits=", 6, 30, 0, std::nullopt},
        {"digits=+7", 7, 30, 0, std::nullopt},
        {"digits=%207", 6, 30, 0, std::nullopt},
        {"digits=7.0", 6, 30, 0, std::nullopt},
        {"digits=10", 0, 0, 0, OTPError::unsupportedDigits(10)},
        {"digits=-6", 0, 0, 0, OTPError::unsupportedDigits(-6)},
        {"digits=99999999999999999999", 6, 30, 0, std::nullopt},
        {"period=x", 6, 30, 0, std::nullopt},
        {"period=0", 0, 0, 0, OTPError::unsupportedPeriod(0)},
        {"period=301", 0, 0, 0, OTPError::unsupportedPeriod(301)},
        {"period=300", 6, 300, 0, std::nullopt},
        {"counter=-5", 6, 30, 0, std::nullopt},
        {"counter=+5", 6, 30, 5, std::nullopt},
        {"counter=18446744073709551615", 6, 30, 18446744073709551615ull, std::nullopt},
        {"counter=18446744073709551616", 6, 30, 0, std::nullopt},
        {"digits=9&period=0", 0, 0, 0, OTPError::unsupportedDigits(9)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        const std::string uri = "otpauth://totp/a?secret=" + std::string(secret) + "&" + c.query;
        // Rows that expect an error stop here, so the zeros in their number columns are
        // placeholders that are never compared.
        if (c.error) {
            EXPECT_EQ(errorOf([&] { (void)OTPEngine::parseURI(uri); }), c.error);
            continue;
        }
        const OTPConfiguration parsed = OTPEngine::parseURI(uri);
        EXPECT_EQ(parsed.digits, c.digits);
        EXPECT_EQ(parsed.period, c.period);
        EXPECT_EQ(parsed.counter, c.counter);
    }
}

TEST(OTPAuthURITest, HOTPStillReadsAndChecksThePeriod)
{
    // The period has no part in an HOTP code, yet a bad one still makes the URI fail.
    EXPECT_EQ(errorOf([] { (void)OTPEngine::parseURI("otpauth://hotp/a?secret=GEZA&period=0"); }),
              OTPError::unsupportedPeriod(0));
}

TEST(OTPAuthURITest, HOTPBuiltFromAURIWithAPeriodKeepsItsCodeParameters)
{
    // Found by fuzzing: the period of an HOTP URI is read but never written, the counter is.
    const OTPConfiguration parsed = OTPEngine::parseURI(
        "otpauth://hotp/Example :alice@example.com?secret=JSBYK5UYYQHM1QTF&issgits=8&period=60&counter=7\n");
    // The fields are compared one at a time because whole objects would differ: the period of 60
    // isn't written for HOTP and reads back as 30.
    const OTPConfiguration again = OTPEngine::parseURI(OTPEngine::buildURI(parsed));
    EXPECT_EQ(again.secretBase32, parsed.secretBase32);
    EXPECT_EQ(again.digits, parsed.digits);
    EXPECT_EQ(again.counter, 7U);
    EXPECT_TRUE(again.isHOTP);
    EXPECT_EQ(again.issuer, "Example");
    EXPECT_EQ(again.accountName, "alice@example.com");
}

TEST(OTPAuthURITest, TOTPBuiltFromAURIWithACounterKeepsItsCodeParameters)
{
    // Found by fuzzing: the counter of a TOTP URI is read but never written, the period is.
    const OTPConfiguration parsed = OTPEngine::parseURI("otpauth://totp/DCotp/:b?secret=VGY3&counter=007");
    // Comparing whole configurations would fail here as well, since the counter isn't written for
    // TOTP and comes back as 0.
    const OTPConfiguration again = OTPEngine::parseURI(OTPEngine::buildURI(parsed));
    EXPECT_EQ(again.secretBase32, parsed.secretBase32);
    EXPECT_EQ(again.period, parsed.period);
    EXPECT_FALSE(again.isHOTP);
    EXPECT_EQ(again.issuer, parsed.issuer);
    EXPECT_EQ(again.accountName, parsed.accountName);
}

TEST(OTPAuthURITest, ReportsTheFirstFailingStep)
{
    struct Case {
        std::string text;
        OTPError::Case error;
    };
    // The rows follow the order of the checks. A raw space makes "just text" no URI at all, while
    // "justtext" gets as far as the scheme check. Bad escapes, an unknown type and a missing "//"
    // count as an invalid URI. An absent, empty or valueless secret is reported as bad Base32, and
    // the row with secret=1 and digits=10 shows that the secret is checked before the digits.
    const std::vector<Case> cases{
        {"https://example.com/?secret=GEZA", OTPError::Case::unsupportedScheme},
        {"otpauth2://totp/a?secret=GEZA", OTPError::Case::unsupportedScheme},
        {"just text", OTPError::Case::invalidURI},
        {"justtext", OTPError::Case::unsupportedScheme},
        {"otpauth://totp/a\tb?secret=GEZA", OTPError::Case::invalidURI},
        {"otpauth://totp/a?secret=GE%ZA", OTPError::Case::invalidURI},
        {"otpauth://steam/a?secret=GEZA", OTPError::Case::invalidURI},
        {"otpauth:totp?secret=GEZA", OTPError::Case::invalidURI},
        {"otpauth://totp/a?issuer=x", OTPError::Case::invalidBase32},
        {"otpauth://totp/a?secret=", OTPError::Case::invalidBase32},
        {"otpauth://totp/a?secret", OTPError::Case::invalidBase32},
        {"otpauth://totp/a?secret=GEZ1", OTPError::Case::invalidBase32},
        {"otpauth://totp/a?secret=1&digits=10", OTPError::Case::invalidBase32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto error = errorOf([&] { (void)OTPEngine::parseURI(c.text); });
        // Has to be an ASSERT: the next line dereferences the optional.
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(error->errorCase(), c.error);
    }
}

TEST(OTPAuthURITest, LaterSecretWinsAndBareSecretIsIgnored)
{
    EXPECT_EQ(OTPEngine::parseURI("otpauth://totp/a?secret=GEZA&secret=MFRA").secretBase32, "MFRA");
    // A second "secret" without "=" doesn't replace the value already read; if it did, this URI
    // would fail like the one below, which has no value at all.
    EXPECT_EQ(errorOf([] { (void)OTPEngine::parseURI("otpauth://totp/a?secret=GEZA&secret"); }), std::nullopt);
    EXPECT_EQ(errorOf([] { (void)OTPEngine::parseURI("otpauth://totp/a?SECRET"); })->errorCase(),
              OTPError::Case::invalidBase32);
}

TEST(OTPAuthURITest, ReadsTheLabel)
{
    struct Case {
        std::string path;
        std::string query;
        std::string issuer;
        std::string account;
    };
    // The label is split at its first colon, and both halves are trimmed only when there is one:
    // "%20alice%20" keeps its spaces. A blank issuer parameter counts as absent, so the label's
    // issuer is used. The label is decoded twice: ACME%253Aalice becomes ACME%3Aalice and then
    // ACME:alice. A percent sign that starts no valid escape survives the second pass, which is
    // why 100%25 gives "100%". Slashes around the path are dropped.
    const std::vector<Case> cases{
        {"ACME%20Co:%20alice%20", "", "ACME Co", "alice"},
        {"ACME%20Co:alice", "&issuer=%20%20", "ACME Co", "alice"},
        {"ACME:alice", "&issuer=Other%20Inc", "Other Inc", "alice"},
        {"alice", "", "", "alice"},
        {"%20alice%20", "", "", " alice "},
        {"ACME%253Aalice", "", "ACME", "alice"},
        {"100%25", "", "", "100%"},
        {"/ACME:alice/", "", "ACME", "alice"},
        {"", "", "", ""},
        {"ACME:a:b", "", "ACME", "a:b"},
        {"AT%26T:bob", "", "AT&T", "bob"},
        // As authenticator apps and sites write them: raw spaces and raw UTF-8.
        {"ACME Co:alice smith", "", "ACME Co", "alice smith"},
        {"B\xC3\xBC" "cher:j\xC3\xBCrgen", "&issuer=B\xC3\xBC" "cher GmbH", "B\xC3\xBC" "cher GmbH", "j\xC3\xBCrgen"},
        {"\xE6\x9D\xB1\xE4\xBA\xAC:\xF0\x9F\x94\x91", "", "\xE6\x9D\xB1\xE4\xBA\xAC", "\xF0\x9F\x94\x91"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const OTPConfiguration parsed =
            OTPEngine::parseURI("otpauth://totp/" + c.path + "?secret=GEZA" + c.query);
        EXPECT_EQ(parsed.issuer, c.issuer);
        EXPECT_EQ(parsed.accountName, c.account);
    }
}

TEST(OTPAuthURITest, LabelsAndIssuersThatAreNotTextAreRefused)
{
    // A NUL or invalid UTF-8 is refused whether escaped or raw. %2500 is caught because the second
    // decoding turns %00 into a NUL. %E9 and the raw E9 byte are lone lead bytes, %C3 is a cut
    // sequence and %ED%A0%80 encodes a surrogate.
    const std::vector<std::string> uris{
        "otpauth://totp/a%00b?secret=GEZA",
        "otpauth://totp/ACME:%00?secret=GEZA",
        "otpauth://totp/a%2500?secret=GEZA",
        "otpauth://totp/caf%E9?secret=GEZA",
        "otpauth://totp/%C3?secret=GEZA",
        "otpauth://totp/%ED%A0%80?secret=GEZA",
        "otpauth://totp/caf\xE9?secret=GEZA",
        "otpauth://totp/a?secret=GEZA&issuer=x%00y",
        "otpauth://totp/a?secret=GEZA&issuer=%FF",
    };
    for (const std::string& uri : uris) {
        SCOPED_TRACE(uri);
        EXPECT_EQ(errorOf([&] { (void)OTPEngine::parseURI(uri); }), OTPError::invalidURI());
    }
}

TEST(OTPAuthURITest, ParseURIOrSecretReadsBareSecrets)
{
    // For a bare secret the dash goes as well as the spaces, unlike the secret parameter of a URI,
    // which keeps its dash. The extra parentheses stop the macro from splitting the braces at
    // their commas.
    EXPECT_EQ(OTPEngine::parseURIOrSecret("  jbsw y3dp-ehpk 3pxp \n"),
              (OTPConfiguration{"JBFHX9CSUMMI2IFV", "", "", OTPAlgorithm::sha1, 6, 30, false, 0}));
    EXPECT_EQ(OTPEngine::parseURIOrSecret("OtpAuth://totp/ACME:alice?secret=GEZA").issuer, "ACME");
    // Blank input is reported as an invalid URI, not as bad Base32.
    EXPECT_EQ(errorOf([] { (void)OTPEngine::parseURIOrSecret(" \n\t"); }), OTPError::invalidURI());
    EXPECT_EQ(errorOf([] { (void)OTPEngine::parseURIOrSecret("JBSW!Y3DP"); }), OTPError::invalidBase32());
    // Once the text is recognised as a URI, its own error is passed on, with no second attempt to
    // read it as a secret.
    EXPECT_EQ(errorOf([] { (void)OTPEngine::parseURIOrSecret("otpauth://totp/a?secret=GEZA&digits=5"); }),
              OTPError::unsupportedDigits(5));
}

TEST(OTPAuthURITest, BuildsOnlyTheParametersThatDifferFromTheDefaults)
{
    EXPECT_EQ(OTPEngine::buildURI(totp("ACME", "alice@example.com")),
              "otpauth://totp/ACME:alice@example.com?secret=JBFHX9CSUMMI2IFV&issuer=ACME");
    // With issuer and account both empty the label would be empty, so a fixed name takes its
    // place. A blank issuer is treated like an empty one in the next check and gives neither a
    // label prefix nor a parameter.
    EXPECT_EQ(OTPEngine::buildURI(totp("", "")), "otpauth://totp/VornKelo?secret=JBFHX9CSUMMI2IFV");
    EXPECT_EQ(OTPEngine::buildURI(totp("  ", " bob ")), "otpauth://totp/bob?secret=JBFHX9CSUMMI2IFV");

    // The counter is written even when it is 0, unlike the other values, which are left out at
    // their defaults. The secret is cleaned on the way out: "jbsw y3dp" becomes JBSWY3DP.
    OTPConfiguration hotp{"jbsw y3dp", "ACME", "", OTPAlgorithm::sha256, 8, 30, true, 0};
    EXPECT_EQ(OTPEngine::buildURI(hotp),
              "otpauth://hotp/ACME?secret=JBSWY3DP&issuer=ACME&algorithm=SHA256&digits=8&counter=0");

    OTPConfiguration slow = totp("ACME", "alice");
    slow.period = 60;
    slow.algorithm = OTPAlgorithm::sha512;
    EXPECT_EQ(OTPEngine::buildURI(slow),
              "otpauth://totp/ACME:alice?secret=JBFHX9CSUMMI2IFV&issuer=ACME&algorithm=SHA512&period=60");

    // Nothing is validated when building.
    OTPConfiguration odd = totp("", "x");
    odd.digits = 12;
    odd.period = -1;
    EXPECT_EQ(OTPEngine::buildURI(odd), "otpauth://totp/x?secret=JBFHX9CSUMMI2IFV&digits=12&period=-1");
}

TEST(OTPAuthURITest, BuildEscapesQueryDelimitersSoSpecialCharactersRoundTrip)
{
    const OTPConfiguration configuration = totp("AT&T=Co+#1 Ünal/%?", "a+b&c=d#e f@x.io");
    const std::string uri = OTPEngine::buildURI(configuration);
    // The colon between issuer and account and the "@" stay raw, while "&", "=", "+", "#", "/",
    // "%" and "?" are escaped, since they could otherwise end the label or split the query. Ü
    // appears as its two UTF-8 bytes, %C3%9C, so the source has to be compiled as UTF-8.
    EXPECT_EQ(uri,
              "otpauth://totp/AT%26T%3DCo%2B%231%20%C3%9Cnal%2F%25%3F:a%2Bb%26c%3Dd%23e%20f@x.io"
              "?secret=JBFHX9CSUMMI2IFV&issuer=AT%26T%3DCo%2B%231%20%C3%9Cnal%2F%25%3F");
    const OTPConfiguration parsed = OTPEngine::parseURI(uri);
    EXPECT_EQ(parsed.issuer, configuration.issuer);
    EXPECT_EQ(parsed.accountName, configuration.accountName);
}

TEST(OTPAuthURITest, ParsingABuiltURIGivesAnEqualConfiguration)
{
    // Whole objects can be equal only because the entries avoid what buildURI drops: the TOTP ones
    // have counter 0 and the HOTP one has the default period 30. The secrets are already upper
    // case without separators.
    const std::vector<OTPConfiguration> configurations{
        totp("ACME Co", "alice@example.com"),
        OTPConfiguration{"GEZDGNBVGY3TQOJQ", "Bank", "acct 42", OTPAlgorithm::sha256, 7, 45, false, 0},
        OTPConfiguration{"GEZDGNBVGY3TQOJQ", "Türk Telekom", "ayşe", OTPAlgorithm::sha512, 8, 30, true, 99},
        OTPConfiguration{"GEZDGNBVGY3TQOJQ", "R&D = fun + games", "#1?", OTPAlgorithm::sha1, 6, 300, false, 0},
    };
    for (const OTPConfiguration& configuration : configurations) {
        SCOPED_TRACE(configuration.issuer);
        EXPECT_EQ(OTPEngine::parseURI(OTPEngine::buildURI(configuration)), configuration);
    }
}

TEST(OTPAuthURITest, IssuerOnlyConfigurationReadsBackWithTheIssuerAsAccount)
{
    // With no account the label is just "ACME", and a label without a colon is read as the
    // account. The issuer survives through its own parameter. Such a configuration therefore
    // doesn't round-trip to an equal one.
    const OTPConfiguration parsed = OTPEngine::parseURI(OTPEngine::buildURI(totp("ACME", "")));
    EXPECT_EQ(parsed.issuer, "ACME");
    EXPECT_EQ(parsed.accountName, "ACME");
}
