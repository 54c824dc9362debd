/*
 * Checks the one-time code calculations, the Base32 coding beneath them and the types that carry
 * the results. Published vectors are read from data files by readVectors and run through
 * generateHOTP, generateTOTP and snapshot, so each way to a code has to give the same digits.
 * Snapshot tests then use generateHOTP as the reference, working out the time step themselves. The
 * rest fixes which of several bad arguments is reported first, the countdown values, the algorithm
 * names, the JSON form and the error texts.
 */
#include "kelo/core/crypto/OTPEngine.h"

#include <cmath>
#include <fstream>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "VornTestBytes.h"
#include "VornTestEnvironment.h"
#include "vornkit/json/VornJson.h"

using VornTestBytes::bytesOf;
using VornTestBytes::fromHex;

namespace {

// Takes seconds as a double so that tests can stand inside a second, as with 1000.5, or before the
// epoch, as with -500.
OTPEngine::Instant at(double seconds)
{
    return OTPEngine::Instant(std::chrono::duration<double>(seconds));
}

// Returns the kind of the OTPError thrown by the call. If nothing is thrown, the failure is
// recorded first and the value returned is just a filler, so the test fails whatever it compares
// with.
template <typename F>
OTPError::Case errorCaseOf(F&& call)
{
    try {
        call();
    } catch (const OTPError& error) {
        return error.errorCase();
    }
    ADD_FAILURE() << "no OTPError thrown";
    return OTPError::Case::invalidURI;
}

// One line of a vector file. The number is the counter in the HOTP file and the time in seconds in
// the TOTP file. The code is text because leading zeros count.
struct Vector {
    std::uint64_t counterOrTime;
    OTPAlgorithm algorithm;
    std::string code;
};

// Seeds are kept by algorithm because the TOTP vectors use a seed of a different length for each
// hash; a vector finds its seed through its own algorithm.
struct VectorFile {
    std::map<OTPAlgorithm, std::vector<std::uint8_t>> seeds;
    std::vector<Vector> vectors;
};

// Reads the published vectors; an unknown line fails, so a typo cannot silently drop a check.
VectorFile readVectors(const std::string& name)
{
    std::ifstream in(VornTestFiles::dataPath("otp/" + name));
    if (!in) {
        throw std::runtime_error("missing vector file " + name);
    }
    VectorFile file;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line.front() == '#') {
            continue;
        }
        std::istringstream fields(line);
        std::string kind;
        std::string algorithmText;
        fields >> kind;
        if (kind == "seed") {
            std::string hex;
            fields >> algorithmText >> hex;
            // fromRaw accepts only the exact names, and value() throws on an empty result, so a
            // misspelled algorithm stops the test here instead of being read as SHA-1.
            file.seeds[OTPAlgorithms::fromRaw(algorithmText).value()] = fromHex(hex);
        } else if (kind == "vector") {
            Vector vector;
            fields >> vector.counterOrTime >> algorithmText >> vector.code;
            vector.algorithm = OTPAlgorithms::fromRaw(algorithmText).value();
            file.vectors.push_back(vector);
        } else {
            throw std::runtime_error("unknown line in " + name + ": " + line);
        }
        // Catches a line whose last field is missing, such as a vector without its code. Reading
        // up to the end of the line sets only the eof flag, so complete lines pass.
        if (fields.fail()) {
            throw std::runtime_error("malformed line in " + name + ": " + line);
        }
    }
    return file;
}

} // namespace

TEST(OTPEngineTest, ReproducesRFC4226HOTPVectors)
{
    const VectorFile file = readVectors("rfc4226-hotp.txt");
    // Without the count, a shortened or empty data file would let the loop pass with little or
    // nothing checked.
    ASSERT_EQ(file.vectors.size(), 10u);
    for (const Vector& vector : file.vectors) {
        SCOPED_TRACE(vector.counterOrTime);
        const auto& seed = file.seeds.at(vector.algorithm);
        EXPECT_EQ(OTPEngine::generateHOTP(seed, vector.counterOrTime, 6, vector.algorithm), vector.code);

        const OTPConfiguration configuration{OTPEngine::encodeBase32(seed), "", "", vector.algorithm, 6, 30, true,
                                             vector.counterOrTime};
        // The time given is irrelevant, as an HOTP snapshot takes its moving factor from the
        // configuration's counter. This path also sends the seed through encoding and decoding.
        EXPECT_EQ(OTPEngine::snapshot(configuration, at(0)).code, vector.code);
    }
}

