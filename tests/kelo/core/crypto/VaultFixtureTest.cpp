// Walks tests/data/vault: files written by an independent implementation of the envelope and document format.
// Every file there must be read exactly as its .expect says.
#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SystemSources.h"
#include "VornTestEnvironment.h"
#include "kelo/core/crypto/VaultCryptoEngine.h"
#include "kelo/core/crypto/VaultCryptoError.h"
#include "vornkit/files/VornSecureFileReader.h"
#include "vornkit/json/VornJson.h"

namespace {

// What one .expect file states about its vault. An absent `rounds` or `document` differs from an
// empty one: a vault that opens must have `rounds`, while `document` only adds a comparison.
struct Expectation {
    std::string name;
    std::string expect;
    std::string password;
    std::optional<std::uint32_t> rounds;
    std::optional<std::string> document;
};

// Reads "key: value" lines in any order; a repeated key keeps its last value. A malformed line or
// unknown key is recorded as a failure and reading goes on, so one run reports all the faults of a
// file.
Expectation readExpectation(const std::filesystem::path& path)
{
    Expectation expectation;
    expectation.name = path.stem().string();
    std::istringstream in(VornTestFiles::readText(path));
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty()) {
            continue;
        }
        // Splits at the first colon followed by a space, so a value may contain the same pair:
        // "password: a: b" gives the password "a: b". An empty value still needs the space after
        // its colon.
        const auto colon = line.find(": ");
        if (colon == std::string::npos) {
            ADD_FAILURE() << path << ": line without \": \": " << line;
            continue;
        }
        const std::string key = line.substr(0, colon);
        const std::string value = line.substr(colon + 2);
        if (key == "expect") {
            expectation.expect = value;
        } else if (key == "password") {
            expectation.password = value;
        } else if (key == "rounds") {
            // With no number at the start of the value, `stoul` throws and the test fails instead
            // of running with `rounds` unset.
            expectation.rounds = static_cast<std::uint32_t>(std::stoul(value));
        } else if (key == "document") {
            expectation.document = value;
        } else if (key == "comment") {
        } else {
            // A misspelled key must fail, or the check it was meant to set would silently drop
            // out. The empty branch above lets "comment" lines through.
            ADD_FAILURE() << path << ": unknown key " << key;
        }
    }
    EXPECT_FALSE(expectation.expect.empty()) << path << ": no expect line";
    return expectation;
}

// Returns the canonical decomposition (NFD) of UTF-8 text: "é" as U+00E9, two bytes, becomes "e"
// plus U+0301, three bytes, which looks the same but is a different byte string. Plain ASCII comes
// back unchanged.
std::string decomposed(const std::string& text)
{
    UErrorCode status = U_ZERO_ERROR;
    // ICU owns this shared instance; it must not be deleted.
    const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
    std::string out;
    nfd->normalize(icu::UnicodeString::fromUTF8(text), status).toUTF8String(out);
    EXPECT_TRUE(U_SUCCESS(status));
    return out;
}

// Checks a vault that should open: its rounds, its content, a reseal with the returned key, and
// the refusal of a differently composed password. A failed ASSERT leaves only this helper, and the
// calling test goes on to the next vault.
void checkOpens(const Expectation& expectation, const std::vector<std::uint8_t>& data, const std::filesystem::path& folder)
{
    VaultCryptoEngine::DocumentOpenResult opened = VaultCryptoEngine::decryptWithSessionKey(data, expectation.password, systemClock(), systemRandom());
    // Stops here when `rounds` is absent, because the lines below dereference it.
    ASSERT_TRUE(expectation.rounds.has_value()) << "a file that opens names its rounds";
    EXPECT_EQ(VaultCryptoEngine::inspectHeader(data).kdfRounds, *expectation.rounds);
    EXPECT_EQ(opened.sessionKey->kdfRounds(), *expectation.rounds);

    if (expectation.document.has_value()) {
        const VornJson::Json expected = VornJson::parse(VornTestFiles::readText(folder / *expectation.document));
        // Parsed values, not text: the file may spell a UUID in lower case where the encoder writes upper case.
        EXPECT_EQ(opened.document, VaultDocument::fromJson(expected, systemClock(), systemRandom()));
    }

    // Open, seal with the same key, open again: nothing changes, and the header keeps its salt and rounds.
    const std::vector<std::uint8_t> resealed = VaultCryptoEngine::encrypt(opened.document, *opened.sessionKey, systemRandom());
    // Only the first 41 bytes are compared: the reseal draws from the system random source, so
    // later bytes are not expected to match.
    EXPECT_TRUE(std::equal(data.begin(), data.begin() + 41, resealed.begin()));
    // Opening by password instead of by the kept key shows that the resealed header still leads
    // from the password to the right key.
    const VaultDocument reopened = VaultCryptoEngine::decrypt(resealed, expectation.password, systemClock(),
                                                              systemRandom());
    EXPECT_EQ(reopened, opened.document);

    // Runs only for passwords that decomposition changes. The vault must refuse the other form, so
    // passwords count as the bytes given, with no normalization that would make the two equal.
    const std::string otherForm = decomposed(expectation.password);
    if (otherForm != expectation.password) {
        try {
            static_cast<void>(VaultCryptoEngine::decrypt(data, otherForm, systemClock(), systemRandom()));
            ADD_FAILURE() << "the decomposed password opened the vault";
        } catch (const VaultCryptoError& error) {
            EXPECT_EQ(error, VaultCryptoError::authenticationFailed());
        }
    }
}

