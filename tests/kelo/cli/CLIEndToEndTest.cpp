/*
 * Starts the built command-line tool as a real process against vaults in a temporary home, and
 * checks its exit code, standard output and standard error. SetUp seals a known document at the
 * default vault path; a test may then replace or remove that vault, or add another, before it
 * starts the tool through run or runUnlocked. Both paths end in run, which compares the folder
 * tree before and after, so each of these starts also shows that the tool changed no file. Usage
 * errors end with 2, failures over the vault, the password or the lookup with 1, and the run
 * command passes on its child's status.
 */
#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <sstream>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "CLIProcessHarness.h"
#include "CLITestVault.h"
#include "SystemSources.h"
#include "VornTestEnvironment.h"
#include "kelo/core/crypto/OTPEngine.h"
#include "kelo/core/crypto/VaultCryptoEngine.h"
#include "kelo/core/crypto/VaultDidezoriroAuditor.h"
#include "kelo/core/services/KeloSettingsStore.h"
#include "kelo/core/services/VaultStore.h"
#include "vornkit/files/VornPrivateFile.h"

namespace {

namespace fs = std::filesystem;
using CLIProcessHarness::Invocation;
using CLIProcessHarness::Outcome;

// The lowest round count the engine names. SetUp seals a vault for every test and each unlocking
// derives the key again, so a higher count would slow the whole suite.
constexpr std::uint32_t testRounds = VaultCryptoEngine::minimumKDFRounds;
// Used in two ways: to hand the password to the tool, and to search a child's environment for a
// variable that must be gone.
constexpr const char* passwordVariable = "VORNKELO_MASTER_PASSWORD";

// Compared as a whole, so a changed word, space or version number in the tool's help has to be
// changed here too.
const std::string helpText =
    "vornkelo v1.2.0 (build 120) \u2014 ZarquelOn Offline Secret & Developer Vault CLI\n"
    "\n"
    "USAGE:\n"
    "  vornkelo <command> [options]\n"
    "\n"
    "COMMANDS:\n"
    "  list [--kind login|env|ssh|db|api|note|card|passkey] [--json]\n"
    "      List active items in your encrypted .vornvault.\n"
    "\n"
    "  get <title-or-id> [--field password|username|url|totp|env|notes] [--totp]\n"
    "      Print a secret field or live 6-digit TOTP code to stdout.\n"
    "\n"
    "  run --bundle <name-or-id> -- <command> [args...]\n"
    "      Inject encrypted .env bundle variables directly into a child process\n"
    "      without writing plaintext .env files to disk.\n"
    "\n"
    "  audit [--json]\n"
    "      Run 100% offline Didezoriro security health audit on your vault.\n"
    "\n"
    "  gen [--length N] [--no-symbols] | [--passphrase --words N --lang en|tr]\n"
    "      Generate a CSPRNG password or Diceware passphrase.\n"
    "\n"
    "  version\n"
    "      Show CLI version.\n"
    "\n"
    "GLOBAL OPTIONS:\n"
    "  --vault <path>       Path to .vornvault (defaults to active VornKelo vault)\n"
    "  --password-stdin     Read master password from stdin (or set VORNKELO_MASTER_PASSWORD)\n";

// Stands for a --vault value of no characters at all. A value made of spaces is another case and
// falls back to the active vault, as VaultPathResolution shows.
const std::string emptyVaultError = "vornkelo: --vault needs a path to a .vornvault file; it was given an empty one "
                                    "(leave --vault out to use the active vault).\n";

// A row holds the first eight characters of the identifier, the kind padded to 11 characters, the
// environment padded to 8, and the title. "[2FA]" follows only where a usable TOTP secret exists,
// so the item titled "Blank TOTP" goes without it. The order is that of the document, not of the
// titles.
const std::string allRows = "1A2B3C4D  [login      ]  [DEV     ]  GitHub [2FA]\n"
                            "2B3C4D5E  [envSecret  ]  [STAGING ]  api-env\n"
                            "3C4D5E6F  [paymentCard]  [PROD    ]  Visa\n"
                            "4D5E6F70  [sshKey     ]  [PERSONAL]  deploy key\n"
                            "5E6F7081  [secureNote ]  [PERSONAL]  Recovery codes\n"
                            "FB000000  [login      ]  [PERSONAL]  Other site\n"
                            "7A8B9C0D  [login      ]  [PERSONAL]  FB\n"
                            "8B9C0D1E  [apiToken   ]  [PERSONAL]  Blank TOTP\n";

// Gives each test a fresh default vault in the temporary home, plus the helpers that seal vaults
// and start the tool.
class CLIEndToEndTest : public VornTempHomeTest {
protected:
    void SetUp() override
    {
        // The base class comes first because it sets up the temporary home, and the default
        // directory asked for on the next line has to lie inside it.
        VornTempHomeTest::SetUp();
        m_defaultVault = VaultStore::defaultDirectory() / "default.vornvault";
        writeVault(m_defaultVault, CLITestVault::document());
    }

    // Saves through the real VaultStore, so the tool reads a vault written by the same code the
    // application's core uses. Tests call it again on the default path to replace what SetUp
    // wrote.
    static void writeVault(const fs::path& target, const VaultDocument& document)
    {
        VaultStore(target.parent_path(), testRounds, VaultStore::defaultMaxBackups, VaultStore::Ports {systemClock(), systemRandom()}).saveVault(document, CLITestVault::password, target);
    }

    // Runs the binary and checks that no file under the temporary root changed, the vault above all.
    Outcome run(const Invocation& invocation) const
    {
        // Vaults, links and settings a test needs must be in place before this snapshot: a change
        // between the two snapshots is counted as the tool's.
        const CLIProcessHarness::TreeSnapshot before = CLIProcessHarness::snapshot(root());
        Outcome outcome = CLIProcessHarness::run(invocation);
        EXPECT_EQ(before, CLIProcessHarness::snapshot(root())) << "the tool changed a file";
        return outcome;
    }

    // With the master password in the environment variable.
    Outcome runUnlocked(std::vector<std::string> arguments) const
    {
        return run(Invocation{.arguments = std::move(arguments),
                              .environment = {{passwordVariable, CLITestVault::password}}});
    }

    // Computes the code the tool should print, with a 30 second step, six digits and SHA-1. The
    // time is a parameter so that a test can ask for the code at both ends of a run.
    static std::string currentCode(std::chrono::system_clock::time_point at)
    {
        return OTPEngine::generateTOTP(CLITestVault::totpSecret, at, 30, 6, OTPAlgorithm::sha1);
    }