TEST(OTPEngineTest, ReproducesRFC6238TOTPVectorsForEveryHash)
{
    const VectorFile file = readVectors("rfc6238-totp.txt");
    // Six times for each of three hashes. The seed sizes below, 20, 32 and 64 bytes, match the
    // output lengths of SHA-1, SHA-256 and SHA-512; using the 20-byte seed for all three would
    // give other codes.
    ASSERT_EQ(file.vectors.size(), 18u);
    ASSERT_EQ(file.seeds.at(OTPAlgorithm::sha1).size(), 20u);
    ASSERT_EQ(file.seeds.at(OTPAlgorithm::sha256).size(), 32u);
    ASSERT_EQ(file.seeds.at(OTPAlgorithm::sha512).size(), 64u);
    for (const Vector& vector : file.vectors) {
        SCOPED_TRACE(std::to_string(vector.counterOrTime) + " " + std::string(rawValue(vector.algorithm)));
        const auto& seed = file.seeds.at(vector.algorithm);
        const auto time = at(static_cast<double>(vector.counterOrTime));
        const std::string base32 = OTPEngine::encodeBase32(seed);

        EXPECT_EQ(OTPEngine::generateTOTP(seed, time, 30, 8, vector.algorithm), vector.code);
        // Same call with Base32 text in place of raw bytes, which picks the overload that decodes
        // the secret first.
        EXPECT_EQ(OTPEngine::generateTOTP(base32, time, 30, 8, vector.algorithm), vector.code);
        // Six digits are the same truncated value modulo 10^6: the last six digits of the eight.
        EXPECT_EQ(OTPEngine::generateTOTP(seed, time, 30, 6, vector.algorithm), vector.code.substr(2));

        const OTPConfiguration configuration{base32, "", "", vector.algorithm, 8, 30, false, 0};
        EXPECT_EQ(OTPEngine::snapshot(configuration, time).code, vector.code);
    }
}

TEST(OTPEngineTest, Base32MatchesRFC4648Vectors)
{
    const std::vector<std::pair<std::string, std::string>> vectors{
        {"f", "MY======"},     {"fo", "MZXQ===="},     {"foo", "MZXW6==="},        {"foob", "MZXW6YQ="},
        {"fooba", "MZXW6YTB"}, {"foobar", "MZXW6YTBOI======"}, {"hello", "NBSWY3DP"}};
    for (const auto& [plain, encoded] : vectors) {
        SCOPED_TRACE(plain);
        // When there is no padding, find returns npos and substr keeps the whole string, as for
        // "MZXW6YTB".
        std::string unpadded = encoded.substr(0, encoded.find('='));
        EXPECT_EQ(OTPEngine::encodeBase32(bytesOf(plain)), unpadded);
        EXPECT_EQ(OTPEngine::decodeBase32(encoded).view(), plain);
        EXPECT_EQ(OTPEngine::decodeBase32(unpadded).view(), plain);
    }
    EXPECT_EQ(OTPEngine::encodeBase32({}), "");
    // FF is split into 11111 and 111, the latter filled with two zero bits to 11100. The values 31
    // and 28 are '7' and '4' in the Base32 alphabet.
    EXPECT_EQ(OTPEngine::encodeBase32(std::vector<std::uint8_t>{0xFF}), "74");
}

