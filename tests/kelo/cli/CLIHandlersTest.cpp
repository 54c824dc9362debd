/*
 * Exercises the command line tool within the test process: global flags, generator options, item
 * lookup, master password sources, tilde expansion, child environments and exit codes. Tests on
 * the CLIHandlersTest fixture begin with a vault saved in a temporary home. Its execute() wires
 * the fixture's streams, input, launcher, clock and random source into a context, runs VornKeloCLI
 * on it, and leaves the results in those same members for the test to inspect. They keep their
 * state for the whole test, so table loops clear what they check before the next row. Plain TEST
 * cases call the parsing and lookup functions directly, without a vault file.
 */
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "CLITestDoubles.h"
#include "CLITestVault.h"
#include "FakeRandomSource.h"
#include "ManualClock.h"
#include "ScopedEnvironmentVariable.h"
#include "SystemSources.h"
#include "VornTestEnvironment.h"
#include "kelo/cli/CLIExitCode.h"
#include "kelo/cli/CLIGlobalFlags.h"
#include "kelo/cli/CLIPosixSpawnLauncher.h"
#include "kelo/cli/GenerateCommand.h"
#include "kelo/cli/ItemLookup.h"
#include "kelo/cli/RunCommand.h"
#include "kelo/cli/VaultResolution.h"
#include "kelo/cli/VornKeloCLI.h"
#include "kelo/core/crypto/OTPEngine.h"
#include "kelo/core/crypto/VaultCryptoEngine.h"
#include "kelo/core/services/VaultStore.h"

namespace {

namespace fs = std::filesystem;
using Words = std::vector<std::string>;

using CLITestDoubles::FakeInput;
using CLITestDoubles::RecordingLauncher;

// Owns everything a context refers to, so streams and doubles outlive each command and can be
// inspected after it. A second execute() in one test adds to the same m_out and m_err unless the
// test empties them.
class CLIHandlersTest : public VornTempHomeTest {
protected:
    void SetUp() override
    {
        // The base goes first: the store below is given no directory and falls back on its
        // default, which has to lie in the temporary home by then.
        VornTempHomeTest::SetUp();
        // Key derivation costs time in proportion to its rounds, so the minimum keeps sealing the
        // vault for every fixture test, and opening it again, cheap.
        VaultStore(std::nullopt, VaultCryptoEngine::minimumKDFRounds, VaultStore::defaultMaxBackups,
                   VaultStore::Ports {systemClock(), systemRandom()})
            .saveVault(CLITestVault::document(), CLITestVault::password);
    }

    // By default the context carries the password the vault was saved with, so commands open it
    // without prompting. Passing std::nullopt leaves m_input as the remaining source. The random
    // source is taken from m_random at this moment, so a test that swaps it must do so before the
    // call.
    VornKeloCLIContext context(std::optional<std::string> environmentPassword = CLITestVault::password)
    {
        // Keeps an unset variable apart from an empty one: std::nullopt stays disengaged, while ""
        // becomes an engaged optional around an empty buffer. The password tests rely on both.
        std::optional<VornSecureBuffer> password;
        if (environmentPassword.has_value()) {
            password.emplace(std::string_view(*environmentPassword));
        }
        return VornKeloCLIContext{.out = m_out,
                                  .err = m_err,
                                  .input = m_input,
                                  .launcher = m_launcher,
                                  .environmentPassword = std::move(password),
                                  .clock = m_clock,
                                  .random = *m_random};
    }

    // Builds a new context per call, so a password given to one command does not carry over to the
    // next; the doubles behind it do.
    std::int32_t execute(const Words& arguments, std::optional<std::string> environmentPassword = CLITestVault::password)
    {
        VornKeloCLIContext made = context(std::move(environmentPassword));
        return VornKeloCLI(made).execute(arguments);
    }