    // The path the tool falls back to when neither --vault nor the settings name another vault.
    // Tests that must do without a vault remove the file found here.
    fs::path m_defaultVault;
};

TEST_F(CLIEndToEndTest, HelpAndVersionNeedNoVault)
{
    // With the vault gone, a command that tried to open it would fail, so success shows that these
    // words are answered without one.
    fs::remove(m_defaultVault);
    struct Case {
        std::vector<std::string> arguments;
        std::string expected;
    };
    const std::string version = "vornkelo v1.2.0 (build 120) \u2014 ZarquelOn Offline Secret CLI\n";
    // No words at all give the help, and so does a leading "--", after which "ls" is not taken as
    // a command. The flags are matched without regard to case, as "--HELP" shows, and words after
    // the command, such as "list" or "--json", change nothing.
    const std::vector<Case> cases = {
        {{}, helpText},
        {{"--", "ls"}, helpText},
        {{"help", "list"}, helpText},
        {{"-h"}, helpText},
        {{"--HELP"}, helpText},
        {{"version", "--json"}, version},
        {{"-v"}, version},
        {{"--version"}, version},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        const Outcome outcome = run(Invocation{.arguments = c.arguments});
        EXPECT_EQ(outcome.exitCode, 0);
        EXPECT_EQ(outcome.out, c.expected);
        EXPECT_EQ(outcome.err, "");
    }
}

// ICU and libcrypto are linked into the tool, not relocated from shared copies at every start.
TEST_F(CLIEndToEndTest, TheToolLoadsNoSharedICUOrLibcrypto)
{
    // The dynamic loader lists what it maps and stops before the program runs.
    const Outcome outcome = run(Invocation{.arguments = {"version"}, .environment = {{"LD_TRACE_LOADED_OBJECTS", "1"}}});
    EXPECT_EQ(outcome.exitCode, 0);
    // This comes before the loop for a reason: if the loader had printed nothing, the checks for
    // absent libraries would pass on empty output. Finding the C library proves that there is a
    // listing to search.
    EXPECT_NE(outcome.out.find("libc.so"), std::string::npos) << outcome.out;
    for (const char* library : {"libicuuc", "libicui18n", "libicudata", "libcrypto"}) {
        EXPECT_EQ(outcome.out.find(library), std::string::npos) << library << " in\n" << outcome.out;
    }
}

TEST_F(CLIEndToEndTest, UnknownCommandIsAUsageErrorNamingTheLowerCasedWord)
{
    // The word is lowered before it is looked up and quoted, so "FOO" comes back as 'foo'. The
    // --json after it does not turn the error into JSON.
    const Outcome outcome = run(Invocation{.arguments = {"FOO", "--json"}});
    EXPECT_EQ(outcome.exitCode, 2);
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err, "vornkelo: Unknown command 'foo'. Run 'vornkelo --help' for usage.\n");
}

TEST_F(CLIEndToEndTest, ListPrintsAlignedRowsOfActiveItemsInDocumentOrder)
{
    // The command word is matched without regard to case, and "ls" is an alias, so the three
    // spellings must print the same rows.
    for (const char* command : {"list", "LIST", "ls"}) {
        SCOPED_TRACE(command);
        const Outcome outcome = runUnlocked({command});
        EXPECT_EQ(outcome.exitCode, 0);
        EXPECT_EQ(outcome.out, allRows);
        EXPECT_EQ(outcome.err, "");
    }
}

TEST_F(CLIEndToEndTest, ListFiltersByKindAliasIgnoringCase)
{
    // "SSH" is a short name from the --kind list, not the kind's own name, which the row prints as
    // sshKey. A filter that compared raw kind names would find nothing.
    const Outcome outcome = runUnlocked({"list", "--kind", "SSH"});
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_EQ(outcome.out, "4D5E6F70  [sshKey     ]  [PERSONAL]  deploy key\n");
}

TEST_F(CLIEndToEndTest, ListJsonWritesSortedPrettyRows)
{
    // The keys of an object are sorted by name, but the objects keep the document's order: GitHub,
    // Other site, FB. Values are written in full where the text rows shorten them, so DEV becomes
    // "development". Fields without a value stay in as empty strings, which gives every object the
    // same keys.
    const Outcome outcome = runUnlocked({"list", "-k", "login", "--json"});
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_EQ(outcome.out, "[\n"
                           "  {\n"
                           "    \"attachmentCount\": 0,\n"
                           "    \"environment\": \"development\",\n"
                           "    \"hasTOTP\": true,\n"
                           "    \"id\": \"1A2B3C4D-5E6F-4A1B-8C2D-3E4F5A6B7C8D\",\n"
                           "    \"kind\": \"login\",\n"
                           "    \"title\": \"GitHub\",\n"
                           "    \"url\": \"https://github.com/login\",\n"
                           "    \"username\": \"octo\"\n"
                           "  },\n"
                           "  {\n"
                           "    \"attachmentCount\": 0,\n"
                           "    \"environment\": \"personal\",\n"
                           "    \"hasTOTP\": false,\n"
                           "    \"id\": \"FB000000-0000-4000-8000-000000000001\",\n"
                           "    \"kind\": \"login\",\n"
                           "    \"title\": \"Other site\",\n"
                           "    \"url\": \"\",\n"
                           "    \"username\": \"\"\n"
                           "  },\n"
                           "  {\n"
                           "    \"attachmentCount\": 0,\n"
                           "    \"environment\": \"personal\",\n"
                           "    \"hasTOTP\": false,\n"
                           "    \"id\": \"7A8B9C0D-1E2F-4A3B-8C4D-5E6F7A8B9C0D\",\n"
                           "    \"kind\": \"login\",\n"
                           "    \"title\": \"FB\",\n"
                           "    \"url\": \"\",\n"
                           "    \"username\": \"\"\n"
                           "  }\n"
                           "]\n");
}

// The vault's text written as given, sealed with the test password.
void writeVaultText(const fs::path& file, const std::string& text)
{
    // Encrypts the bytes as they are, without going through the document encoder, so a test can
    // seal JSON that the encoder would not write, such as a key given twice. The span only borrows
    // the text's bytes, which therefore have to live until the call returns.
    const std::vector<std::uint8_t> sealed = VaultCryptoEngine::encryptRaw(
        std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), CLITestVault::password, testRounds,
        systemRandom());
    // Takes the place of the vault that SetUp saved when the path is the default one.
    VornPrivateFile::atomicWrite(file, sealed);
}

TEST_F(CLIEndToEndTest, ListShowsEachItemOnceWhenTheExactDecodingTakesOver)
{
    // Nesting the one-pass decoding does not walk, after the items: it hands every item out, then leaves the
    // document to the exact decoding, which hands them out again from the first.
    std::string text(VaultDocument::encode(CLITestVault::document()).view());
    // The last character of the encoded text is the brace that closes the root object. Inserting
    // just before it makes "deep" the last member, so the items have already been read when the
    // nesting is met. The hundred opening brackets are matched by a hundred closing ones, so the
    // text is still valid JSON.
    text.insert(text.size() - 1, ",\"deep\":" + std::string(100, '[') + std::string(100, ']'));
    writeVaultText(m_defaultVault, text);

    // Had the rows of the first pass been kept when the second one began, the eight items would
    // show as sixteen.
    EXPECT_EQ(runUnlocked({"list"}).out, allRows);
    const Outcome json = runUnlocked({"list", "--json"});
    EXPECT_EQ(json.exitCode, 0);
    EXPECT_EQ(nlohmann::json::parse(json.out).size(), 8u);
}

TEST_F(CLIEndToEndTest, ALaterListOfItemsReplacesTheEarlierForListAndGet)
{
    // The items key written twice, as in the tree the later list is the vault's: the earlier one's items are
    // handed out first, then the later one's from the first place.
    VaultDocument later = CLITestVault::document();
    // The later list lacks its first item, so GitHub exists only in the earlier one and shows
    // which list was used.
    later.items.erase(later.items.begin()); // GitHub
    std::string text(VaultDocument::encode(CLITestVault::document()).view());
    const std::string laterText(VaultDocument::encode(later).view());
    // Cuts the items member out of the encoded text, from its key up to the comma before
    // "schemaVersion". This relies on the encoder writing "schemaVersion" straight after the items
    // and no spaces around the colon; if its key order or spacing changes, these two searches have
    // to change with it.
    const std::size_t itemsAt = laterText.find(R"("items":)");
    const std::size_t itemsEnd = laterText.find(R"(,"schemaVersion")");
    // The slice carries no comma of its own, so one is put in front. Placed before the closing
    // brace, the second items member comes after everything else in the object.
    text.insert(text.size() - 1, "," + laterText.substr(itemsAt, itemsEnd - itemsAt));
    writeVaultText(m_defaultVault, text);

    // GitHub was already handed out from the earlier list when the later one begins. A get that
    // printed at the first match would show its password here, so the output must be held back
    // until the whole document is read.
    const Outcome github = runUnlocked({"get", "GitHub", "-f", "password"});
    EXPECT_NE(github.exitCode, 0);
    EXPECT_EQ(github.out, "");
    EXPECT_EQ(runUnlocked({"get", "visa"}).out, "4111111111111111\n");
    // The eight items of the full document without GitHub.
    const Outcome json = runUnlocked({"list", "--json"});
    EXPECT_EQ(nlohmann::json::parse(json.out).size(), 7u);
}