// Checks a vault that must be refused with the named case. Any exception other than
// `VaultCryptoError` passes through and fails the test.
void checkFails(const Expectation& expectation, const std::vector<std::uint8_t>& data)
{
    std::istringstream words(expectation.expect);
    std::string keyword;
    std::string caseName;
    std::string payload;
    // "error someCase 7" gives the keyword "error", the case "someCase" and the payload "7". With
    // only two words the payload stays empty and the error's value is not compared.
    words >> keyword >> caseName >> payload;
    ASSERT_EQ(keyword, "error") << "expect is \"opens\" or \"error <case> [payload]\"";
    // Looked up before opening, so a misspelled case is reported as a fault in the .expect file
    // and not as a wrong error from the engine.
    const std::optional<VaultCryptoError::Case> expectedCase = vaultCryptoErrorCaseFromRaw(caseName);
    ASSERT_TRUE(expectedCase.has_value()) << "unknown case " << caseName;
    try {
        static_cast<void>(VaultCryptoEngine::decryptWithSessionKey(data, expectation.password, systemClock(),
                                                                   systemRandom()));
        ADD_FAILURE() << "opened, expected " << expectation.expect;
    } catch (const VaultCryptoError& error) {
        EXPECT_EQ(rawValue(error.errorCase()), caseName);
        if (!payload.empty()) {
            EXPECT_EQ(error.value(), std::stoll(payload));
        }
    }
}

} // namespace

// Pairs files both ways: an .expect without a vault fails in the first loop, a vault without an
// .expect in the second. Otherwise a renamed file could quietly drop out of the run.
TEST(VaultFixtureTest, EveryIndependentlyWrittenVaultOpensAsExpected)
{
    const std::filesystem::path folder = VornTestFiles::dataPath("vault");
    std::vector<std::filesystem::path> vaults;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() == ".vornvault") {
            vaults.push_back(entry.path());
        }
        if (entry.path().extension() == ".expect") {
            std::filesystem::path vault = entry.path();
            // `replace_extension` changes the copy in `vault`; the entry's own path stays intact
            // for the message.
            EXPECT_TRUE(std::filesystem::exists(vault.replace_extension(".vornvault"))) << entry.path() << " has no vault";
        }
    }
    // Directory iteration has no specified order; sorting makes runs report in the same order.
    std::sort(vaults.begin(), vaults.end());
    // With no files the loop below would run zero times and check nothing.
    ASSERT_FALSE(vaults.empty()) << "no vault files in " << folder;

    std::size_t opened = 0;
    for (const std::filesystem::path& vault : vaults) {
        SCOPED_TRACE(vault.filename().string());
        std::filesystem::path expectPath = vault;
        expectPath.replace_extension(".expect");
        ASSERT_TRUE(std::filesystem::exists(expectPath)) << "no .expect beside " << vault;
        const Expectation expectation = readExpectation(expectPath);
        const std::vector<std::uint8_t> data = VornTestFiles::readBytes(vault);
        // Anything but the exact word "opens" goes to `checkFails`, which insists on "error", so a
        // misspelled outcome fails there.
        if (expectation.expect == "opens") {
            checkOpens(expectation, data, folder);
            ++opened;
        } else {
            checkFails(expectation, data);
        }
    }
    // A folder holding only vaults that must be refused would leave the opening path untested.
    EXPECT_GT(opened, 0u);
}

namespace {

// A date a record lacks is the time it was read, so two reads a second apart differ there and nowhere else: such
// dates of `b`, when both fall within [from, to], take `a`'s before the two are compared.
VaultDocument withReadTimesOf(const VaultDocument& a, VaultDocument b, VaultItem::Date from, VaultItem::Date to)
{
    // Both dates must lie in the window, ends included. With a window of 100 to 102, dates 101 and
    // 102 are aligned to 101; dates 50 and 101 are left alone, so the comparison still reports
    // them.
    const auto align = [&](const VaultItem::Date& mine, VaultItem::Date& theirs) {
        if (mine != theirs && mine >= from && mine <= to && theirs >= from && theirs <= to) {
            theirs = mine;
        }
    };
    align(a.createdAt, b.createdAt);
    align(a.updatedAt, b.updatedAt);
    // Stops at the shorter list to stay in bounds. A difference in item count is left for the
    // caller's comparison to find.
    for (std::size_t i = 0; i < std::min(a.items.size(), b.items.size()); ++i) {
        align(a.items[i].createdAt, b.items[i].createdAt);
        align(a.items[i].updatedAt, b.items[i].updatedAt);
        align(a.items[i].passwordChangedAt, b.items[i].passwordChangedAt);
    }
    return b;
}

} // namespace

