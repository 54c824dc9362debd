/*
 * Exercises the JSON file that keeps one account token per gateway, along with the rules for
 * finding it, the gateway address and the portal pages. Tests plant a file, call save, clear or
 * token, then look at the disk directly to see what was kept, moved aside or left alone. Three
 * conditions of an existing file run through them: a readable one is merged into, a damaged one is
 * set aside on save, and an unreadable one is not touched. A second, legacy file serves as
 * fallback for reading and is kept in step when writing.
 */
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ManualClock.h"
#include "ScopedEnvironmentVariable.h"
#include "VornTestEnvironment.h"
#include "VornWipeRecorder.h"
#include "vornkit/ai/VornAICreditsGateway.h"
#include "vornkit/credits/VornCreditsAccountFile.h"
#include "vornkit/credits/VornCreditsPortal.h"
#include "vornkit/json/VornJson.h"

namespace {

namespace fs = std::filesystem;

class VornCreditsAccountFileTest : public VornTempHomeTest {
protected:
    // The same place that resolve() picks by default under the temporary data home.
    fs::path primary() const { return dataHome() / "ZarquelOn" / "account.json"; }
    fs::path legacy() const { return dataHome() / "Old" / "account.json"; }
    static std::string readMember(const fs::path& file, const std::string& key)
    {
        const auto members = VornCreditsAccountFile::decode(VornTestFiles::readText(file));
        if (!members || members->count(key) == 0) {
            return "<none>";
        }
        return std::string(members->at(key).view());
    }
    // Counts whatever lies in the folder, so leftover temporaries and copies set aside show up as
    // well.
    static std::size_t entriesIn(const fs::path& folder)
    {
        std::size_t count = 0;
        for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder)) {
            ++count;
        }
        return count;
    }
};