TEST_F(CLIEndToEndTest, ListOfAVaultWithEverythingInTheTrashIsEmpty)
{
    // Trashed items are not listed. For a reader the empty result is a sentence, for a script it
    // is an empty array that still parses, and neither counts as a failure.
    writeVault(m_defaultVault, CLITestVault::allTrashed());
    const Outcome text = runUnlocked({"list"});
    EXPECT_EQ(text.exitCode, 0);
    EXPECT_EQ(text.out, "No items found.\n");
    const Outcome json = runUnlocked({"list", "--json"});
    EXPECT_EQ(json.exitCode, 0);
    EXPECT_EQ(json.out, "[]\n");
}

TEST_F(CLIEndToEndTest, UsageErrorsComeBeforeTheVaultIsTouched)
{
    // No vault and no password at all: words alone decide these.
    fs::remove(m_defaultVault);
    struct Case {
        std::vector<std::string> arguments;
        std::string error;
    };
    // The rows for get and run leave out a title, a bundle or a command, and options such as
    // --totp do not make up for it. The path x.vornvault names no file, yet the error is about the
    // words and not about a missing vault, which shows the order of the checks. An empty --vault
    // is refused by list, get, audit and run alike, wherever it stands among the words.
    const std::vector<Case> cases = {
        {{"list", "--kind", "foo"}, "vornkelo: Invalid --kind 'foo'. Valid: login, env, ssh, db, api, note, card, passkey.\n"},
        {{"get"}, "vornkelo: Usage: vornkelo get <title-or-id> [--field password|username|url|totp|env|notes] [--totp]\n"},
        {{"get", "--vault", "x.vornvault", "--password-stdin", "--totp"},
         "vornkelo: Usage: vornkelo get <title-or-id> [--field password|username|url|totp|env|notes] [--totp]\n"},
        {{"run", "--bundle", "api"}, "vornkelo: Usage: vornkelo run --bundle <name-or-id> -- <command> [args...]\n"},
        {{"run", "--", "env"}, "vornkelo: Usage: vornkelo run --bundle <name-or-id> -- <command> [args...]\n"},
        {{"run", "--bundle", "", "--", "env"}, "vornkelo: Usage: vornkelo run --bundle <name-or-id> -- <command> [args...]\n"},
        {{"list", "--vault", ""}, emptyVaultError},
        {{"list", "--json", "--vault", "", "--kind", "ssh"}, emptyVaultError},
        {{"get", "GitHub", "--vault", ""}, emptyVaultError},
        {{"audit", "--vault", "", "--json"}, emptyVaultError},
        {{"run", "--bundle", "api-env", "--vault", "", "--", "env"}, emptyVaultError},
        // The last --vault counts: an empty one after a path is still empty.
        {{"list", "--vault", "x.vornvault", "--vault", ""}, emptyVaultError},
        // The one-word form with nothing after "=" is the same empty path.
        {{"list", "--vault="}, emptyVaultError},
        {{"get", "GitHub", "--vault="}, emptyVaultError},
        {{"audit", "--json", "--vault="}, emptyVaultError},
        {{"run", "--vault=", "--bundle", "api-env", "--", "env"}, emptyVaultError},
        {{"list", "--vault", "x.vornvault", "--vault="}, emptyVaultError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        const Outcome outcome = run(Invocation{.arguments = c.arguments});
        EXPECT_EQ(outcome.exitCode, 2);
        EXPECT_EQ(outcome.out, "");
        EXPECT_EQ(outcome.err, c.error);
    }
}

TEST_F(CLIEndToEndTest, MissingVaultFailsWithoutAskingForThePassword)
{
    // Neither the folder nor the file exists, and the message has to name the full path.
    const fs::path missing = root() / "nowhere" / "gone.vornvault";
    // Standard input holds a password: it must stay unread, so no prompt and no "required" error either.
    const Outcome outcome = run(Invocation{.arguments = {"list", "--vault", missing.string(), "--password-stdin"},
                                           .standardInput = std::string(CLITestVault::password) + "\n"});
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err, "vornkelo: Vault file not found: " + missing.string() + "\n");
}

TEST_F(CLIEndToEndTest, AVaultPathThatCannotBeAFileIsNamedForWhatItIs)
{
    // The link points at its own name, so following it leads back to itself without end. The
    // second case goes through the same link as if it were a folder.
    const fs::path loop = root() / "loop.vornvault";
    fs::create_symlink("loop.vornvault", loop);
    // This link can be read, but its target does not exist. The tool reports it as a missing file
    // under the link's own path, not the target's.
    const fs::path dangling = root() / "dangling.vornvault";
    fs::create_symlink("gone.vornvault", dangling);
    struct Case {
        std::string vault;
        int exitCode;
        std::string error;
    };
    const std::vector<Case> cases = {
        {loop.string(), 1, "vornkelo: Vault path is a loop of symbolic links: " + loop.string() + "\n"},
        {(loop / "inner.vornvault").string(), 1,
         "vornkelo: Vault path is a loop of symbolic links: " + (loop / "inner.vornvault").string() + "\n"},
        {dangling.string(), 1, "vornkelo: Vault file not found: " + dangling.string() + "\n"},
        // An unset variable's empty value never stands for the default vault: a usage error.
        {"", 2, emptyVaultError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.vault);
        for (const char* command : {"list", "get", "audit"}) {
            std::vector<std::string> arguments = {command, "--vault", c.vault, "--password-stdin"};
            // Without a title, get would stop at its usage error before it looked at the path. The
            // title goes in at index 1, directly after the command word.
            if (std::string_view(command) == "get") {
                arguments.insert(arguments.begin() + 1, "GitHub");
            }
            const Outcome outcome = run(Invocation{.arguments = arguments,
                                                   .standardInput = std::string(CLITestVault::password) + "\n"});
            EXPECT_EQ(outcome.exitCode, c.exitCode) << command;
            EXPECT_EQ(outcome.out, "") << command;
            EXPECT_EQ(outcome.err, c.error) << command;
        }
    }
}

TEST_F(CLIEndToEndTest, VaultOptionTakesTheNextWordWhateverItLooksLike)
{
    // The word after --vault is taken as the path even though it looks like an option, so --json
    // no longer asks for JSON. A relative path is resolved against the working folder, which is
    // set here so that the full path in the message is known.
    const fs::path work = makeFolder("work");
    const Outcome outcome = run(Invocation{.arguments = {"list", "--vault", "--json", "x"},
                                           .environment = {{passwordVariable, CLITestVault::password}},
                                           .workingDirectory = work});
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_EQ(outcome.err, "vornkelo: Vault file not found: " + (work / "--json").string() + "\n");

    // As the last word it is dropped, and the default vault is used.
    const Outcome dropped = runUnlocked({"list", "--vault"});
    EXPECT_EQ(dropped.exitCode, 0);
    EXPECT_EQ(dropped.out, allRows);

    // Options are case-sensitive: --VAULT is an ordinary word that list ignores.
    const Outcome upper = runUnlocked({"list", "--VAULT", "/nowhere.vornvault"});
    EXPECT_EQ(upper.exitCode, 0);
    EXPECT_EQ(upper.out, allRows);
}