    std::ostringstream m_out;
    std::ostringstream m_err;
    FakeInput m_input;
    RecordingLauncher m_launcher;
    ManualClock m_clock;
    // A pointer rather than a reference so that a test can point it at another source, which must
    // then stay alive until execute() returns.
    VornRandomSource* m_random = &systemRandom();
};

TEST(CLIGlobalFlagsTest, ExtractsVaultAndPasswordStdin)
{
    struct Case {
        Words words;
        CLIGlobalFlags expected;
    };
    // The two-word form takes the next word unseen: in "--vault --password-stdin" that word is the
    // path, so the flag stays false. A trailing "--vault" has nothing to take and vanishes,
    // leaving no vault and "x" as the rest. Names match by exact case, so "--VAULT" and its "p"
    // stay in the rest for the command.
    const std::vector<Case> cases = {
        {{}, {std::nullopt, false, {}}},
        {{"--vault", "a", "--json"}, {"a", false, {"--json"}}},
        {{"--vault", "a", "--vault", "b"}, {"b", false, {}}},
        {{"--vault", "--password-stdin"}, {"--password-stdin", false, {}}},
        {{"x", "--vault"}, {std::nullopt, false, {"x"}}},
        {{"--password-stdin", "--VAULT", "p"}, {std::nullopt, true, {"--VAULT", "p"}}},
        // The one-word form: what follows the first "=", whatever it is, and the last --vault of either form wins.
        {{"--vault=a", "--json"}, {"a", false, {"--json"}}},
        {{"--vault=a=b"}, {"a=b", false, {}}},
        {{"--vault=--json"}, {"--json", false, {}}},
        {{"--vault="}, {"", false, {}}},
        {{"--vault=a", "--vault", "b"}, {"b", false, {}}},
        {{"--vault", "b", "--vault=a"}, {"a", false, {}}},
        {{"--vault", "--vault=a"}, {"--vault=a", false, {}}},
        {{"--vaults=a", "--VAULT=b", "-vault=c"}, {std::nullopt, false, {"--vaults=a", "--VAULT=b", "-vault=c"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.words));
        EXPECT_EQ(VornKeloCLI::extractGlobalFlags(c.words), c.expected);
    }
}

// Parsing never rejects: a value that cannot be read leaves the setting as it was, and range
// limits are applied later by passwordOptions and passphraseOptions.
TEST(GenerateCommandTest, ParsesOptionWords)
{
    using GenerateCommand::Choices;
    struct Case {
        Words words;
        std::int64_t length;
        std::int64_t wordCount;
        std::string separator;
        VornLanguage language;
        bool symbols;
        bool passphrase;
    };
    // An option consumes the following word even when it looks like another option: "--length
    // --no-symbols" fails to read a number, so length stays 24 and symbols stay on.
    // "99999999999999999999" does not fit 64 bits and also gives 24, while "-5" is readable and
    // kept as -5. An unknown language does not undo an earlier one: "tr" then "xx" remains tr.
    const std::vector<Case> cases = {
        {{}, 24, 5, "-", VornLanguage::en, true, false},
        {{"--length", "4"}, 4, 5, "-", VornLanguage::en, true, false},
        {{"-l", "abc"}, 24, 5, "-", VornLanguage::en, true, false},
        {{"-l", "+12"}, 12, 5, "-", VornLanguage::en, true, false},
        {{"-l", "-5"}, -5, 5, "-", VornLanguage::en, true, false},
        {{"-l", "99999999999999999999"}, 24, 5, "-", VornLanguage::en, true, false},
        {{"-l", "1.5"}, 24, 5, "-", VornLanguage::en, true, false},
        {{"--length", "--no-symbols"}, 24, 5, "-", VornLanguage::en, true, false},
        {{"--length"}, 24, 5, "-", VornLanguage::en, true, false},
        {{"-p", "-w", "x"}, 24, 5, "-", VornLanguage::en, true, true},
        {{"--passphrase", "--words", "1"}, 24, 1, "-", VornLanguage::en, true, true},
        {{"-p", "-s", ""}, 24, 5, "", VornLanguage::en, true, true},
        {{"-p", "-s"}, 24, 5, "-", VornLanguage::en, true, true},
        {{"--lang", "TR", "-p"}, 24, 5, "-", VornLanguage::tr, true, true},
        {{"--lang", "xx"}, 24, 5, "-", VornLanguage::en, true, false},
        {{"--lang", "tr", "--lang", "xx"}, 24, 5, "-", VornLanguage::tr, true, false},
        {{"--no-symbols", "--vault", "x"}, 24, 5, "-", VornLanguage::en, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.words));
        const Choices choices = GenerateCommand::parse(c.words);
        EXPECT_EQ(choices.length, c.length);
        EXPECT_EQ(choices.wordCount, c.wordCount);
        EXPECT_EQ(choices.separator, c.separator);
        EXPECT_EQ(choices.language, c.language);
        EXPECT_EQ(choices.symbols, c.symbols);
        EXPECT_EQ(choices.passphrase, c.passphrase);
    }
}

TEST(GenerateCommandTest, ClampsIntoTheGeneratorsRanges)
{
    struct Case {
        Words words;
        std::size_t expectedSize;
    };
    // Lengths are forced into 8 to 128: 4 and -5 both rise to 8, 500 drops to 128, and the default
    // 24 passes unchanged.
    for (const Case& c : {Case{{"-l", "4"}, 8}, Case{{"-l", "500"}, 128}, Case{{"-l", "-5"}, 8}, Case{{}, 24}}) {
        SCOPED_TRACE(testing::PrintToString(c.words));
        const PasswordGeneratorOptions options = GenerateCommand::passwordOptions(GenerateCommand::parse(c.words));
        EXPECT_EQ(static_cast<std::size_t>(options.length), c.expectedSize);
        EXPECT_TRUE(options.excludeAmbiguous);
    }
    // Word counts are forced into 3 to 10, so 1 becomes 3 and 99 becomes 10.
    EXPECT_EQ(GenerateCommand::passphraseOptions(GenerateCommand::parse({"-p", "-w", "1"})).wordCount, 3);
    EXPECT_EQ(GenerateCommand::passphraseOptions(GenerateCommand::parse({"-p", "-w", "99"})).wordCount, 10);
    const PassphraseGeneratorOptions passphrase = GenerateCommand::passphraseOptions(GenerateCommand::parse({"-p"}));
    EXPECT_TRUE(passphrase.capitalize);
    EXPECT_TRUE(passphrase.appendNumber);
}

TEST_F(CLIHandlersTest, GeneratedPassphraseHasTheChosenWordCount)
{
    EXPECT_EQ(execute({"gen", "-p", "-w", "99", "-s", " "}, std::nullopt), CLIExitCode::success);
    const std::string line = m_out.str();
    // The request for 99 words is cut to 10, and ten words have nine separators between them. A
    // space is a countable separator here because neither the words nor the appended number bring
    // one of their own.
    EXPECT_EQ(std::count(line.begin(), line.end(), ' '), 9) << line;
    // Generating needs no vault, so even with no password in the environment the command must not
    // touch standard input or prompt.
    EXPECT_EQ(m_input.readsToEnd + m_input.hiddenReads, 0);
}

TEST_F(CLIHandlersTest, GeneratedPasswordsComeFromTheContextsRandomSource)
{
    // Since 37 is odd, i * 37 + 11 modulo 256 does not repeat within the 251 steps: it starts 11,
    // 48, 85, and at i = 7 the value 270 wraps to 14.
    std::vector<std::uint8_t> pattern;
    for (int i = 0; i < 251; ++i) {
        pattern.push_back(static_cast<std::uint8_t>(i * 37 + 11));
    }
    for (const Words& words : {Words {"gen"}, Words {"gen", "-p"}}) {
        SCOPED_TRACE(words.back());
        std::vector<std::string> lines;
        for (int run = 0; run < 2; ++run) {
            // A new source for each run starts the pattern from the beginning, which is what makes
            // the two outputs comparable. It ends with the loop pass, so m_random has to be set
            // again before any further execute().
            FakeRandomSource seeded(pattern);
            m_random = &seeded;
            m_out.str("");
            EXPECT_EQ(execute(words, std::nullopt), CLIExitCode::success);
            // Equal lines alone would also come from a generator that ignored the source; bytes
            // drawn from it rule that out.
            EXPECT_GT(seeded.bytesDrawn(), 0U);
            lines.push_back(m_out.str());
        }
        EXPECT_EQ(lines[0], lines[1]);
        // The line break counts as one character, so an empty password would give a size of 1.
        EXPECT_GT(lines[0].size(), 1U);
    }
}

TEST(ItemLookupTest, PassesInOrder)
{
    const VaultDocument document = CLITestVault::document();
    // The pointers lead into document.items, so the document must outlive them and its list must
    // not grow meanwhile.
    std::vector<const VaultItem*> candidates;
    for (const VaultItem& item : document.items) {
        candidates.push_back(&item);
    }
    struct Case {
        std::string query;
        std::optional<std::string> expectedTitle;
    };
    // The rows follow the order of the passes: identifier prefix, equal title, title containing
    // the query, then the searched fields. Letter case does not matter in any of them. "fb" shows
    // why the prefix needs eight characters: it also begins the identifier of "Other site", yet
    // the item titled "FB" is the one wanted.
    const std::vector<Case> cases = {
        {"fb", "FB"},                   // a short word is never taken as an identifier prefix
        {"FB000000", "Other site"},     // eight characters are
        {"fb000000-0000", "Other site"},
        {"7a8b9c0", std::nullopt},      // seven are not, and no title or field holds them
        {"github", "GitHub"},           // equal title
        {"hub", "GitHub"},              // title containing the query
        {"codes", "Recovery codes"},
        {"DATABASE_URL", "api-env"},    // the field search: env keys
        {"login octo", "GitHub"},       // every word somewhere in the searched text
        {"nothing", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        const VaultItem* found = ItemLookup::findItem(c.query, candidates);
        // The same lookup over items handed over one by one, as `get` streams them while the vault is decoded.
        ItemLookup::Finder streamed(c.query);
        for (const VaultItem* item : candidates) {
            streamed.offer(*item);
        }
        if (c.expectedTitle.has_value()) {
            ASSERT_NE(found, nullptr);
            EXPECT_EQ(found->title, *c.expectedTitle);
            ASSERT_TRUE(streamed.found().has_value());
            // Ids are compared instead of addresses, so the check holds whether or not the finder
            // keeps its own copy of the item.
            EXPECT_EQ(streamed.found()->id, found->id);
        } else {
            EXPECT_EQ(found, nullptr);
            EXPECT_FALSE(streamed.found().has_value());
        }
    }
}

// "Twin" and "twin" count as equal titles for the query "TWIN", so list order decides between
// them. Eight characters of the second item's identifier still reach it.
TEST(ItemLookupTest, TheEarlierOfTwoEqualTitlesWins)
{
    VaultItem first = CLITestVault::item(CLITestVault::githubId, VaultItemKind::login, "Twin", SecretEnvironment::personal);
    VaultItem second = CLITestVault::item(CLITestVault::cardId, VaultItemKind::login, "twin", SecretEnvironment::personal);
    const std::vector<const VaultItem*> candidates = {&first, &second};
    EXPECT_EQ(ItemLookup::findItem("TWIN", candidates), &first);
    EXPECT_EQ(ItemLookup::findItem("3c4d5e6f", candidates), &second);
}

TEST_F(CLIHandlersTest, GetTotpUsesTheClock)
{
    EXPECT_EQ(execute({"get", "GitHub", "--totp"}), CLIExitCode::success);
    // The expected code is computed from the same manual clock the command reads. With the system
    // clock, a 30-second step could pass between the two and make the codes differ.
    const std::string expected =
        OTPEngine::generateTOTP(CLITestVault::totpSecret, m_clock.now(), 30, 6, OTPAlgorithm::sha1) + "\n";
    EXPECT_EQ(m_out.str(), expected);
}

TEST_F(CLIHandlersTest, MasterPasswordSources)
{
    const fs::path vault = VaultStore::defaultDirectory() / "default.vornvault";
    struct Case {
        std::string name;
        bool stdinFlag;
        std::string piped;
        std::optional<std::string> environment;
        bool terminal;
        CLIStandardInput::Status hiddenStatus;
        std::string hiddenLine;
        std::optional<std::string> expected;
        std::string expectedErr;
    };
    const std::string promptText = "Master password for default.vornvault: ";
    // With the flag, standard input is the one source: piped text, or a hidden line on a terminal,
    // is final even when empty, and the variable is not consulted. Without it a non-empty variable
    // wins exactly as set, spaces included; an empty or unset one leads to the prompt on a
    // terminal and to no password elsewhere. After a hidden read a line break follows the prompt,
    // because the typed one is not echoed; it is absent when the terminal's attributes could not
    // be read.
    const std::vector<Case> cases = {
        {"stdin wins over the variable", true, "from stdin\n", "from env", false, {}, "", "from stdin", ""},
        {"empty stdin is final", true, "", "from env", false, {}, "typed", std::nullopt, ""},
        {"stdin on a terminal is one hidden line", true, "", "from env", true, CLIStandardInput::Status::complete,
         "typed", "typed", promptText + "\n"},
        {"an empty line on a terminal is final", true, "", "from env", true, CLIStandardInput::Status::complete, "",
         std::nullopt, promptText + "\n"},
        {"stdin trimmed of line breaks only", true, "\r\n pw \u0085\n", std::nullopt, false, {}, "", " pw ", ""},
        {"variable as set", false, "", " spaced ", true, {}, "", " spaced ", ""},
        {"empty variable, terminal", false, "", "", true, CLIStandardInput::Status::complete, "typed", "typed",
         promptText + "\n"},
        {"empty typed line", false, "", std::nullopt, true, CLIStandardInput::Status::complete, "", std::nullopt,
         promptText + "\n"},
        {"input ended", false, "", std::nullopt, true, CLIStandardInput::Status::endOfInput, "", std::nullopt,
         promptText + "\n"},
        {"terminal attributes unreadable", false, "", std::nullopt, true, CLIStandardInput::Status::noTerminalState,
         "", std::nullopt, promptText},
        {"no terminal", false, "", std::nullopt, false, {}, "typed", std::nullopt, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_err.str("");
        // Replaces the whole double, so no piped text, hidden line or read count is left from the
        // previous row.
        m_input = FakeInput{};
        m_input.piped = c.piped;
        m_input.terminal = c.terminal;
        m_input.hiddenStatus = c.hiddenStatus;
        m_input.hiddenLine = c.hiddenLine;
        const VornKeloCLIContext made = context(c.environment);
        const VaultResolution::MasterPassword password = VaultResolution(made).readMasterPassword(c.stdinFlag, vault);
        // Fatal on purpose of the next step: the password is dereferenced below, which needs an
        // engaged optional.
        ASSERT_EQ(password.password.has_value(), c.expected.has_value());
        if (c.expected.has_value()) {
            EXPECT_EQ(password.password->view(), *c.expected);
        }
        EXPECT_EQ(m_err.str(), c.expectedErr);
    }
}

TEST_F(CLIHandlersTest, ThePromptNamesAVaultGivenAsAFolderPathOrTheRoot)
{
    // std::filesystem::path::filename() is empty for a path ending in a slash and for "/", so the
    // prompt cannot use it alone. Trailing slashes are passed over to reach "work.vornvault", and
    // the root is named as "/".
    const std::pair<fs::path, std::string> cases[] = {
        {"/home/user/vaults/work.vornvault", "work.vornvault"},
        {"/home/user/vaults/work.vornvault/", "work.vornvault"},
        {"/home/user/vaults/work.vornvault//", "work.vornvault"},
        {"/", "/"},
    };
    for (const auto& [vault, named] : cases) {
        SCOPED_TRACE(vault.string());
        m_err.str("");
        m_input = FakeInput{};
        m_input.terminal = true;
        m_input.hiddenStatus = CLIStandardInput::Status::complete;
        m_input.hiddenLine = "typed";
        const VornKeloCLIContext made = context(std::nullopt);
        (void)VaultResolution(made).readMasterPassword(false, vault);
        EXPECT_EQ(m_err.str(), "Master password for " + named + ": \n");
    }
}

TEST(VaultResolutionTest, TrimsEveryKindOfLineBreakAtBothEnds)
{
    struct Case {
        std::string input;
        std::string expected;
    };
    // Line breaks go from both ends, however many there are, but one inside stays, as do spaces
    // and tabs, which may belong to the password. In UTF-8, U+0085 takes two bytes and U+2028 and
    // U+2029 three, so trimming must remove whole sequences. In the literal "\x0cpw" the escape
    // ends at "p" because that is no hex digit; a letter from a to f there would be read as part
    // of it.
    const std::vector<Case> cases = {
        {"pw", "pw"},
        {"pw\n", "pw"},
        {"pw\r\n", "pw"},
        {"\n\npw", "pw"},
        {"\x0b\x0cpw\x0d", "pw"},
        {"\u2028pw\u2029", "pw"},
        {"\u0085pw\u0085", "pw"},
        {"p\nw", "p\nw"},
        {" pw\t", " pw\t"},
        {"\n", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.input));
        EXPECT_EQ(VaultResolution::trimmingLineBreaks(VornSecureBuffer(std::string_view(c.input))).view(), c.expected);
    }
}

TEST_F(CLIHandlersTest, TildeExpansion)
{
    EXPECT_EQ(VaultResolution::expandTilde("~"), home().string());
    EXPECT_EQ(VaultResolution::expandTilde("~/v.vornvault"), (home() / "v.vornvault").string());
    // Relies on the account root having /root as its home, as is usual on Linux. A name with no
    // account leaves the path untouched, and a tilde that is not at the start is an ordinary
    // character.
    EXPECT_EQ(VaultResolution::expandTilde("~root/v"), "/root/v");
    EXPECT_EQ(VaultResolution::expandTilde("~no-such-user-here/v"), "~no-such-user-here/v");
    EXPECT_EQ(VaultResolution::expandTilde("a/~/v"), "a/~/v");
}

TEST_F(CLIHandlersTest, RunChoosesTheBundleFromTheWords)
{
    VaultDocument document = CLITestVault::document();
    VaultItem app = CLITestVault::item("9C0D1E2F-3A4B-4C5D-8E6F-7A8B9C0D1E2F", VaultItemKind::envSecret, "app",
                                       SecretEnvironment::development);
    app.envEntries = {CLITestVault::envEntry("WHICH", "app")};
    VaultItem web = CLITestVault::item("AD1E2F3A-4B5C-4D6E-9F7A-8B9C0D1E2F3A", VaultItemKind::envSecret, "web",
                                       SecretEnvironment::development);
    web.envEntries = {CLITestVault::envEntry("WHICH", "web")};
    document.items.push_back(app);
    document.items.push_back(web);
    // Overwrites the vault saved by SetUp, under the same password, so that execute() opens this
    // document.
    VaultStore(std::nullopt, VaultCryptoEngine::minimumKDFRounds, VaultStore::defaultMaxBackups,
               VaultStore::Ports {systemClock(), systemRandom()}).saveVault(document, CLITestVault::password);

    struct Case {
        Words arguments;
        std::string which;
    };
    // A bundle named by option beats the bare word, whichever comes first. In the last row the
    // "--" ends the tool's own words, so the trailing "--bundle" has no value and "app" from "-b"
    // stands.
    const std::vector<Case> cases = {
        {{"run", "app", "--", "make"}, "WHICH=app"},
        {{"run", "app", "--bundle", "web", "--", "make"}, "WHICH=web"},
        {{"run", "--bundle", "web", "app", "--", "make"}, "WHICH=web"},
        {{"run", "-b", "app", "--bundle", "--", "make"}, "WHICH=app"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        // Without the reset, a run that never reached the launcher would be judged by the previous
        // row's request.
        m_launcher.request.reset();
        EXPECT_EQ(execute(c.arguments), 0) << m_err.str();
        ASSERT_TRUE(m_launcher.request.has_value());
        const Words& environment = m_launcher.request->environment;
        // Both bundles define WHICH, so its value in the child's environment tells which of them
        // was used.
        EXPECT_NE(std::find(environment.begin(), environment.end(), c.which), environment.end());
    }
}

TEST_F(CLIHandlersTest, RunBuildsTheChildRequest)
{
    m_launcher.status = 42;
    // The child's status, 42, becomes the tool's own exit code. Only the first "--" separates the
    // command; the later one is an argument of node and must reach it.
    EXPECT_EQ(execute({"run", "-b", "api", "--", "node", "server.js", "--", "x"}), 42);
    ASSERT_TRUE(m_launcher.request.has_value());
    EXPECT_EQ(m_launcher.request->executable, "/usr/bin/env");
    // A bare command name goes through /usr/bin/env, which looks it up on PATH. The "--" in front
    // keeps env from reading the command's words as its own options.
    EXPECT_EQ(m_launcher.request->arguments, (Words{"/usr/bin/env", "--", "node", "server.js", "--", "x"}));
    EXPECT_FALSE(m_launcher.request->standardInputFromNullDevice);

    m_launcher.request.reset();
    // Here the password takes up standard input, so the child is given the null device instead of
    // a stream already read. The command is an absolute path and is started directly, without env.
    m_input.piped = std::string(CLITestVault::password) + "\n";
    EXPECT_EQ(execute({"run", "--password-stdin", "-b", "api", "--", "/usr/local/bin/tool", "-x"}, std::nullopt), 42);
    ASSERT_TRUE(m_launcher.request.has_value());
    EXPECT_EQ(m_launcher.request->executable, "/usr/local/bin/tool");
    EXPECT_EQ(m_launcher.request->arguments, (Words{"/usr/local/bin/tool", "-x"}));
    EXPECT_TRUE(m_launcher.request->standardInputFromNullDevice);
}

TEST_F(CLIHandlersTest, RunReportsALaunchFailure)
{
    m_launcher.startFailure = std::errc::permission_denied;
    EXPECT_EQ(execute({"run", "-b", "api", "--", "/opt/tool"}), CLIExitCode::launchFailure);
    // The text after the path is the system's message for the error code, and the exit code is the
    // tool's own, since no child ran to supply one.
    EXPECT_EQ(m_err.str(), "vornkelo: Failed to launch '/opt/tool': Permission denied\n");
    EXPECT_EQ(m_out.str(), "");
}

TEST_F(CLIHandlersTest, ChildEnvironmentLaysTheBundleOverTheInheritedOne)
{
    // The real launcher; the child shares our standard output, which goes to a file meanwhile.
    const ScopedEnvironmentVariable port("PORT", "1");
    const ScopedEnvironmentVariable keep("KEEP", "yes");
    const ScopedEnvironmentVariable master("VORNKELO_MASTER_PASSWORD", "leak");
    const std::filesystem::path listing = root() / "environment";
    const auto childEnvironment = [&](const std::vector<EnvEntry>& entries) {
        // Run without arguments, env prints its environment one variable per line, which shows
        // what the child really received.
        CLIProcessLauncher::Request request = RunCommand::commandRequest({"/usr/bin/env"});
        request.environment = BundleEnvironment::overlay(entries);
        request.standardInputFromNullDevice = true;
        // Text still buffered here would otherwise be written into the listing once descriptor 1
        // points at the file.
        std::cout << std::flush;
        const int savedOutput = ::dup(STDOUT_FILENO);
        // O_TRUNC clears the listing from the earlier call. O_CLOEXEC applies to this descriptor
        // alone: the copy dup2 puts on descriptor 1 does not inherit it, so the child can still
        // write there.
        const int file = ::open(listing.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ::dup2(file, STDOUT_FILENO);
        ::close(file);
        CLIPosixSpawnLauncher launcher;
        const std::int32_t status = launcher.run(request);
        ::dup2(savedOutput, STDOUT_FILENO);
        ::close(savedOutput);
        // Checked after standard output is restored, so that a failure message reaches the real
        // output and not the listing.
        EXPECT_EQ(status, 0);
        std::ifstream written(listing);
        Words lines;
        for (std::string line; std::getline(written, line);) {
            lines.push_back(line);
        }
        return lines;
    };
    // Requires exactly one match, so a variable passed twice with the same value fails as well as
    // a missing one.
    const auto has = [](const Words& lines, const std::string& line) {
        return std::count(lines.begin(), lines.end(), line) == 1;
    };

    // PORT is set three times: inherited as 1, then 3000 and 4000 in the bundle, and the last
    // entry wins. The key " SPACED" keeps its leading space, and EMPTY is present with no value,
    // which differs from being unset.
    const Words environment = childEnvironment({
        CLITestVault::envEntry("PORT", "3000"),
        CLITestVault::envEntry("  ", "blank key"),
        CLITestVault::envEntry(" SPACED", "as stored"),
        CLITestVault::envEntry("PORT", "4000"),
        CLITestVault::envEntry("EMPTY", ""),
    });
    for (const char* line : {"KEEP=yes", "PORT=4000", " SPACED=as stored", "EMPTY="}) {
        EXPECT_TRUE(has(environment, line)) << line;
    }
    EXPECT_FALSE(has(environment, "PORT=1"));
    EXPECT_FALSE(has(environment, "VORNKELO_MASTER_PASSWORD=leak"));

    // A bundle may deliberately carry the variable; only the inherited one is withheld.
    const Words withOwn = childEnvironment({CLITestVault::envEntry("VORNKELO_MASTER_PASSWORD", "own")});
    EXPECT_TRUE(has(withOwn, "VORNKELO_MASTER_PASSWORD=own"));
    EXPECT_FALSE(has(withOwn, "VORNKELO_MASTER_PASSWORD=leak"));
}

TEST_F(CLIHandlersTest, RunRefusesABundleEntryNoEnvironmentCanHold)
{
    VaultDocument document = CLITestVault::document();
    VaultItem odd = CLITestVault::item("BE2F3A4B-5C6D-4E7F-8A9B-0C1D2E3F4A5B", VaultItemKind::envSecret, "odd",
                                       SecretEnvironment::development);
    // An environment entry is the text name=value and its name ends at the first "=", so a key
    // "A=B" would reach the child as a variable A. The valid GOOD beside it does not save the
    // bundle: nothing is launched, and the error names the key at fault.
    odd.envEntries = {CLITestVault::envEntry("GOOD", "1"), CLITestVault::envEntry("A=B", "cannot be a name")};
    document.items.push_back(odd);
    VaultStore(std::nullopt, VaultCryptoEngine::minimumKDFRounds, VaultStore::defaultMaxBackups,
               VaultStore::Ports {systemClock(), systemRandom()}).saveVault(document, CLITestVault::password);

    EXPECT_EQ(execute({"run", "-b", "odd", "--", "make"}), CLIExitCode::failure);
    EXPECT_FALSE(m_launcher.request.has_value());
    EXPECT_NE(m_err.str().find("A=B"), std::string::npos) << m_err.str();
    EXPECT_EQ(m_out.str(), "");
}

TEST_F(CLIHandlersTest, GetEnvRefusesABundleEntryNoDotEnvLineCanGiveBack)
{
    VaultDocument document = CLITestVault::document();
    VaultItem odd = CLITestVault::item("BE2F3A4B-5C6D-4E7F-8A9B-0C1D2E3F4A5B", VaultItemKind::envSecret, "odd",
                                       SecretEnvironment::development);
    odd.envEntries = {CLITestVault::envEntry("GOOD", "1"), CLITestVault::envEntry("export A", "2"),
                      CLITestVault::envEntry("#B", "3")};
    document.items.push_back(odd);
    VaultStore(std::nullopt, VaultCryptoEngine::minimumKDFRounds, VaultStore::defaultMaxBackups,
               VaultStore::Ports {systemClock(), systemRandom()}).saveVault(document, CLITestVault::password);
    EXPECT_EQ(execute({"get", "odd", "--field", "env"}), CLIExitCode::success);
    // The "export " in front protects keys a .env reader would misread: "#B=3" would be a comment,
    // and "export A=2" would give the key A. With the prefix, a reader that strips one "export "
    // gets back the stored key.
    EXPECT_EQ(m_out.str(), "GOOD=1\nexport export A=2\nexport #B=3\n");

    odd.envEntries.push_back(CLITestVault::envEntry("C=D", "4"));
    // The list holds a copy of the item, so the entry added to odd has to be put back into the
    // document before saving.
    document.items.back() = odd;
    VaultStore(std::nullopt, VaultCryptoEngine::minimumKDFRounds, VaultStore::defaultMaxBackups,
               VaultStore::Ports {systemClock(), systemRandom()}).saveVault(document, CLITestVault::password);
    // For a bundle both fields refuse a key containing "=", which no prefix can protect. Standard
    // output stays empty, so the good entries ahead of it are not printed as a partial result.
    for (const char* field : {"env", "password"}) {
        SCOPED_TRACE(field);
        m_out.str("");
        m_err.str("");
        EXPECT_EQ(execute({"get", "odd", "--field", field}), CLIExitCode::failure);
        EXPECT_EQ(m_out.str(), "");
        EXPECT_NE(m_err.str().find("C=D"), std::string::npos) << m_err.str();
    }
}

TEST_F(CLIHandlersTest, FailuresWriteOneLineAndNothingOnStandardOutput)
{
    struct Case {
        Words arguments;
        std::int32_t exitCode;
    };
    // Words the tool cannot accept, such as an unknown command or field, give the usage code.
    // Well-formed requests that the vault cannot satisfy give failure: no such item, a login named
    // where a bundle is needed, or a vault that cannot be opened.
    const std::vector<Case> cases = {
        {{"nope"}, CLIExitCode::usage},
        {{"list", "--kind", "--json"}, CLIExitCode::usage},
        {{"get", "missing"}, CLIExitCode::failure},
        {{"get", "GitHub", "-f", "nope"}, CLIExitCode::usage},
        {{"run", "-b", "GitHub", "--", "x"}, CLIExitCode::failure},
        {{"audit", "--vault", "/nowhere"}, CLIExitCode::failure},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        m_out.str("");
        m_err.str("");
        EXPECT_EQ(execute(c.arguments), c.exitCode);
        EXPECT_EQ(m_out.str(), "");
        const std::string err = m_err.str();
        EXPECT_TRUE(err.starts_with("vornkelo: ")) << err;
        // One line break means one message and nothing else. The context supplies the password, so
        // no prompt is mixed into the error stream.
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    }
}

} // namespace
