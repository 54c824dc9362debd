// The tool reads a vault as the application does. A vault's text may say a key twice (another program wrote it, or
// someone edited it): the later value counts, so the items are the last `items` list, empty or not, and each item
// holds the last value of each of its keys. Every command that looks at items must then show, print, run and count
// what the application's own decoding of that text holds, never an item of a list it replaced.
#include <algorithm>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "CLITestDoubles.h"
#include "CLITestVault.h"
#include "ManualClock.h"
#include "SystemSources.h"
#include "VornTestEnvironment.h"
#include "kelo/cli/AuditCommand.h"
#include "kelo/cli/AuditPayload.h"
#include "kelo/cli/CLIExitCode.h"
#include "kelo/cli/ItemLookup.h"
#include "kelo/cli/VornKeloCLI.h"
#include "kelo/core/crypto/VaultCryptoEngine.h"
#include "kelo/core/crypto/VaultDidezoriroAuditor.h"
#include "kelo/core/models/ModelTestSupport.h"
#include "kelo/core/services/VaultItemCopySecret.h"
#include "kelo/core/services/VaultStore.h"
#include "vornkit/files/VornPrivateFile.h"

namespace {

namespace fs = std::filesystem;
using Words = std::vector<std::string>;
using ModelTest::jsonList;
using ModelTest::repeatedItemsDocument;

const std::string alpha =
    R"({"id":"A0000000-0000-4000-8000-000000000001","kind":"login","title":"Alpha","username":"al","password":"alpha-pw"})";
const std::string bravo =
    R"({"id":"B0000000-0000-4000-8000-000000000002","kind":"login","title":"Bravo","password":"bravo-pw"})";
const std::string charlie =
    R"({"id":"C0000000-0000-4000-8000-000000000003","kind":"secureNote","title":"Charlie","notes":"charlie-note"})";
const std::string tokenEntry =
    R"({"comment":"","id":"E0000000-0000-4000-8000-00000000000E","isSecret":true,"key":"TOKEN","value":"t-1"})";
const std::string bundle = R"({"id":"D0000000-0000-4000-8000-000000000004","kind":"envSecret","title":"Deploy env",)"
                           R"("envEntries":[)" + tokenEntry + "]}";

// An item whose keys are written in the order given, repeats included.
std::string itemOf(const std::string& members)
{
    return R"({"id":"F0000000-0000-4000-8000-00000000000F",)" + members + "}";
}

// Nesting the one-pass decoding does not walk, after the items: it hands them out, then the exact decoding reads the
// whole text again.
const std::string deepNesting = ",\"deep\":" + std::string(100, '[') + std::string(100, ']');
const std::string byteOrderMark = "\xEF\xBB\xBF";

// Every title and one query that finds nothing by title, for `get` and `run`.
const Words queries = {"Alpha", "Bravo", "Charlie", "Deploy env", "Zulu"};

class CLIRepeatedKeysTest : public VornTempHomeTest {
protected:
    void SetUp() override
    {
        VornTempHomeTest::SetUp();
        m_vault = makeFolder("vaults") / "repeated.vornvault";
    }

    void writeVaultText(const std::string& text) const
    {
        const std::vector<std::uint8_t> sealed = VaultCryptoEngine::encryptRaw(
            std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), CLITestVault::password,
            VaultCryptoEngine::minimumKDFRounds, systemRandom());
        VornPrivateFile::atomicWrite(m_vault, sealed);
    }

    // The document the application opens from the file, or nothing when it cannot open it.
    [[nodiscard]] std::optional<VaultDocument> applicationDocument() const
    {
        try {
            return VaultStore(m_vault.parent_path(), VaultCryptoEngine::minimumKDFRounds,
                              VaultStore::defaultMaxBackups, VaultStore::Ports{systemClock(), systemRandom()})
                .loadVault(m_vault, CLITestVault::password);
        } catch (const std::exception&) {
            return std::nullopt;
        }
    }

    struct Result {
        std::int32_t exitCode = 0;
        std::string out;
    };

    Result execute(Words words)
    {
        words.insert(words.begin() + 1, {"--vault", m_vault.string()});
        std::ostringstream out;
        std::ostringstream err;
        m_launcher.request.reset();
        VornKeloCLIContext context{.out = out,
                                   .err = err,
                                   .input = m_input,
                                   .launcher = m_launcher,
                                   .environmentPassword = VornSecureBuffer(std::string_view(CLITestVault::password)),
                                   .clock = m_clock,
                                   .random = systemRandom()};
        const std::int32_t exitCode = VornKeloCLI(context).execute(words);
        return Result{exitCode, out.str()};
    }