// --vault=PATH names the vault as --vault PATH does, for every command that opens one: the default vault, which
// the words would otherwise fall back to, holds none of these items.
TEST_F(CLIEndToEndTest, VaultOptionTakesItsPathAfterAnEqualsSign)
{
    // A second vault away from the default path, so that a result shows which of the two was
    // opened.
    const fs::path other = home() / "vaults" / "other.vornvault";
    VaultDocument document;
    // The items reuse identifiers from the default document, but with other titles and values, so
    // an expected text such as "Other login" tells the two vaults apart where the identifier would
    // not.
    VaultItem login = CLITestVault::item(CLITestVault::githubId, VaultItemKind::login, "Other login",
                                         SecretEnvironment::personal);
    login.password = "other-password";
    VaultItem bundle = CLITestVault::item(CLITestVault::bundleId, VaultItemKind::envSecret, "other-env",
                                          SecretEnvironment::personal);
    bundle.envEntries = {CLITestVault::envEntry("ONLY_IN_OTHER", "yes")};
    document.items = {login, bundle};
    writeVault(other, document);
    const std::string path = "--vault=" + other.string();
    struct Case {
        std::vector<std::string> arguments;
        std::string expectedPart;
    };
    // These rows are searched for a part of the output, since env and audit print more than the
    // test cares about. No shell stands between the test and the tool, so the tilde in
    // "--vault=~/vaults/other.vornvault" reaches the tool as written and the tool itself has to
    // expand it. The line breaks around ONLY_IN_OTHER=yes make the match cover a whole line.
    const std::vector<Case> cases = {
        {{"list", path}, "1A2B3C4D  [login      ]  [PERSONAL]  Other login\n"},
        {{"ls", "--json", path}, "\"title\": \"other-env\""},
        {{"get", "Other login", path}, "other-password\n"},
        {{"get", "--vault=~/vaults/other.vornvault", "Other login"}, "other-password\n"},
        {{"run", path, "--bundle", "other-env", "--", "/usr/bin/env"}, "\nONLY_IN_OTHER=yes\n"},
        {{"audit", "--json", path}, "\"totalItems\": 2,"},
        // The last --vault wins, whichever form each has.
        {{"list", "--vault", m_defaultVault.string(), path}, "Other login"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        const Outcome outcome = runUnlocked(c.arguments);
        EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
        EXPECT_NE(outcome.out.find(c.expectedPart), std::string::npos) << outcome.out;
    }

    // A path that is not there is named as given after the "=".
    const Outcome missing = runUnlocked({"list", "--vault=" + (root() / "gone.vornvault").string()});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(missing.err, "vornkelo: Vault file not found: " + (root() / "gone.vornvault").string() + "\n");
}

TEST_F(CLIEndToEndTest, VaultPathResolution)
{
    const fs::path other = home() / "vaults" / "other.vornvault";
    // One item with a row of its own is enough to tell this vault from the default one in the
    // checks below.
    VaultDocument small;
    small.vaultName = "other";
    VaultItem only = CLITestVault::item(CLITestVault::cardId, VaultItemKind::paymentCard, "Other card",
                                        SecretEnvironment::personal);
    small.items.push_back(only);
    writeVault(other, small);
    const std::string otherRow = "3C4D5E6F  [paymentCard]  [PERSONAL]  Other card\n";

    // A leading tilde of --vault is the home folder.
    EXPECT_EQ(runUnlocked({"list", "--vault", "~/vaults/other.vornvault"}).out, otherRow);

    // A relative path is taken against the current folder.
    const Outcome relative = run(Invocation{.arguments = {"list", "--vault", "vaults/other.vornvault"},
                                            .environment = {{passwordVariable, CLITestVault::password}},
                                            .workingDirectory = home()});
    EXPECT_EQ(relative.out, otherRow);

    // The application's active vault replaces the default one, and a blank --vault falls back to it.
    KeloSettings settings;
    settings.activeVaultPath = other.string();
    // Saved in the store's default place, where the tool looks for its settings as well. The save
    // has to be finished before the tool starts, since the tool is a separate process that reads
    // the file itself.
    KeloSettingsStore(std::nullopt, KeloSettingsStore::WarningSink {}, systemClock()).save(settings);
    EXPECT_EQ(runUnlocked({"list"}).out, otherRow);
    // Two spaces are not the empty value that gives a usage error: they count as no choice, so the
    // active vault is opened.
    EXPECT_EQ(runUnlocked({"list", "--vault", "  "}).out, otherRow);

    // The stored path is used as stored: no tilde expansion.
    settings.activeVaultPath = "~/vaults/other.vornvault";
    KeloSettingsStore(std::nullopt, KeloSettingsStore::WarningSink {}, systemClock()).save(settings);
    const fs::path work = makeFolder("work");
    const Outcome stored = run(Invocation{.arguments = {"list"},
                                          .environment = {{passwordVariable, CLITestVault::password}},
                                          .workingDirectory = work});
    EXPECT_EQ(stored.exitCode, 1);
    // The expected path has a folder literally named "~" below the working folder. The tool fails
    // on it and does not fall back to the default vault, although that one exists and would open.
    EXPECT_EQ(stored.err, "vornkelo: Vault file not found: " + (work / "~/vaults/other.vornvault").string() + "\n");

    // Settings that do not decode are the defaults: the default vault.
    VornTestFiles::writeText(KeloSettingsStore(std::nullopt, KeloSettingsStore::WarningSink {},
                                               systemClock()).settingsURL(), "{ not json");
    EXPECT_EQ(runUnlocked({"list"}).out, allRows);
}

TEST_F(CLIEndToEndTest, WrongPasswordReportsTheVaultErrorInTheInterfaceLanguage)
{
    // The message names the vault by its file name, not its full path. A wrong password and a
    // damaged vault share one text, so the error does not say which of the two it was.
    const Outcome english = run(Invocation{.arguments = {"list"}, .environment = {{passwordVariable, "wrong"}}});
    EXPECT_EQ(english.exitCode, 1);
    EXPECT_EQ(english.out, "");
    EXPECT_EQ(english.err, "vornkelo: Failed to unlock default.vornvault: Incorrect master password or vault "
                           "integrity check failed.\n");

    // LANGUAGE switches only the vault's own error text. The words in front of it, "Failed to
    // unlock", stay English, so a script can still match them.
    const Outcome turkish =
        run(Invocation{.arguments = {"list"}, .environment = {{passwordVariable, "wrong"}, {"LANGUAGE", "tr"}}});
    EXPECT_EQ(turkish.exitCode, 1);
    EXPECT_EQ(turkish.err, "vornkelo: Failed to unlock default.vornvault: Ana parola yanl\u0131\u015f veya kasa "
                           "b\u00fct\u00fcnl\u00fck do\u011frulamas\u0131 ba\u015far\u0131s\u0131z.\n");
}

TEST_F(CLIEndToEndTest, AFolderAtTheVaultPathFailsToUnlockAndIsNamed)
{
    const fs::path folder = makeFolder("folder.vornvault");
    // Trailing slashes would leave an empty file name, so they are dropped before the name is
    // taken: "folder.vornvault//" is still called folder.vornvault. The root has no name to fall
    // back on and is shown as "/".
    const std::pair<std::string, std::string> cases[] = {
        {folder.string(), "folder.vornvault"},
        {folder.string() + "/", "folder.vornvault"},
        {folder.string() + "//", "folder.vornvault"},
        {"/", "/"},
    };
    for (const auto& [given, named] : cases) {
        SCOPED_TRACE(given);
        const Outcome outcome = runUnlocked({"list", "--vault", given});
        EXPECT_EQ(outcome.exitCode, 1);
        // Only the start is compared. The reason after the colon is left open, so the test does
        // not depend on its wording.
        EXPECT_TRUE(outcome.err.starts_with("vornkelo: Failed to unlock " + named + ": ")) << outcome.err;
    }
}

TEST_F(CLIEndToEndTest, PasswordFromStandardInput)
{
    const std::string password = CLITestVault::password;
    struct Case {
        std::string name;
        std::string input;
        int exitCode;
        std::string error;
    };
    const std::string required =
        "vornkelo: Master password is required. Use interactive TTY, --password-stdin, or VORNKELO_MASTER_PASSWORD.\n";
    const std::string wrong = "vornkelo: Failed to unlock default.vornvault: Incorrect master password or vault "
                              "integrity check failed.\n";
    // Line ends around the password are not part of it, be it a line feed, a carriage return with
    // one, or U+2028, and empty lines before it are skipped. Spaces do belong to it, so the padded
    // password is simply wrong. Input that is empty, blank lines only or not valid UTF-8 counts as
    // no password. The last row sends 70000 bytes, over the bound of 65536, and gets an error of
    // its own rather than being cut short and tried.
    const std::vector<Case> cases = {
        {"bare", password, 0, ""},
        {"line feed", password + "\n", 0, ""},
        {"carriage return and line feed", password + "\r\n", 0, ""},
        {"leading line feeds", "\n\n" + password + "\n", 0, ""},
        {"line separator", password + "\u2028", 0, ""},
        {"spaces stay", " " + password + " \n", 1, wrong},
        {"empty", "", 1, required},
        {"only line feeds", "\n\r\n", 1, required},
        {"not UTF-8", password + "\xff\n", 1, required},
        {"longer than the bound", std::string(70000, 'a'), 1,
         "vornkelo: Master password input is longer than 65536 bytes.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The variable holds the right password: with the flag it must not be consulted.
        const Outcome outcome = run(Invocation{.arguments = {"get", "GitHub", "--password-stdin"},
                                               .standardInput = c.input,
                                               .environment = {{passwordVariable, password}}});
        EXPECT_EQ(outcome.exitCode, c.exitCode);
        EXPECT_EQ(outcome.err, c.error);
        EXPECT_EQ(outcome.out, c.exitCode == 0 ? "gh-secret-1\n" : "");
    }
}

TEST_F(CLIEndToEndTest, PasswordFromTheEnvironmentVariable)
{
    // Without --field, a login prints its password, so this one line also proves that the vault
    // was unlocked.
    const Outcome unlocked = runUnlocked({"get", "GitHub"});
    EXPECT_EQ(unlocked.exitCode, 0);
    EXPECT_EQ(unlocked.out, "gh-secret-1\n");

    // Empty counts as absent; standard input is no terminal, so there is no prompt either.
    const Outcome empty = run(Invocation{.arguments = {"get", "GitHub"}, .environment = {{passwordVariable, ""}}});
    EXPECT_EQ(empty.exitCode, 1);
    EXPECT_EQ(empty.err, "vornkelo: Master password is required. Use interactive TTY, --password-stdin, or "
                         "VORNKELO_MASTER_PASSWORD.\n");
    // The variable is taken out of the child's environment explicitly, so the test also holds
    // where the shell that runs the tests has it set.
    const Outcome absent = run(Invocation{.arguments = {"get", "GitHub"}, .removeFromEnvironment = {passwordVariable}});
    EXPECT_EQ(absent.exitCode, 1);
    EXPECT_EQ(absent.err, empty.err);
}

// The title is matched first and without regard to case, then the beginning of an identifier, then
// other fields of the item. Words left over after the options are joined with a space, so "get
// deploy key" finds the item without quotes.
TEST_F(CLIEndToEndTest, GetPrintsTheChosenField)
{
    struct Case {
        std::vector<std::string> arguments;
        std::string out;
    };
    // Field names ignore case and have short forms such as "user". Other names are looked up among
    // custom fields and env keys: "port" gives 3000, the first of the two PORT entries, although
    // run uses the last. A --field with no word after it is dropped. For api-env the plain get
    // prints the whole bundle followed by an empty line, while "--field env" prints it without
    // that line. GitHub has no env entries, so "dotenv" prints nothing and still succeeds.
    const std::vector<Case> cases = {
        {{"get", "GitHub"}, "gh-secret-1\n"},
        {{"get", "github", "--field", "USERNAME"}, "octo\n"},
        {{"get", "GitHub", "-f", "user"}, "octo\n"},
        {{"get", "GitHub", "-f", "secret"}, "gh-secret-1\n"},
        {{"get", "GitHub", "-f", "url"}, "https://github.com/login\n"},
        {{"get", "GitHub", "-f", "notes"}, "first note\n"},
        {{"get", "GitHub", "--totp", "--field", "url"}, "https://github.com/login\n"},
        {{"get", "GitHub", "-f", "Api_Key"}, "custom-api\n"},
        {{"get", "GitHub", "--field"}, "gh-secret-1\n"},
        {{"get", "api-env", "-f", "api_key"}, "env-api-key\n"},
        {{"get", "api-env", "-f", "port"}, "3000\n"},
        {{"get", "api-env"}, "PORT=3000\nDATABASE_URL=postgres://db.local/app\nPORT=4000\napi_key=env-api-key\n\n"},
        {{"get", "api-env", "--field", "env"}, "PORT=3000\nDATABASE_URL=postgres://db.local/app\nPORT=4000\napi_key=env-api-key\n"},
        {{"get", "GitHub", "-f", "dotenv"}, ""},
        {{"get", "visa"}, "4111111111111111\n"},
        {{"get", "deploy", "key"}, "ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAIExample deploy\n"},
        {{"get", "Recovery codes"}, "code-1\ncode-2\n"},
        // The title "FB" wins over the item whose identifier begins with "fb".
        {{"get", "fb"}, "fb-secret\n"},
        // Eight characters or more of an identifier select it, in any case.
        {{"get", "fb000000"}, "other-secret\n"},
        {{"get", "1a2b3c4d-5e6f-4a1b-8c2d-3e4f5a6b7c8d"}, "gh-secret-1\n"},
        // The search over item fields: the kind's raw value.
        {{"get", "paymentcard"}, "4111111111111111\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        const Outcome outcome = runUnlocked(c.arguments);
        EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
        EXPECT_EQ(outcome.out, c.out);
        EXPECT_EQ(outcome.err, "");
    }
}

TEST_F(CLIEndToEndTest, GetTotpPrintsTheCurrentCode)
{
    // The later of --field and --totp decides: here --totp after "--field url" gives the code,
    // while "--totp --field url" in the test above gives the address. "2FA" is another name for
    // the same field.
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"get", "GitHub", "--totp"}, {"get", "GitHub", "--field", "url", "--totp"},
          {"get", "GitHub", "-f", "2FA"}}) {
        SCOPED_TRACE(testing::PrintToString(arguments));
        // The clock is read on both sides of the run because the tool takes its own time in
        // between. With steps of 30 seconds, a run that crosses one boundary still matches one of
        // the two codes.
        const auto before = std::chrono::system_clock::now();
        const Outcome outcome = runUnlocked(arguments);
        const auto after = std::chrono::system_clock::now();
        EXPECT_EQ(outcome.exitCode, 0);
        // A step boundary may fall during the run.
        EXPECT_TRUE(outcome.out == currentCode(before) + "\n" || outcome.out == currentCode(after) + "\n")
            << outcome.out;
    }
}