TEST_F(VornCreditsAccountFileTest, TokensOfOtherGatewaysAndUnknownMembersSurviveSaveAndClear)
{
    fs::create_directories(primary().parent_path());
    VornTestFiles::writeText(primary(), R"({"account-token https://other.example":"other","note":"keep"})");
    const VornCreditsAccountFile file(primary());
    const std::string key = VornCreditsAccountFile::tokenKey("https://api.zarquelon.com");

    // Surrounding blanks and line ends are trimmed before the token is stored.
    file.saveToken(key, "  tok-1\n");
    EXPECT_EQ(file.token(key), "tok-1");
    EXPECT_EQ(readMember(primary(), "account-token https://other.example"), "other");
    EXPECT_EQ(readMember(primary(), "note"), "keep");
    EXPECT_EQ(VornTestFiles::modeOf(primary()), 0600U);
    // The folder existed before the save, with whatever mode it was created with, so saving has to
    // narrow an existing folder too.
    EXPECT_EQ(VornTestFiles::modeOf(primary().parent_path()), 0700U);
    EXPECT_EQ(entriesIn(primary().parent_path()), 1U); // no temporary left behind
    // Keys are sorted and "/" is escaped as the suite's other writers spell it.
    const std::string text = VornTestFiles::readText(primary());
    EXPECT_NE(text.find(R"("account-token https:\/\/api.zarquelon.com" : "tok-1")"), std::string::npos) << text;
    EXPECT_LT(text.find("account-token https:\\/\\/api"), text.find("account-token https:\\/\\/other"));

    file.clearToken(key);
    EXPECT_FALSE(file.token(key));
    EXPECT_EQ(readMember(primary(), "account-token https://other.example"), "other");
    EXPECT_EQ(readMember(primary(), "note"), "keep");
}

TEST_F(VornCreditsAccountFileTest, TokensAreKeptPerGateway)
{
    const VornCreditsAccountFile file(primary());
    const auto a = VornCreditsAccountFile::tokenKey("https://a.example");
    const auto b = VornCreditsAccountFile::tokenKey("https://b.example");
    file.saveToken(a, "token-a");
    // A token is found under its own gateway's key alone, so it is not offered to another gateway.
    EXPECT_FALSE(file.token(b));
    // Clearing a key that is not there must leave the other tokens in place.
    file.clearToken(b);
    EXPECT_EQ(file.token(a), "token-a");
}

TEST_F(VornCreditsAccountFileTest, BlankTokenChangesNothing)
{
    const VornCreditsAccountFile file(primary(), legacy());
    // The token is blank once trimmed, so the save is dropped before either file is created.
    file.saveToken("k", " \n\t ");
    EXPECT_FALSE(fs::exists(primary()));
    EXPECT_FALSE(fs::exists(legacy()));
}

TEST_F(VornCreditsAccountFileTest, LegacyFileIsReadAsFallbackAndKeptInStep)
{
    fs::create_directories(primary().parent_path());
    fs::create_directories(legacy().parent_path());
    // A blank value in the primary file counts as no token, so the lookup goes on to the legacy
    // file.
    VornTestFiles::writeText(primary(), R"({"k":"   "})");
    VornTestFiles::writeText(legacy(), R"({"k":"legacy-token"})");
    const VornCreditsAccountFile file(primary(), legacy());
    EXPECT_EQ(file.token("k"), "legacy-token");

    file.saveToken("k", "new");
    EXPECT_EQ(readMember(primary(), "k"), "new");
    EXPECT_EQ(readMember(legacy(), "k"), "new");
    // Both files have to lose the key: if the legacy one kept it, the fallback would bring the
    // token back after a clear.
    file.clearToken("k");
    EXPECT_EQ(readMember(primary(), "k"), "<none>");
    EXPECT_EQ(readMember(legacy(), "k"), "<none>");
}

TEST_F(VornCreditsAccountFileTest, DamagedFileIsKeptAsideNotOverwritten)
{
    fs::create_directories(primary().parent_path());
    fs::create_directories(legacy().parent_path());
    // Cut off after the colon, so it does not decode, though it still holds another gateway's
    // token that an overwrite would lose.
    const std::string damaged = R"({"account-token https://other.example":"other", "broken": )";
    VornTestFiles::writeText(primary(), damaged);
    VornTestFiles::writeText(legacy(), R"({"k":"legacy-token"})");
    const VornCreditsAccountFile file(primary(), legacy());

    EXPECT_EQ(file.token("k"), "legacy-token"); // falls back
    file.clearToken("k");                       // leaves the damaged file as it is
    EXPECT_EQ(VornTestFiles::readText(primary()), damaged);

    // Unlike a clear, a save needs a readable file to write into, so it moves the damaged one
    // aside and starts afresh.
    file.saveToken("k", "fresh");
    EXPECT_EQ(readMember(primary(), "k"), "fresh");
    bool keptAside = false;
    for (const auto& entry : fs::directory_iterator(primary().parent_path())) {
        // rfind with position 0 can match at the start only, which makes this a prefix test.
        if (entry.path().filename().string().rfind("account.json.damaged-", 0) == 0) {
            keptAside = VornTestFiles::readText(entry.path()) == damaged;
        }
    }
    EXPECT_TRUE(keptAside);
}

TEST_F(VornCreditsAccountFileTest, ADamagedFileIsKeptAsideUnderTheCallersTime)
{
    fs::create_directories(primary().parent_path());
    // A clock that stands still makes the names predictable, as the stamp is its time in whole
    // seconds.
    ManualClock clock(std::chrono::system_clock::time_point(std::chrono::seconds(1'234'567'890)));
    const VornCreditsAccountFile file(primary(), std::nullopt, clock);
    // Both rounds happen at the same clock time, so the second copy cannot take the plain stamp
    // and gets "-2". The second text is valid JSON but no object, which counts as damaged too.
    for (const char* damaged : {"{", "[1]"}) {
        VornTestFiles::writeText(primary(), damaged);
        file.saveToken("k", "t");
    }
    // A new second gives a new stamp, so the third copy needs no suffix.
    clock.advance(std::chrono::seconds(1));
    VornTestFiles::writeText(primary(), "{\"k\": 1}");
    file.saveToken("k", "t");
    std::map<std::string, std::string> keptAside;
    for (const auto& entry : fs::directory_iterator(primary().parent_path())) {
        if (entry.path().filename() != "account.json") {
            keptAside[entry.path().filename().string()] = VornTestFiles::readText(entry.path());
        }
    }
    // Comparing whole maps checks names and contents together, and an extra or missing copy fails
    // as well.
    EXPECT_EQ(keptAside, (std::map<std::string, std::string>{{"account.json.damaged-1234567890", "{"},
                                                             {"account.json.damaged-1234567890-2", "[1]"},
                                                             {"account.json.damaged-1234567891", "{\"k\": 1}"}}));
}

TEST_F(VornCreditsAccountFileTest, EveryDamagedFileGetsACopyOfItsOwn)
{
    fs::create_directories(primary().parent_path());
    const VornCreditsAccountFile file(primary());
    std::vector<std::string> damaged;
    // Each round plants a different text over the file the last save wrote; the copies must not
    // replace one another although their stamps may be equal.
    for (int i = 0; i < 3; ++i) { // well within one second
        damaged.push_back("{\"broken " + std::to_string(i) + "\": ");
        VornTestFiles::writeText(primary(), damaged.back());
        file.saveToken("k", "t" + std::to_string(i));
    }
    std::vector<std::string> keptAside;
    for (const auto& entry : fs::directory_iterator(primary().parent_path())) {
        if (entry.path().filename().string().rfind("account.json.damaged-", 0) == 0) {
            keptAside.push_back(VornTestFiles::readText(entry.path()));
        }
    }
    // Directory order is unspecified. The planted texts differ in one rising digit and so are in
    // sorted order already.
    std::sort(keptAside.begin(), keptAside.end());
    EXPECT_EQ(keptAside, damaged);
    EXPECT_EQ(readMember(primary(), "k"), "t2");
}

TEST_F(VornCreditsAccountFileTest, ALinkInThePlaceOfTheFileIsNeitherReadNorWrittenThrough)
{
    fs::create_directories(primary().parent_path());
    const fs::path elsewhere = dataHome() / "elsewhere.json";
    // Well-formed on purpose: if the link were followed, token() would return this value instead
    // of nothing.
    const std::string planted = R"({"k":"planted-token"})";
    VornTestFiles::writeText(elsewhere, planted);
    fs::create_symlink(elsewhere, primary());
    const VornCreditsAccountFile file(primary());
    // The state has to be unreadable, not damaged, because a damaged file would be moved aside and
    // replaced on save.
    EXPECT_EQ(VornCreditsAccountFile::read(primary()).state, VornCreditsAccountFile::ReadState::unreadable);
    EXPECT_FALSE(file.token("k"));
    file.saveToken("k", "mine");
    file.clearToken("k");
    EXPECT_TRUE(fs::is_symlink(primary()));
    EXPECT_EQ(VornTestFiles::readText(elsewhere), planted);
    // The one entry is the link itself, so neither a temporary nor a copy was made beside it.
    EXPECT_EQ(entriesIn(primary().parent_path()), 1U);
}

TEST_F(VornCreditsAccountFileTest, ContentThatIsNotAnObjectOfStringsIsDamaged)
{
    // Valid JSON is not enough: the top level must be an object and its values strings, and empty
    // text is refused too.
    for (const char* text : {"[]", R"({"k":1})", R"({"k":null})", "not json", "", "\"k\""}) {
        EXPECT_FALSE(VornCreditsAccountFile::decode(text)) << text;
    }
    VornCreditsAccountFile::Members written;
    // The slash in the key and the quote in the value both need escaping, so the round trip tests
    // encode and decode against each other.
    written.emplace("a/b", VornSecureBuffer(std::string_view("x\"y")));
    // An empty value must come back as an empty string and not vanish from the members.
    written.emplace("c", VornSecureBuffer());
    const auto members = VornCreditsAccountFile::decode(VornCreditsAccountFile::encode(written).view());
    ASSERT_TRUE(members);
    EXPECT_EQ(members->at("a/b"), "x\"y");
    EXPECT_EQ(members->at("c"), "");
    // No members must still be written as an object, since decode refuses empty text.
    EXPECT_EQ(VornCreditsAccountFile::decode(VornCreditsAccountFile::encode({}).view())->size(), 0U);
}

TEST_F(VornCreditsAccountFileTest, DecodingReadsJSONStringsTheWayEveryOtherWriterSpellsThem)
{
    struct Case {
        std::string text;
        std::optional<std::string> valueOfK; // nothing: the text is refused
    };
    // Accepted texts include a leading byte order mark, a repeated key, where the last value wins,
    // and a surrogate pair: D83D and DE00 give 10000 + 3D * 400 + 200 = 1F600 in hexadecimal.
    // Refused are half a pair, a raw tab inside a string, and the bytes C3 28, where 28 cannot
    // continue the UTF-8 sequence C3 begins.
    const std::vector<Case> cases = {
        {" \t\r\n{ \"k\" : \"v\" } \n", "v"},
        {"\xEF\xBB\xBF{\"k\":\"v\"}", "v"},
        {R"({"k":"a\"b\\c\/d\b\f\n\r\t"})", "a\"b\\c/d\b\f\n\r\t"},
        {R"({"k":"\u00e7\u011F\u20AC\ud83d\ude00"})", "\u00e7\u011f\u20ac\U0001F600"},
        {R"({"k":"first","k":"second"})", "second"},
        {R"({"k":"\u0000"})", std::string(1, '\0')},
        {R"({"k":"v",})", std::nullopt},
        {R"({"k":"v"} x)", std::nullopt},
        {R"({"k":"v")", std::nullopt},
        {R"({"k":"v)", std::nullopt},
        {R"({"k" "v"})", std::nullopt},
        {R"({k:"v"})", std::nullopt},
        {R"({"k":"\x"})", std::nullopt},
        {R"({"k":"\u12"})", std::nullopt},
        {R"({"k":"\ud83d"})", std::nullopt},
        {R"({"k":"\ude00"})", std::nullopt},
        {R"({"k":"\ud83d\u0041"})", std::nullopt},
        {"{\"k\":\"a\tb\"}", std::nullopt},
        {"{\"k\":\"\xC3\x28\"}", std::nullopt},
        {R"({"k":{"nested":"v"}})", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto members = VornCreditsAccountFile::decode(c.text);
        // An ASSERT, so that past this point a decoded result always has an expected value to
        // dereference.
        ASSERT_EQ(members.has_value(), c.valueOfK.has_value());
        if (members) {
            // Compared as std::string with its length, so the value holding a single NUL is one
            // character and not an empty string.
            EXPECT_EQ(std::string(members->at("k").view()), *c.valueOfK);
        }
    }
}

TEST_F(VornCreditsAccountFileTest, TheFileTheParseAndTheWrittenTextAreHeldOnlyInWipingBuffers)
{
    // Tokens long enough that no string keeps them inline; every block a wiping buffer frees is seen here.
    const std::string other(300, 'o');
    const std::string mine(400, 'm');
    fs::create_directories(primary().parent_path());
    VornTestFiles::writeText(primary(), R"({"account-token https://other.example":")" + other + R"("})");
    // Measured before the first read, as the lower bound for the block that must have held the
    // whole file.
    const std::size_t fileBytes = fs::file_size(primary());
    const VornCreditsAccountFile file(primary());
    const std::string key = VornCreditsAccountFile::tokenKey("https://a.example");

    // Returns the size of the largest block released while the recorder was watching, and checks
    // that each one was zeroed by then. Size serves as the evidence: a block at least as long as
    // the text must have existed if the text was held in one piece.
    const auto largestWipedBlock = [](const VornWipeRecorder& recorder) {
        std::size_t largest = 0;
        for (const VornWipeRecorder::Block& block : recorder.released()) {
            EXPECT_TRUE(block.zero);
            largest = std::max(largest, block.size);
        }
        return largest;
    };
    {
        const VornWipeRecorder recorder;
        // The key is absent, but finding that out means reading and decoding the whole file, other
        // gateway's token included.
        EXPECT_FALSE(file.token(key));
        // The file's bytes went through a wiping buffer, and so did the other gateway's token.
        EXPECT_GE(largestWipedBlock(recorder), fileBytes);
    }
    {
        // A fresh recorder, so the blocks of the read above cannot satisfy the check on the save:
        // at least 300 + 400 bytes.
        const VornWipeRecorder recorder;
        file.saveToken(key, mine);
        // The new file's text, holding both tokens, was built in a wiping buffer before it was written.
        EXPECT_GE(largestWipedBlock(recorder), other.size() + mine.size());
    }
    // Read back outside any recorder, to show that the save did write the full token.
    EXPECT_EQ(file.token(key), mine);
}

TEST_F(VornCreditsAccountFileTest, UnreadableFileIsNeverReplaced)
{
    // Something that cannot be read as a file (here a FIFO, which even root cannot read as one) stays in place.
    fs::create_directories(primary().parent_path());
    // An ordinary blocking open of a FIFO for reading waits for a writer, and none comes here, so
    // the calls below must turn it down without waiting.
    ASSERT_EQ(::mkfifo(primary().c_str(), 0600), 0);
    const VornCreditsAccountFile file(primary());
    EXPECT_FALSE(file.token("k"));
    file.saveToken("k", "t");
    EXPECT_TRUE(fs::is_fifo(primary()));
    // Just the FIFO: it was not set aside as damaged, and no temporary was left.
    EXPECT_EQ(entriesIn(primary().parent_path()), 1U);
}

TEST_F(VornCreditsAccountFileTest, LocationFromArgumentsEnvironmentOrDataHome)
{
    // Held for the whole test, so a legacy folder set in the outer environment cannot change the
    // results; two blocks below override it for their own scope.
    ScopedEnvironmentVariable noLegacy("ZARQUELON_LEGACY_ACCOUNT_DIR", nullptr);
    {
        ScopedEnvironmentVariable unset("ZARQUELON_ACCOUNT_DIR", nullptr);
        const auto file = VornCreditsAccountFile::resolve();
        EXPECT_EQ(file.primaryPath(), dataHome() / "ZarquelOn" / "account.json");
        ASSERT_TRUE(file.legacyPath());
        // Folders given as arguments are used directly, each with account.json added.
        const auto given = VornCreditsAccountFile::resolve(root() / "a", root() / "b");
        EXPECT_EQ(given.primaryPath(), root() / "a" / "account.json");
        EXPECT_EQ(given.legacyPath(), root() / "b" / "account.json");
        // A legacy folder counts only beside an explicit account folder.
        EXPECT_NE(VornCreditsAccountFile::resolve(std::nullopt, root() / "b").legacyPath(), root() / "b" / "account.json");
    }
    {
        const std::string padded = " " + (root() / "dir").string() + " ";
        ScopedEnvironmentVariable set("ZARQUELON_ACCOUNT_DIR", padded.c_str());
        const auto file = VornCreditsAccountFile::resolve();
        // The variable is trimmed to decide whether it is blank, but the path is used as it
        // stands, blanks included.
        EXPECT_EQ(file.primaryPath(), fs::path(padded) / "account.json");
        // With the folder named by the variable there is no legacy file, unlike the default
        // location above.
        EXPECT_FALSE(file.legacyPath());
    }
    {
        // A blank variable counts as none and does not fall through to the legacy one.
        ScopedEnvironmentVariable blank("ZARQUELON_ACCOUNT_DIR", "   ");
        ScopedEnvironmentVariable legacyVariable("ZARQUELON_LEGACY_ACCOUNT_DIR", (root() / "l").c_str());
        EXPECT_EQ(VornCreditsAccountFile::resolve().primaryPath(), dataHome() / "ZarquelOn" / "account.json");
    }
    {
        // Unset, not blank, is what lets the legacy variable through, and its folder then becomes
        // the primary one.
        ScopedEnvironmentVariable unset("ZARQUELON_ACCOUNT_DIR", nullptr);
        ScopedEnvironmentVariable legacyVariable("ZARQUELON_LEGACY_ACCOUNT_DIR", (root() / "l").c_str());
        EXPECT_EQ(VornCreditsAccountFile::resolve().primaryPath(), root() / "l" / "account.json");
    }
}

TEST(VornCreditsGatewayConfiguration, GatewayResolution)
{
    ScopedEnvironmentVariable noVariable("ZARQUELON_API_URL", nullptr);
    EXPECT_EQ(VornAICreditsGateway::resolvedGatewayURL(), VornAICreditsGateway::builtInGatewayURL);
    // Blanks around the address and the slash at its end are removed, so paths can be appended
    // with one slash.
    EXPECT_EQ(VornAICreditsGateway::resolvedGatewayURL(std::string_view(" https://x.example/ \n")), "https://x.example");
    // Only slashes is still a given address: it shrinks to an empty one and does not fall back to
    // the built-in gateway.
    EXPECT_EQ(VornAICreditsGateway::resolvedGatewayURL(std::string_view("///")), "");
    ScopedEnvironmentVariable variable("ZARQUELON_API_URL", "https://env.example/");
    // A blank argument counts as none, so the variable decides, with its closing slash removed as
    // well.
    EXPECT_EQ(VornAICreditsGateway::resolvedGatewayURL(std::string_view("  ")), "https://env.example");
}

TEST(VornCreditsPortal, PagesPerLanguage)
{
    // A closing slash on the portal address must not double up with the one before the page name.
    EXPECT_EQ(VornCreditsPortal::topUpURL("https://p.example/", VornLanguage::tr), "https://p.example/kredi");
    // German has no page of its own here and gets the English one.
    EXPECT_EQ(VornCreditsPortal::topUpURL("https://p.example", VornLanguage::de), "https://p.example/en/credits");
    EXPECT_EQ(VornCreditsPortal::budgetsURL("https://p.example/", VornLanguage::tr), "https://p.example/kullanim");
    EXPECT_EQ(VornCreditsPortal::budgetsURL("https://p.example", VornLanguage::en), "https://p.example/en/usage");
    EXPECT_FALSE(VornCreditsPortal::topUpURL("", VornLanguage::en));
    // Simply appending the page would yield a script address whose "//" turns the rest into a
    // comment, so the scheme has to be checked first.
    EXPECT_FALSE(VornCreditsPortal::topUpURL("javascript:alert(1)//", VornLanguage::en));
}

} // namespace