TEST(VaultFixtureTest, OpeningAFileWhereItWasReadGivesTheSameOutcome)
{
    // The file is read into one padded buffer, opened and decoded there; each outcome equals the copying path's.
    const std::filesystem::path folder = VornTestFiles::dataPath("vault");
    std::size_t checked = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() != ".vornvault") {
            continue;
        }
        SCOPED_TRACE(entry.path().filename().string());
        std::filesystem::path expectPath = entry.path();
        const Expectation expectation = readExpectation(expectPath.replace_extension(".expect"));
        const std::vector<std::uint8_t> data = VornTestFiles::readBytes(entry.path());
        // Not const, because the in-place open works on this buffer and must leave it empty. The
        // copying path therefore reads from `data`.
        VornPaddedSecureBytes read =
            VornSecureFileReader::read(entry.path(), std::uint64_t{1} << 30, VaultCryptoEngine::readPadding);
        // The copying path sets one of these two, and the in-place path must then end the same
        // way.
        std::optional<VaultDocument> copied;
        std::optional<VaultCryptoError> copiedError;
        // Rounded down here and up at `readTo`, so a date cut to whole seconds still falls inside.
        // Reading at 10.7 s may store 10, which a window starting at 10.7 would miss.
        const auto readFrom = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
        try {
            copied = VaultCryptoEngine::decryptWithSessionKey(data, expectation.password, systemClock(),
                                                              systemRandom()).document;
        } catch (const VaultCryptoError& error) {
            copiedError = error;
        }
        try {
            VaultCryptoEngine::DocumentOpenResult opened =
                VaultCryptoEngine::decryptInPlaceWithSessionKey(read, expectation.password, systemClock(),
                                                                systemRandom());
            ASSERT_TRUE(copied.has_value()) << "opened in place only";
            const auto readTo = std::chrono::ceil<std::chrono::seconds>(std::chrono::system_clock::now());
            // The copying path ran first, so the window opened before it covers the read times of
            // both.
            EXPECT_EQ(opened.document, withReadTimesOf(opened.document, *copied, readFrom, readTo));
        } catch (const VaultCryptoError& error) {
            ASSERT_TRUE(copiedError.has_value()) << "failed in place only: " << error.what();
            EXPECT_EQ(error, *copiedError);
            // Compared separately because equality of two errors does not cover the detail: the
            // next test finds an error with a detail equal to a plain `corruptedPayload()`.
            EXPECT_EQ(error.detail(), copiedError->detail());
        }
        // Plaintext never outlives the call in the file buffer.
        EXPECT_EQ(read.size(), 0u);
        ++checked;
    }
    // Guards against a nearly empty folder: at least 21 vaults must have been compared.
    EXPECT_GT(checked, 20u);
}

// These vaults authenticate with the password, so the failure comes from the document inside and
// must be `corruptedPayload`, with the place and reason in the detail.
TEST(VaultFixtureTest, AnAuthenticDocumentThatDoesNotDecodeSaysWhereAndWhy)
{
    // The expected text is split in two because the part between "items[" and "]" is left
    // unchecked. An empty `field` is found in any string, so that row rests on `detail` alone.
    const struct {
        const char* file;
        const char* detail;
        const char* field;
    } cases[] = {
        {"missing-folders", "keyNotFound at folders", ""},
        {"port-as-text", "typeMismatch at items[", "].dbPort: expected integer, found string"},
        {"unknown-kind", "dataCorrupted at items[", "].kind: not an item kind"},
        {"not-json", "notJSON", "not valid JSON"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::vector<std::uint8_t> data =
            VornTestFiles::readBytes(VornTestFiles::dataPath("vault") / (std::string(c.file) + ".vornvault"));
        try {
            (void)VaultCryptoEngine::decrypt(data, "correct horse battery staple", systemClock(), systemRandom());
            ADD_FAILURE() << "opened";
        } catch (const VaultCryptoError& error) {
            EXPECT_EQ(error, VaultCryptoError::corruptedPayload());
            EXPECT_NE(error.detail().find(c.detail), std::string::npos) << error.detail();
            EXPECT_NE(error.detail().find(c.field), std::string::npos) << error.detail();
            // The detail also belongs in `what()`, while the description shown to the user must
            // leave it out.
            EXPECT_NE(std::string(error.what()).find(c.detail), std::string::npos) << error.what();
            // The user's text stays the general one.
            EXPECT_EQ(error.description(VornLanguage::en), "Vault file is truncated or corrupted.");
        }
    }
}