TEST_F(CLIEndToEndTest, GetFailures)
{
    struct Case {
        std::vector<std::string> arguments;
        int exitCode;
        std::string error;
    };
    // A query without a match and an item without a usable secret end with 1, while an unknown
    // field name ends with 2 as a usage error, though it can be judged only with the item at hand.
    // The field is quoted in lower case, 'bogus', but the query and the title keep their spelling.
    // A trashed item is reported as if it did not exist.
    const std::vector<Case> cases = {
        {{"get", "nothing like it"}, 1, "vornkelo: No vault item matched 'nothing like it'.\n"},
        {{"get", "Trashed login"}, 1, "vornkelo: No vault item matched 'Trashed login'.\n"},
        {{"get", "Blank TOTP", "--totp"}, 1, "vornkelo: Item 'Blank TOTP' does not have a valid TOTP configuration.\n"},
        {{"get", "Visa", "-f", "otp"}, 1, "vornkelo: Item 'Visa' does not have a valid TOTP configuration.\n"},
        {{"get", "GitHub", "--field", "Bogus"}, 2,
         "vornkelo: Unknown field 'bogus'. Valid: password, username, url, totp, env, notes, or a custom field / env "
         "key name.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        const Outcome outcome = runUnlocked(c.arguments);
        EXPECT_EQ(outcome.exitCode, c.exitCode);
        EXPECT_EQ(outcome.out, "");
        EXPECT_EQ(outcome.err, c.error);
    }
}

TEST_F(CLIEndToEndTest, ListShowsControlCharactersInTitlesVisiblyOnOneRow)
{
    // Adds a ninth item whose title holds an escape sequence, a line feed and text shaped like
    // another row.
    writeVault(m_defaultVault, CLITestVault::withHostileItem());
    const Outcome outcome = runUnlocked({"list"});
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_EQ(outcome.out, allRows + "9C0D1E2F  [login      ]  [PROD    ]  Trap\\x1b]0;owned\\x07\\x0aFAKE0000  "
                                     "[login      ]  Bank\\x7f\\u009b2J [2FA]\n");
}

TEST_F(CLIEndToEndTest, ListJsonEscapesControlCharactersAndKeepsTheTextExact)
{
    writeVault(m_defaultVault, CLITestVault::withHostileItem());
    const Outcome outcome = runUnlocked({"list", "--json"});
    ASSERT_EQ(outcome.exitCode, 0);
    // JSON itself demands escapes only below 0x20. The tool also escapes U+007F and U+009B, which
    // a terminal could act on if they were printed raw.
    EXPECT_NE(outcome.out.find(R"("title": "Trap\u001b]0;owned\u0007\nFAKE0000  [login      ]  Bank\u007f\u009b2J")"),
              std::string::npos)
        << outcome.out;
    EXPECT_NE(outcome.out.find(R"("username": "user\u009b31m")"), std::string::npos) << outcome.out;
    const nlohmann::json rows = nlohmann::json::parse(outcome.out);
    ASSERT_EQ(rows.size(), 9U);
    // The escapes must change only how the text is written: once parsed, the title equals the
    // original character for character. Index 8 is the ninth row, the item added after the eight
    // usual ones.
    EXPECT_EQ(rows[8]["title"], CLITestVault::hostileTitle);
    for (const char byte : outcome.out) {
        const auto value = static_cast<unsigned char>(byte);
        // Line feeds are let through because the pretty printing itself uses them. Bytes from 0x80
        // up pass too, as they belong to ordinary UTF-8 text; U+009B is covered by the search for
        // its escape above.
        EXPECT_TRUE(value != 0x7F && (value >= 0x20 || byte == '\n')) << "raw control byte " << int(value);
    }
}