    fs::path m_vault;
    CLITestDoubles::FakeInput m_input;
    CLITestDoubles::RecordingLauncher m_launcher;
    ManualClock m_clock;
};

// The variables named TOKEN a run's child was given.
std::vector<std::string> tokenVariables(const std::vector<std::string>& environment)
{
    std::vector<std::string> tokens;
    std::copy_if(environment.begin(), environment.end(), std::back_inserter(tokens),
                 [](const std::string& variable) { return variable.starts_with("TOKEN="); });
    return tokens;
}

TEST_F(CLIRepeatedKeysTest, EveryCommandSeesTheItemsTheApplicationDecodes)
{
    struct Case {
        const char* name;
        std::string text;
        // The titles of the items the application keeps, in order; nothing when it cannot open the vault.
        std::optional<Words> titles;
    };
    const std::string alphaAndBravo = jsonList({alpha, bravo});
    const std::vector<Case> cases = {
        {"the later list empty", repeatedItemsDocument({alphaAndBravo, "[]"}), Words{}},
        {"the later list another", repeatedItemsDocument({alphaAndBravo, jsonList({charlie})}), Words{"Charlie"}},
        {"the later list shorter", repeatedItemsDocument({jsonList({alpha, bravo, bundle}), jsonList({bravo})}),
         Words{"Bravo"}},
        {"the later list longer", repeatedItemsDocument({jsonList({alpha}), jsonList({bravo, bundle, charlie})}),
         Words{"Bravo", "Deploy env", "Charlie"}},
        {"the earlier list empty", repeatedItemsDocument({"[]", alphaAndBravo}), Words{"Alpha", "Bravo"}},
        {"three lists, the last empty", repeatedItemsDocument({jsonList({alpha}), jsonList({bundle}), "[]"}), Words{}},
        {"a null between, the last list empty", repeatedItemsDocument({alphaAndBravo, "null", "[]"}), Words{}},
        {"a wrong element in a replaced list", repeatedItemsDocument({jsonList({alpha, "7"}), "[]"}), Words{}},
        {"a wrong element in the last list", repeatedItemsDocument({alphaAndBravo, jsonList({bundle, "7"})}),
         std::nullopt},
        {"null last", repeatedItemsDocument({alphaAndBravo, "null"}), std::nullopt},
        {"the later list empty, read by the exact decoding only",
         byteOrderMark + repeatedItemsDocument({alphaAndBravo, "[]"}), Words{}},
        {"the later list empty, the decoding started over", repeatedItemsDocument({alphaAndBravo, "[]"}, deepNesting),
         Words{}},
        {"the later list another, the decoding started over",
         repeatedItemsDocument({jsonList({alpha, bravo, bundle}), jsonList({charlie})}, deepNesting),
         Words{"Charlie"}},
        // Keys repeated inside an item: the later value is the item's.
        {"a title twice", repeatedItemsDocument({jsonList({itemOf(R"("title":"Alpha","password":"p","title":"Zulu")")})}),
         Words{"Zulu"}},
        {"a password twice",
         repeatedItemsDocument({jsonList({itemOf(R"("title":"Alpha","password":"first","password":"second")")})}),
         Words{"Alpha"}},
        {"trashed, then not",
         repeatedItemsDocument(
             {jsonList({itemOf(R"("title":"Alpha","password":"p","deletedAt":"2025-03-01T00:00:00Z","deletedAt":null)")})}),
         Words{"Alpha"}},
        {"not trashed, then trashed",
         repeatedItemsDocument(
             {jsonList({itemOf(R"("title":"Alpha","password":"p","deletedAt":null,"deletedAt":"2025-03-01T00:00:00Z")"),
                        bravo})}),
         Words{"Alpha", "Bravo"}},
        {"a bundle's kind, then a login's",
         repeatedItemsDocument(
             {jsonList({itemOf(R"("kind":"envSecret","title":"Deploy env","envEntries":[)" + tokenEntry +
                               R"(],"kind":"login")")})}),
         Words{"Deploy env"}},
        {"a bundle's entries, then none",
         repeatedItemsDocument({jsonList(
             {itemOf(R"("kind":"envSecret","title":"Deploy env","envEntries":[)" + tokenEntry + R"(],"envEntries":[])")})}),
         Words{"Deploy env"}},
        {"the later list's items repeat keys",
         repeatedItemsDocument({alphaAndBravo, jsonList({itemOf(R"("title":"Bravo","title":"Charlie","password":"c")")})}),
         Words{"Charlie"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeVaultText(c.text);
        const std::optional<VaultDocument> application = applicationDocument();
        ASSERT_EQ(application.has_value(), c.titles.has_value());
        if (application) {
            Words titles;
            for (const VaultItem& item : application->items) {
                titles.push_back(item.title);
            }
            ASSERT_EQ(titles, *c.titles);
        }
        if (!application) {
            // What the application cannot open, no command opens.
            for (const Words& words : {Words{"list"}, Words{"list", "--json"}, Words{"get", "Alpha"}, Words{"audit"},
                                       Words{"run", "--bundle", "Deploy env", "--", "/bin/true"}}) {
                SCOPED_TRACE(words.front());
                const Result result = execute(words);
                EXPECT_EQ(result.exitCode, CLIExitCode::failure);
                EXPECT_EQ(result.out, "");
                EXPECT_FALSE(m_launcher.request.has_value());
            }
            continue;
        }
        const std::vector<const VaultItem*> shown = ItemLookup::untrashedItems(application->items);

        // list: one row for each item not in the trash, in order.
        const Result json = execute({"list", "--json"});
        EXPECT_EQ(json.exitCode, CLIExitCode::success);
        const nlohmann::json rows = nlohmann::json::parse(json.out);
        EXPECT_EQ(rows.size(), shown.size()) << json.out;
        for (std::size_t place = 0; place < std::min(rows.size(), shown.size()); ++place) {
            EXPECT_EQ(rows[place]["id"], shown[place]->id.string());
            EXPECT_EQ(rows[place]["title"], shown[place]->title);
            EXPECT_EQ(rows[place]["kind"], rawValue(shown[place]->kind));
        }
        const Result text = execute({"list"});
        EXPECT_EQ(text.exitCode, CLIExitCode::success);
        if (shown.empty()) {
            EXPECT_EQ(text.out, "No items found.\n");
        } else {
            EXPECT_EQ(static_cast<std::size_t>(std::count(text.out.begin(), text.out.end(), '\n')), shown.size())
                << text.out;
        }

        // audit: the report of the application's document.
        const Result audit = execute({"audit", "--json"});
        EXPECT_EQ(audit.exitCode, CLIExitCode::success);
        const VaultDidezoriroReport report = VaultDidezoriroAuditor::audit(
            *application, {}, m_clock.now(), AuditCommand::staleThresholdDays, {}, systemRandom());
        EXPECT_EQ(nlohmann::json::parse(audit.out), nlohmann::json(AuditPayload::from(report)));

        for (const std::string& query : queries) {
            SCOPED_TRACE(query);
            // get: the secret of the item the application's items give, or no item at all.
            const VaultItem* item = ItemLookup::findItem(query, shown);
            const Result secret = execute({"get", query});
            EXPECT_EQ(secret.exitCode, item != nullptr ? CLIExitCode::success : CLIExitCode::failure);
            EXPECT_EQ(secret.out, item != nullptr ? effectiveCopySecret(*item) + "\n" : "");

            // get of an env key: the item's own entries.
            const Result token = execute({"get", query, "-f", "TOKEN"});
            if (item == nullptr) {
                EXPECT_EQ(token.exitCode, CLIExitCode::failure);
            } else if (const auto entry = std::find_if(item->envEntries.begin(), item->envEntries.end(),
                                                       [](const EnvEntry& e) { return e.key == "TOKEN"; });
                       entry != item->envEntries.end()) {
                EXPECT_EQ(token.exitCode, CLIExitCode::success);
                EXPECT_EQ(token.out, entry->value + "\n");
            } else {
                EXPECT_EQ(token.exitCode, CLIExitCode::usage);
            }
            EXPECT_EQ(token.out.empty(), token.exitCode != CLIExitCode::success);

            // run: the bundle the application's items give, with its variables, or none.
            const VaultItem* found =
                ItemLookup::findItem(query, ItemLookup::untrashedItems(application->items, VaultItemKind::envSecret));
            const Result run = execute({"run", "--bundle", query, "--", "/bin/true"});
            EXPECT_EQ(run.exitCode, found != nullptr ? m_launcher.status : CLIExitCode::failure);
            ASSERT_EQ(m_launcher.request.has_value(), found != nullptr);
            if (found != nullptr) {
                std::vector<std::string> expected;
                for (const EnvEntry& variable : found->envEntries) {
                    expected.push_back(variable.key + "=" + variable.value);
                }
                EXPECT_EQ(tokenVariables(m_launcher.request->environment), tokenVariables(expected));
            }
        }
    }
}

} // namespace