TEST(OTPEngineTest, Base32DecodingIgnoresCaseSpacesDashesLineBreaksAndPadding)
{
    EXPECT_EQ(OTPEngine::decodeBase32("nbsw y3dp").view(), "hello");
    EXPECT_EQ(OTPEngine::decodeBase32("NB-SW\nY3\r\nDP==").view(), "hello");
    // Padding is skipped wherever it stands, not just at the end.
    EXPECT_EQ(OTPEngine::decodeBase32("=N=B=SWY3DP").view(), "hello");
    // Two characters hold ten bits, which makes one byte with two bits over. The size is asserted
    // before the byte is read.
    const auto zero = OTPEngine::decodeBase32("AA");
    ASSERT_EQ(zero.size(), 1u);
    EXPECT_EQ(zero.bytes()[0], 0);
    // "A7": the two leftover bits are 11 and are dropped unchecked.
    const auto leftover = OTPEngine::decodeBase32("A7");
    ASSERT_EQ(leftover.size(), 1u);
    EXPECT_EQ(leftover.bytes()[0], 0x07);
}

TEST(OTPEngineTest, Base32DecodingRejectsForeignCharactersAndTooShortText)
{
    // A tab is rejected although spaces and line breaks are skipped. 0, 1, 8 and 9 aren't in the
    // alphabet and aren't mapped to similar letters. A single "A" has five bits, too few for a
    // byte, and text of separators alone counts as empty. C4 B1 is the dotless i, whose Unicode
    // upper case is the plain letter I, so upper-casing has to be limited to ASCII.
    for (const std::string text : {"NBSW\tY3DP", "NBSW0Y3D", "NBSW1Y3D", "NBSW8Y3D", "NBSW9Y3D", "", " -=\n", "A",
                                   "NBSW\xC3\xA9", "NBSWY3D\xC4\xB1"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(errorCaseOf([&] { (void)OTPEngine::decodeBase32(text); }), OTPError::Case::invalidBase32);
    }
}

TEST(OTPEngineTest, HOTPChecksDigitsBeforeTheSecret)
{
    const auto seed = bytesOf("12345678901234567890");
    // The seed in these calls is empty, which is an error too, so getting unsupportedDigits shows
    // that digits is checked first. 5 and 9 lie just outside the accepted 6 to 8.
    for (const std::int64_t digits : {5, 9, 0, -6}) {
        SCOPED_TRACE(digits);
        try {
            (void)OTPEngine::generateHOTP({}, 0, digits, OTPAlgorithm::sha1);
            // Reached only if nothing was thrown. FAIL returns from the test and throws nothing,
            // so the handler below can't swallow it.
            FAIL();
        } catch (const OTPError& error) {
            EXPECT_EQ(error, OTPError::unsupportedDigits(digits));
        }
    }
    EXPECT_EQ(errorCaseOf([] { (void)OTPEngine::generateHOTP({}, 0, 6, OTPAlgorithm::sha1); }),
              OTPError::Case::invalidBase32);
    EXPECT_EQ(OTPEngine::generateHOTP(seed, 1, 7, OTPAlgorithm::sha1).size(), 7u);
}

TEST(OTPEngineTest, EightDigitCodesKeepLeadingZeros)
{
    // RFC 6238's SHA-1 value at 1111111109 is 07081804.
    const auto seed = bytesOf("12345678901234567890");
    // Converting the number without padding would give 7081804, a seven-digit code.
    EXPECT_EQ(OTPEngine::generateTOTP(seed, at(1111111109), 30, 8, OTPAlgorithm::sha1), "07081804");
}

TEST(OTPEngineTest, TOTPRejectsPeriodsOutsideOneToThreeHundred)
{
    const auto seed = bytesOf("12345678901234567890");
    // 0 and 301 are the values just outside the range; the checks after the loop show that 300 and
    // 1 themselves are accepted.
    for (const std::int64_t period : {0, -30, 301}) {
        SCOPED_TRACE(period);
        try {
            (void)OTPEngine::generateTOTP(seed, at(59), period, 6, OTPAlgorithm::sha1);
            FAIL();
        } catch (const OTPError& error) {
            EXPECT_EQ(error, OTPError::unsupportedPeriod(period));
        }
    }
    EXPECT_NO_THROW((void)OTPEngine::generateTOTP(seed, at(59), 300, 6, OTPAlgorithm::sha1));
    EXPECT_NO_THROW((void)OTPEngine::generateTOTP(seed, at(59), 1, 6, OTPAlgorithm::sha1));
}

TEST(OTPEngineTest, TOTPFromBase32ChecksSecretThenPeriodThenDigits)
{
    // Each call corrects the one argument the previous call was rejected for, which brings the
    // next check in the order to light.
    EXPECT_EQ(errorCaseOf([] { (void)OTPEngine::generateTOTP("0", at(0), 0, 5, OTPAlgorithm::sha1); }),
              OTPError::Case::invalidBase32);
    EXPECT_EQ(errorCaseOf([] { (void)OTPEngine::generateTOTP("GEZA", at(0), 0, 5, OTPAlgorithm::sha1); }),
              OTPError::Case::unsupportedPeriod);
    EXPECT_EQ(errorCaseOf([] { (void)OTPEngine::generateTOTP("GEZA", at(0), 30, 5, OTPAlgorithm::sha1); }),
              OTPError::Case::unsupportedDigits);
}

TEST(OTPEngineTest, SnapshotCountsDownWithinTheStep)
{
    const OTPConfiguration configuration{"GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ", "", "", OTPAlgorithm::sha1, 6, 30, false,
                                         0};
    struct Case {
        double time;
        std::int64_t remaining;
        double progress;
    };
    // 990 is 33 times 30, so a full step remains. At 1000.5 there are 19.5 seconds left, shown as
    // 20, and 19.5 / 30 is 0.65. At 1019.9 a tenth of a second still counts as 1, so the countdown
    // doesn't reach 0 within a step. A time before the epoch is treated as 0.
    for (const Case& c : {Case{990.0, 30, 1.0}, Case{1000.5, 20, 0.65}, Case{1019.9, 1, 0.1 / 30},
                          Case{-500.0, 30, 1.0}}) {
        SCOPED_TRACE(c.time);
        const OTPCodeSnapshot snapshot = OTPEngine::snapshot(configuration, at(c.time));
        EXPECT_EQ(snapshot.remainingSeconds, c.remaining);
        EXPECT_NEAR(snapshot.progress, c.progress, 1e-9);
        EXPECT_EQ(snapshot.period, 30);
        // The time is raised to 0 before the cast because converting a negative double to an
        // unsigned type is undefined. For 1000.5 the step is 1000 / 30 = 33, so the next code
        // belongs to step 34.
        const auto step = static_cast<std::uint64_t>(std::max(c.time, 0.0)) / 30;
        const auto seed = OTPEngine::decodeBase32(configuration.secretBase32);
        EXPECT_EQ(snapshot.code, OTPEngine::generateHOTP(seed.bytes(), step, 6, OTPAlgorithm::sha1));
        EXPECT_EQ(snapshot.nextCode, OTPEngine::generateHOTP(seed.bytes(), step + 1, 6, OTPAlgorithm::sha1));
    }
}

TEST(OTPEngineTest, SnapshotWithPeriodOneAlwaysHasOneSecondLeft)
{
    const OTPConfiguration configuration{"GEZDGNBV", "", "", OTPAlgorithm::sha1, 6, 1, false, 0};
    // 0.75 seconds are left of the step, which rounds up to the whole period of 1.
    const OTPCodeSnapshot snapshot = OTPEngine::snapshot(configuration, at(100.25));
    EXPECT_EQ(snapshot.remainingSeconds, 1);
    EXPECT_NEAR(snapshot.progress, 0.75, 1e-9);
}

TEST(OTPEngineTest, SnapshotChecksSecretThenPeriodThenDigitsWithoutUpperPeriodBound)
{
    // The returned lambda runs after snap has returned, so it has to capture its arguments by
    // value; references would dangle.
    const auto snap = [](std::string secret, std::int64_t period, std::int64_t digits) {
        return [=] {
            (void)OTPEngine::snapshot(OTPConfiguration{secret, "", "", OTPAlgorithm::sha1, digits, period, false, 0},
                                      at(59));
        };
    };
    EXPECT_EQ(errorCaseOf(snap("1", 0, 5)), OTPError::Case::invalidBase32);
    EXPECT_EQ(errorCaseOf(snap("GEZA", 0, 5)), OTPError::Case::unsupportedPeriod);
    EXPECT_EQ(errorCaseOf(snap("GEZA", 30, 9)), OTPError::Case::unsupportedDigits);
    // snapshot accepts a period of 301, which generateTOTP and parseURI refuse. At time 59 the
    // first step is still running, so 301 - 59 = 242 seconds are left.
    const OTPCodeSnapshot slow =
        OTPEngine::snapshot(OTPConfiguration{"GEZA", "", "", OTPAlgorithm::sha1, 6, 301, false, 0}, at(59));
    EXPECT_EQ(slow.remainingSeconds, 301 - 59);
}

TEST(OTPEngineTest, HOTPSnapshotHasNoCountdownAndWrapsTheNextCounter)
{
    const std::string secret = "GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ";
    const auto seed = OTPEngine::decodeBase32(secret);
    // A period of 0 would be an error for TOTP but is accepted here, and the large time below has
    // no effect: an HOTP snapshot reports 0 seconds left, a progress of exactly 1.0 and the period
    // as given.
    const OTPConfiguration configuration{secret, "", "", OTPAlgorithm::sha256, 6, 0, true, 41};
    const OTPCodeSnapshot snapshot = OTPEngine::snapshot(configuration, at(1e9));
    EXPECT_EQ(snapshot.remainingSeconds, 0);
    EXPECT_EQ(snapshot.progress, 1.0);
    EXPECT_EQ(snapshot.period, 0);
    EXPECT_EQ(snapshot.code, OTPEngine::generateHOTP(seed.bytes(), 41, 6, OTPAlgorithm::sha256));
    EXPECT_EQ(snapshot.nextCode, OTPEngine::generateHOTP(seed.bytes(), 42, 6, OTPAlgorithm::sha256));

    OTPConfiguration last = configuration;
    // The counter after the largest 64-bit value is 0, by unsigned wraparound, so the next code is
    // the one for counter 0.
    last.counter = std::numeric_limits<std::uint64_t>::max();
    EXPECT_EQ(OTPEngine::snapshot(last, at(0)).nextCode,
              OTPEngine::generateHOTP(seed.bytes(), 0, 6, OTPAlgorithm::sha256));
}

TEST(OTPEngineTest, SnapshotFromURIOrSecretGivesNothingOnFailure)
{
    // Given text in place of a configuration, snapshot returns an optional and reports failures as
    // an empty one. That holds for a bare secret that isn't Base32 and for a URI with an
    // unsupported digit count.
    EXPECT_TRUE(OTPEngine::snapshot(std::string_view("GEZDGNBV"), at(59)).has_value());
    EXPECT_FALSE(OTPEngine::snapshot(std::string_view("not base32!"), at(59)).has_value());
    EXPECT_FALSE(OTPEngine::snapshot(std::string_view("otpauth://totp/x?secret=GEZA&digits=9"), at(59)).has_value());
}

TEST(OTPCodeSnapshotTest, FormattedCodeSplitsInHalves)
{
    // The first half is the shorter one for odd lengths: seven digits split as 3 + 4. Five digits
    // and the empty code come back without a space.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"12345", "12345"}, {"123456", "123 456"}, {"1234567", "123 4567"}, {"12345678", "1234 5678"}, {"", ""}};
    for (const auto& [code, formatted] : cases) {
        SCOPED_TRACE(code);
        EXPECT_EQ((OTPCodeSnapshot{code, "", 0, 30, 1.0}.formattedCode()), formatted);
    }
}

TEST(OTPAlgorithmTest, LenientReaderAndStrictRawValues)
{
    // The lenient reader ignores case, dashes and surrounding whitespace, and gives SHA-1 for an
    // unknown or absent name, as for "MD5". fromRaw takes only the exact upper-case form and
    // returns nothing otherwise.
    EXPECT_EQ(otpAlgorithmFrom(std::string_view(" sha-256 \n")), OTPAlgorithm::sha256);
    EXPECT_EQ(otpAlgorithmFrom(std::string_view("Sha512")), OTPAlgorithm::sha512);
    EXPECT_EQ(otpAlgorithmFrom(std::string_view("SHA-512")), OTPAlgorithm::sha512);
    EXPECT_EQ(otpAlgorithmFrom(std::string_view("SHA-1")), OTPAlgorithm::sha1);
    EXPECT_EQ(otpAlgorithmFrom(std::string_view("MD5")), OTPAlgorithm::sha1);
    EXPECT_EQ(otpAlgorithmFrom(std::nullopt), OTPAlgorithm::sha1);
    EXPECT_EQ(OTPAlgorithms::fromRaw("SHA256"), OTPAlgorithm::sha256);
    EXPECT_FALSE(OTPAlgorithms::fromRaw("sha256").has_value());
}

TEST(OTPConfigurationTest, JSONRoundTripsAndRequiresEveryKey)
{
    // The counter is the largest 64-bit value, which neither a signed integer nor a double could
    // hold exactly, so the JSON form has to keep it as an unsigned number.
    const OTPConfiguration configuration{"GEZA", "ACME", "alice", OTPAlgorithm::sha512, 8, 60, true,
                                         std::numeric_limits<std::uint64_t>::max()};
    const nlohmann::json json = configuration;
    EXPECT_EQ(json.at("algorithm"), "SHA512");
    EXPECT_EQ(json.at("counter").get<std::uint64_t>(), std::numeric_limits<std::uint64_t>::max());
    EXPECT_EQ(json.get<OTPConfiguration>(), configuration);

    // Each key is removed from a fresh copy, so exactly one is missing per round. The JSON reader
    // fills in no defaults, unlike parseURI.
    for (const std::string key : {"secretBase32", "issuer", "accountName", "algorithm", "digits", "period", "isHOTP",
                                  "counter"}) {
        SCOPED_TRACE(key);
        nlohmann::json missing = json;
        missing.erase(key);
        EXPECT_THROW((void)missing.get<OTPConfiguration>(), VornJson::Error);
    }
    nlohmann::json wrong = json;
    // Stored names are read strictly: "sha1" is refused although the lenient reader would accept
    // it.
    wrong["algorithm"] = "sha1";
    EXPECT_THROW((void)wrong.get<OTPConfiguration>(), VornJson::Error);
    wrong = json;
    // A negative counter has to be refused, not converted to a huge unsigned number. In the same
    // way 6.5 digits below isn't cut to 6.
    wrong["counter"] = -1;
    EXPECT_THROW((void)wrong.get<OTPConfiguration>(), VornJson::Error);
    wrong = json;
    wrong["digits"] = 6.5;
    EXPECT_THROW((void)wrong.get<OTPConfiguration>(), VornJson::Error);
}

TEST(OTPErrorTest, LogTextsAreTheEnglishDescriptions)
{
    EXPECT_STREQ(OTPError::unsupportedDigits(-5).what(), "Unsupported OTP digit count: -5.");
    EXPECT_STREQ(OTPError::unsupportedPeriod(301).what(), "Unsupported TOTP period: 301s.");
    EXPECT_STREQ(OTPError::invalidBase32().what(), "Invalid Base32 OTP secret.");
    EXPECT_STREQ(OTPError::invalidURI().what(), "Invalid otpauth:// URI.");
    EXPECT_STREQ(OTPError::unsupportedScheme().what(), "Expected otpauth:// URI scheme.");
    // Equality covers the number an error carries as well as its kind; the checks above that
    // compare whole errors rely on this.
    EXPECT_NE(OTPError::unsupportedDigits(5), OTPError::unsupportedDigits(9));
}