TEST_F(CLIEndToEndTest, GetIntoAPipeKeepsEveryByteOfTheValue)
{
    writeVault(m_defaultVault, CLITestVault::withHostileItem());
    struct Case {
        std::vector<std::string> arguments;
        std::string expected;
    };
    // Here the output goes to a program, which needs the value itself, so nothing is escaped,
    // unlike in list and in error messages. The bytes C2 9B are U+009B in UTF-8. The literal is
    // split before "31m" because a hex escape takes in every hex digit that follows, and "\x9b31"
    // would be read as one number.
    const std::vector<Case> cases = {
        {{"get", "9c0d1e2f"}, CLITestVault::hostilePassword + "\n"},
        {{"get", "9c0d1e2f", "--field", "notes"}, CLITestVault::hostileNotes + "\n"},
        {{"get", "9c0d1e2f", "--field", "username"}, std::string("user") + "\xc2\x9b" + "31m\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        const Outcome outcome = runUnlocked(c.arguments);
        EXPECT_EQ(outcome.exitCode, 0);
        EXPECT_EQ(outcome.out, c.expected);
        EXPECT_EQ(outcome.err, "");
    }
}

TEST_F(CLIEndToEndTest, ErrorMessagesShowQuotedControlCharactersVisibly)
{
    writeVault(m_defaultVault, CLITestVault::withHostileItem());
    // A vault name with an escape sequence and a line feed in it. The file is not created, since
    // the error about its absence is what gets checked.
    const fs::path strangeVault = root() / "odd\x1b[8mname\n.vornvault";
    struct Case {
        std::vector<std::string> arguments;
        int exitCode;
        std::string error;
    };
    // The quoted text can come from the command word, an option's value, the query, an item's
    // title or a path, and each is shown in the same visible form. A byte that is not valid UTF-8,
    // such as the one ending "such\xff", is written in hex as well. The item is picked by
    // identifier, so its title reaches the message from the vault and not from the arguments.
    const std::vector<Case> cases = {
        {{"\x1b]0;x\x07"}, 2, "vornkelo: Unknown command '\\x1b]0;x\\x07'. Run 'vornkelo --help' for usage.\n"},
        {{"list", "--kind", "\x1b[31m\n"}, 2,
         "vornkelo: Invalid --kind '\\x1b[31m\\x0a'. Valid: login, env, ssh, db, api, note, card, passkey.\n"},
        {{"get", "no\x1b[2Jsuch\xff"}, 1, "vornkelo: No vault item matched 'no\\x1b[2Jsuch\\xff'.\n"},
        {{"get", "9c0d1e2f", "--totp"}, 1,
         "vornkelo: Item 'Trap\\x1b]0;owned\\x07\\x0aFAKE0000  [login      ]  Bank\\x7f\\u009b2J' does not have a "
         "valid TOTP configuration.\n"},
        {{"get", "GitHub", "--field", "\x1b[1m"}, 2,
         "vornkelo: Unknown field '\\x1b[1m'. Valid: password, username, url, totp, env, notes, or a custom field / "
         "env key name.\n"},
        {{"list", "--vault", strangeVault.string()}, 1,
         "vornkelo: Vault file not found: " + (root() / "odd\\x1b[8mname\\x0a.vornvault").string() + "\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        const Outcome outcome = runUnlocked(c.arguments);
        EXPECT_EQ(outcome.exitCode, c.exitCode);
        EXPECT_EQ(outcome.out, "");
        EXPECT_EQ(outcome.err, c.error);
    }
}

TEST_F(CLIEndToEndTest, RunInjectsTheBundleAndHidesTheMasterPassword)
{
    // /usr/bin/env without arguments prints the environment it was given.
    const Outcome outcome = runUnlocked({"run", "-b", "api", "--", "/usr/bin/env"});
    EXPECT_EQ(outcome.exitCode, 0);
    // "api" is enough to find the bundle titled api-env. That bundle has PORT twice, 3000 and then
    // 4000, and the child must see the later value alone. The line break in front of the name ties
    // the match to the start of a line.
    EXPECT_NE(outcome.out.find("\nPORT=4000\n"), std::string::npos) << outcome.out;
    EXPECT_EQ(outcome.out.find("PORT=3000"), std::string::npos);
    EXPECT_NE(outcome.out.find("\nDATABASE_URL=postgres://db.local/app\n"), std::string::npos);
    EXPECT_NE(outcome.out.find("\napi_key=env-api-key\n"), std::string::npos);
    // The child keeps the environment the tool was started with, and the bundle is added to it.
    EXPECT_NE(outcome.out.find("\nHOME=" + home().string() + "\n"), std::string::npos);
    // Both the name and the value are searched for: a variable left in place but emptied would
    // still be found by its name, and a copy under another name by its value.
    EXPECT_EQ(outcome.out.find(passwordVariable), std::string::npos);
    EXPECT_EQ(outcome.out.find(CLITestVault::password), std::string::npos);

    // Also when the password came from standard input while the variable was set.
    const Outcome fromStdin = run(Invocation{.arguments = {"run", "--password-stdin", "api-env", "--", "env"},
                                             .standardInput = std::string(CLITestVault::password) + "\n",
                                             .environment = {{passwordVariable, "set but unused"}}});
    EXPECT_EQ(fromStdin.exitCode, 0);
    EXPECT_NE(fromStdin.out.find("\nPORT=4000\n"), std::string::npos);
    EXPECT_EQ(fromStdin.out.find(passwordVariable), std::string::npos);
}

TEST_F(CLIEndToEndTest, TheToolForbidsCoreFilesForItselfAndWhatItRuns)
{
    // The limit is set before anything is read and passes to the child unchanged, so the child shows it.
    const Outcome outcome = runUnlocked({"run", "-b", "api", "--", "/bin/cat", "/proc/self/limits"});
    ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
    // The line in /proc/self/limits has the soft limit first and the hard limit second after its
    // label, separated by spaces, so the stream's >> reads them in that order.
    const std::size_t line = outcome.out.find("Max core file size");
    ASSERT_NE(line, std::string::npos) << outcome.out;
    std::istringstream fields(outcome.out.substr(line + std::string_view("Max core file size").size()));
    std::string soft;
    std::string hard;
    fields >> soft >> hard;
    EXPECT_EQ(soft, "0");
    // The hard limit counts as much as the soft one: a process may raise its soft limit up to the
    // hard one, so only a hard limit of 0 keeps an ordinary child from turning core files on
    // again.
    EXPECT_EQ(hard, "0");
}

TEST_F(CLIEndToEndTest, RunLeavesNoMasterPasswordInTheToolsOwnProcessEnvironment)
{
    // The child reads its parent's environment block while the tool still waits for it.
    const Outcome outcome = runUnlocked(
        {"run", "-b", "api", "--", "/bin/sh", "-c",
         "readlink /proc/$PPID/exe && tr '\\000' '\\n' </proc/$PPID/environ && echo END"});
    EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
    // The first line shows which program the shell's parent is. If another process stood in
    // between, the environment read next would be that one's and would prove nothing about the
    // tool.
    ASSERT_TRUE(outcome.out.starts_with(fs::canonical(CLIProcessHarness::binaryPath()).string() + "\n")) << outcome.out;
    // The commands are joined by &&, so END appears only if the environment could be read. Without
    // this a failed read would look like an environment without the password.
    ASSERT_TRUE(outcome.out.ends_with("\nEND\n")) << outcome.out;
    // HOME shows that the block still had its usual content when it was read, so the missing
    // password is not due to an empty block.
    EXPECT_NE(outcome.out.find("\nHOME=" + home().string() + "\n"), std::string::npos) << outcome.out;
    EXPECT_EQ(outcome.out.find(CLITestVault::password), std::string::npos) << outcome.out;
}

TEST_F(CLIEndToEndTest, RunStartsTheProgramWithNoSignalIgnored)
{
    // The tool ignores SIGPIPE (and, while a child runs, the keyboard's signals) for itself only: a program that
    // inherited an ignored SIGPIPE would go on writing into a closed pipe.
    const Outcome outcome = runUnlocked({"run", "-b", "api", "--", "/bin/grep", "^SigIgn:", "/proc/self/status"});
    ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
    ASSERT_TRUE(outcome.out.starts_with("SigIgn:\t")) << outcome.out;
    // SigIgn is a hex mask in which signal n has bit n - 1. Ignored signals stay ignored across
    // exec, so what grep finds about itself is what the tool handed on.
    const unsigned long long ignored = std::stoull(outcome.out.substr(std::string_view("SigIgn:\t").size()), nullptr, 16);
    // The classic signals 1 to 31 (the real-time ones above belong to the C library's threads).
    EXPECT_EQ(ignored & 0x7FFFFFFFULL, 0ULL) << outcome.out;
    // The mask above covers this bit too, but a check of its own names the signal that matters
    // most. SIGPIPE is 13 on Linux, so the bit is 1 << 12, or 0x1000.
    EXPECT_EQ(ignored & (1ULL << (SIGPIPE - 1)), 0ULL) << outcome.out;
}

TEST_F(CLIEndToEndTest, RunPassesWordsUnchangedAndNeverThroughAShell)
{
    // printf repeats its format for each remaining word, so "%s|" shows where one word ends and
    // the next begins. A shell would have replaced $PORT, which the bundle sets, split "a b" and
    // expanded the star. Only the first "--" separates the tool's words from the command; the
    // second one is passed on.
    const Outcome outcome = runUnlocked({"run", "--bundle", "api", "--", "printf", "%s|", "$PORT", "a b", "--", "*"});
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_EQ(outcome.out, "$PORT|a b|--|*|");

    // A command word that looks like an option of env is still the program's name.
    const Outcome optionLike = runUnlocked({"run", "-b", "api", "--", "--version"});
    // 127 means that no program of that name was found. Had env taken the word as its own option,
    // it would have printed its version and ended with 0.
    EXPECT_EQ(optionLike.exitCode, 127);
    EXPECT_EQ(optionLike.out, "");
}

TEST_F(CLIEndToEndTest, RunEndsWithTheChildsStatus)
{
    struct Case {
        std::vector<std::string> command;
        int exitCode;
    };
    // A child ended by a signal gives 128 plus the signal's number, as shells do: 143 for TERM and
    // 137 for KILL. The bare name "sh" is found through PATH.
    const std::vector<Case> cases = {
        {{"/bin/sh", "-c", "exit 3"}, 3},
        {{"sh", "-c", "exit 0"}, 0},
        {{"/bin/sh", "-c", "kill -TERM $$"}, 128 + 15},
        {{"/bin/sh", "-c", "kill -KILL $$"}, 128 + 9},
        {{"no-such-program-anywhere"}, 127}, // env's own status
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.command));
        std::vector<std::string> arguments = {"run", "-b", "api", "--"};
        arguments.insert(arguments.end(), c.command.begin(), c.command.end());
        EXPECT_EQ(runUnlocked(arguments).exitCode, c.exitCode);
    }
}

TEST_F(CLIEndToEndTest, RunReportsAProgramThatCannotStart)
{
    const Outcome outcome = runUnlocked({"run", "-b", "api", "--", "/nonexistent/tool", "-x"});
    // A path that cannot be started gives the same status as an unknown name, 127, but here the
    // message is the tool's own and carries the system's reason.
    EXPECT_EQ(outcome.exitCode, 127);
    EXPECT_EQ(outcome.err, "vornkelo: Failed to launch '/nonexistent/tool': No such file or directory\n");
}

TEST_F(CLIEndToEndTest, RunFailures)
{
    const Outcome missing = runUnlocked({"run", "-b", "nothing", "--", "env"});
    // The command, env, would have ended with 0, so a status of 1 is the tool's own.
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(missing.err, "vornkelo: No .env bundle matched 'nothing'.\n");
    // Only env-secret items are bundles.
    const Outcome notABundle = runUnlocked({"run", "-b", "GitHub", "--", "env"});
    EXPECT_EQ(notABundle.exitCode, 1);
    EXPECT_EQ(notABundle.err, "vornkelo: No .env bundle matched 'GitHub'.\n");
}

TEST_F(CLIEndToEndTest, RunChildReadsTheToolsStandardInputUnlessItGaveThePassword)
{
    const Outcome shared = run(Invocation{.arguments = {"run", "-b", "api", "--", "/bin/cat"},
                                          .standardInput = "piped text\n",
                                          .environment = {{passwordVariable, CLITestVault::password}}});
    // The password came through the variable, so standard input is untouched and cat receives the
    // text unchanged.
    EXPECT_EQ(shared.exitCode, 0);
    EXPECT_EQ(shared.out, "piped text\n");

    // Standard input went to the password, so the child reads the null device.
    const Outcome nullDevice = run(
        Invocation{.arguments = {"run", "--password-stdin", "-b", "api", "--", "/bin/readlink", "/proc/self/fd/0"},
                   .standardInput = std::string(CLITestVault::password) + "\n"});
    EXPECT_EQ(nullDevice.exitCode, 0);
    // readlink reports the target of its own descriptor 0, so the output names exactly what the
    // child was given to read. Otherwise the child would share the stream that carried the
    // password.
    EXPECT_EQ(nullDevice.out, "/dev/null\n");
}

TEST_F(CLIEndToEndTest, GenPrintsOnePasswordWithoutAnyVault)
{
    fs::remove(m_defaultVault);
    // gen needs no vault, so the path x is not looked at, and the words after "--" are ignored as
    // well.
    const Outcome plain = run(Invocation{.arguments = {"gen", "--vault", "x", "--", "more", "words"}});
    EXPECT_EQ(plain.exitCode, 0);
    // The default length of 24 characters plus the line feed.
    ASSERT_EQ(plain.out.size(), 25u) << plain.out;
    EXPECT_EQ(plain.out.back(), '\n');

    const Outcome passphrase = run(Invocation{.arguments = {"generate", "-p", "-w", "4", "-s", "+"}});
    EXPECT_EQ(passphrase.exitCode, 0);
    // Four words have three separators between them. The count holds because the words themselves
    // contain no plus sign.
    EXPECT_EQ(std::count(passphrase.out.begin(), passphrase.out.end(), '+'), 3) << passphrase.out;

    const Outcome noSymbols = run(Invocation{.arguments = {"gen", "--length", "40", "--no-symbols"}});
    // Forty characters plus the line feed, which the loop below leaves out by taking the first 40.
    ASSERT_EQ(noSymbols.out.size(), 41u);
    for (char c : noSymbols.out.substr(0, 40)) {
        // The cast is needed because std::isalnum is undefined for negative values, and a plain
        // char may be negative.
        EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c))) << noSymbols.out;
    }
}

TEST_F(CLIEndToEndTest, AuditPrintsTheReportAsTextOrJson)
{
    writeVault(m_defaultVault, CLITestVault::allTrashed());
    // The report is made in the test process only to get the summary sentence; the other figures
    // are spelled out below. The 180 days match the "Stale (>180d)" line of the tool's output.
    const VaultDidezoriroReport report =
        VaultDidezoriroAuditor::audit(CLITestVault::allTrashed(), {}, std::chrono::system_clock::now(), 180, {},
                                      systemRandom());

    // audit ignores --kind, so the report is still about the whole vault. Trashed items are not
    // counted, and a vault without active items scores the full 100.
    const Outcome text = runUnlocked({"audit", "--kind", "login"});
    EXPECT_EQ(text.exitCode, 0);
    EXPECT_EQ(text.out, "VornKelo Didezoriro Health Score: 100/100 (0 active items)\n"
                        "  Weak passwords:     0\n"
                        "  Reused groups:      0\n"
                        "  Missing 2FA:        0\n"
                        "  Stale (>180d):      0\n"
                        "  Expiring cards:     0\n"
                        "Summary: " +
                            report.summaryEN + "\n");

    const Outcome json = runUnlocked({"audit", "--json"});
    EXPECT_EQ(json.exitCode, 0);
    // The keys are in alphabetical order, and the summary is the same English sentence that the
    // text form prints.
    EXPECT_EQ(json.out, "{\n"
                        "  \"expiringCardCount\": 0,\n"
                        "  \"healthScore\": 100,\n"
                        "  \"missing2FACount\": 0,\n"
                        "  \"reusedGroupCount\": 0,\n"
                        "  \"staleCount\": 0,\n"
                        "  \"summary\": \"" +
                            report.summaryEN +
                            "\",\n"
                            "  \"totalItems\": 0,\n"
                            "  \"weakCount\": 0\n"
                            "}\n");
}

// The summary scripts read says the same words for every count, one included.
TEST_F(CLIEndToEndTest, AuditSummaryKeepsItsWordsForACountOfOne)
{
    // All items of this document are in the trash, so the two logins added below are the only ones
    // the audit counts.
    VaultDocument document = CLITestVault::allTrashed();
    for (const char* title : {"Mail", "Forum"}) {
        VaultItem login = VaultItem::makeNew(VaultItemKind::login, title, SecretEnvironment::personal, systemClock(),
                                             systemRandom());
        // Both logins share one password, which is strong enough not to count as weak. The two
        // items form one reused group, so the count is 1 and not 2.
        login.password = "Xq7#mP2$vL9@wR4!kT6&";
        document.items.push_back(login);
    }
    writeVault(m_defaultVault, document);
    // The plural stays in "1 reused groups", so a script can search for the same words whatever
    // the number is.
    const std::string summary = "0 weak, 1 reused groups, 0 missing 2FA, 0 stale, 0 plaintext .env files.";

    const Outcome text = runUnlocked({"audit"});
    EXPECT_EQ(text.exitCode, 0);
    EXPECT_NE(text.out.find("  Reused groups:      1\n"), std::string::npos) << text.out;
    EXPECT_TRUE(text.out.ends_with("Summary: " + summary + "\n")) << text.out;

    const Outcome json = runUnlocked({"audit", "--json"});
    EXPECT_EQ(json.exitCode, 0);
    // at() throws when the key is missing, so a renamed key fails the test as well as a wrong
    // value does.
    EXPECT_EQ(nlohmann::json::parse(json.out).at("summary"), summary) << json.out;
    EXPECT_EQ(nlohmann::json::parse(json.out).at("reusedGroupCount"), 1) << json.out;
}

TEST_F(CLIEndToEndTest, AuditCountsTheFindingsOfTheVault)
{
    // The expected figures come from the same auditor, called directly on the same document. The
    // test therefore checks that the tool feeds it the right items and prints its results, not the
    // audit rules themselves.
    const VaultDidezoriroReport report =
        VaultDidezoriroAuditor::audit(CLITestVault::document(), {}, std::chrono::system_clock::now(), 180, {},
                                      systemRandom());
    const Outcome text = runUnlocked({"audit"});
    EXPECT_EQ(text.exitCode, 0);
    const std::string expectedFirst = "VornKelo Didezoriro Health Score: " + std::to_string(report.healthScore) +
                                      "/100 (" + std::to_string(report.totalItems) + " active items)\n";
    EXPECT_TRUE(text.out.starts_with(expectedFirst)) << text.out;
    EXPECT_NE(text.out.find("  Weak passwords:     " + std::to_string(report.weakItems.size()) + "\n"),
              std::string::npos)
        << text.out;
    // Makes sure the sample vault has at least one weak password, so the comparison above is not
    // just zero against zero.
    EXPECT_GT(report.weakItems.size(), 0u);

    // If the vault does not open, nothing goes to standard output, so a script cannot mistake a
    // failure for a report.
    const Outcome failure = run(Invocation{.arguments = {"audit"}, .environment = {{passwordVariable, "wrong"}}});
    EXPECT_EQ(failure.exitCode, 1);
    EXPECT_EQ(failure.out, "");
}

} // namespace
