/*
 * Exercises the settings store against real files under a temporary home: what it returns, what it
 * writes and what it leaves behind when something goes wrong. The fixture gives the tests a folder
 * path, a clock that stays at one second and a shared list of warnings. A typical test puts text,
 * a folder, a FIFO or a socket where settings.json belongs, loads, saves, then inspects the
 * record, the reported problem and the names in the folder. Loading leaves the disk as it was,
 * while a save over undecodable content first sets that content aside under a name stamped from
 * the clock.
 */
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ManualClock.h"
#include "SystemSources.h"
#include "VornTestEnvironment.h"
#include "kelo/core/services/KeloSettingsStore.h"
#include "kelo/core/services/VaultStore.h"

namespace {

namespace fs = std::filesystem;

// Shared state for the store tests. The store is built on demand rather than held here, so a test
// can first prepare the folder, or put something else in its place.
class KeloSettingsStoreTest : public VornTempHomeTest {
protected:
    void SetUp() override
    {
        // The base class has to run first, because root() supplies the temporary home that the
        // folder path is built on. The folder itself is not created, which lets tests check that
        // loading does not create it either.
        VornTempHomeTest::SetUp();
        m_folder = root() / "app-data";
    }

    // The warning callback captures this and appends to m_warnings, so a store must not outlive
    // the fixture that made it.
    [[nodiscard]] KeloSettingsStore makeStore()
    {
        return KeloSettingsStore(m_folder, [this](const std::string& message) { m_warnings.push_back(message); }, m_clock);
    }

    // A record whose values lie inside the clamped ranges, so clamping changes nothing and a round
    // trip can be compared with it directly. Most fields differ from the defaults, so a load that
    // fell back to defaults would not match.
    [[nodiscard]] static KeloSettings edited()
    {
        return KeloSettings::clamped({.autoLockMinutes = 15,
                                      .lockOnSleep = false,
                                      .clipboardClearSeconds = 60,
                                      .enableTouchID = true,
                                      .defaultTOTPDigits = 8,
                                      .hideDockIcon = true,
                                      .startInMenuBarOnly = false,
                                      .showDemoTip = false,
                                      .language = VornLanguage::tr,
                                      .activeVaultPath = "/home/me/vaults/work.vornvault",
                                      .recentVaultPaths = {"/home/me/vaults/work.vornvault", "/tmp/x.vornvault"}});
    }

    // Lists what the folder holds, hidden names included, so a leftover file makes an exact
    // comparison fail. The folder has to exist, since the iterator throws otherwise.
    [[nodiscard]] std::vector<std::string> filesInFolder() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(m_folder)) {
            names.push_back(entry.path().filename().string());
        }
        // Directory iteration has no defined order, so the names are sorted before being compared
        // with a fixed list.
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path m_folder;
    // 2026-03-04 05:06:07 UTC
    ManualClock m_clock{std::chrono::system_clock::time_point(std::chrono::seconds(1'772'600'767))};
    std::vector<std::string> m_warnings;
};

} // namespace

TEST_F(KeloSettingsStoreTest, DefaultStoreUsesTheDataFolder)
{
    // With no folder given the store picks the default one; the empty callback shows that a
    // warning handler is optional here.
    const KeloSettingsStore store(std::nullopt, {}, systemClock());
    EXPECT_EQ(store.settingsURL(), VaultStore::defaultDirectory() / "settings.json");
    EXPECT_EQ(store.load(), KeloSettings{});
    // Neither building the store nor loading from it may create the data folder.
    EXPECT_FALSE(fs::exists(VaultStore::defaultDirectory()));
}

TEST_F(KeloSettingsStoreTest, LoadWithoutAFileGivesDefaultsAndCreatesNothing)
{
    const KeloSettingsStore store = makeStore();
    EXPECT_EQ(store.load(), KeloSettings{});
    EXPECT_FALSE(fs::exists(m_folder));
}

TEST_F(KeloSettingsStoreTest, SaveThenLoadRoundTripsPrivately)
{
    const KeloSettingsStore store = makeStore();
    EXPECT_TRUE(store.save(edited()));
    EXPECT_EQ(store.load(), edited());
    EXPECT_TRUE(m_warnings.empty());
    // Owner-only modes on both file and folder: vault paths are kept from other users of the
    // machine.
    EXPECT_EQ(VornTestFiles::modeOf(store.settingsURL()), 0600u);
    EXPECT_EQ(VornTestFiles::modeOf(m_folder), 0700u);
    // The exact list also proves that the write left no temporary file beside the settings.
    EXPECT_EQ(filesInFolder(), std::vector<std::string>{"settings.json"});

    KeloSettings withoutPath = edited();
    withoutPath.activeVaultPath.reset();
    store.save(withoutPath);
    EXPECT_EQ(store.load(), withoutPath);
    // An absent path is left out of the text altogether instead of being written as null.
    EXPECT_EQ(VornTestFiles::readText(store.settingsURL()).find("activeVaultPath"), std::string::npos);
}

TEST_F(KeloSettingsStoreTest, FileHasSortedKeysOnePerLineAndEscapedSlashes)
{
    const KeloSettingsStore store = makeStore();
    store.save(edited());
    const std::string text = VornTestFiles::readText(store.settingsURL());
    const std::vector<std::string> keys = {"activeVaultPath", "autoLockMinutes", "clipboardClearSeconds",
                                           "defaultTOTPDigits", "enableTouchID", "hideDockIcon", "language",
                                           "lockOnSleep", "recentVaultPaths", "showDemoTip", "startInMenuBarOnly"};
    // Starting at 0 works for the first key too, because the opening brace comes before it and its
    // position is therefore above 0. Each later key must be found further on than the one before,
    // which proves the sorted order.
    std::size_t previous = 0;
    for (const std::string& key : keys) {
        const std::size_t at = text.find("\"" + key + "\"");
        ASSERT_NE(at, std::string::npos) << key;
        EXPECT_GT(at, previous) << key;
        previous = at;
    }
    EXPECT_NE(text.find(R"("\/home\/me\/vaults\/work.vornvault")"), std::string::npos) << text;
    // A quote followed directly by a slash would mean that a path had been written without
    // escaping.
    EXPECT_EQ(text.find("\"/home"), std::string::npos);
    EXPECT_NE(text.find("\n  \"autoLockMinutes\": 15,\n"), std::string::npos) << text;
}

TEST_F(KeloSettingsStoreTest, PartialAndWrongFilesLoadAsTheDocumentedRecords)
{
    const KeloSettingsStore store = makeStore();
    fs::create_directories(m_folder);
    struct Case {
        const char* name;
        std::string text;
        KeloSettings expected;
    };
    // Zero differs from the default of 5, so this record shows that the single stored key was read
    // while the others kept their defaults.
    KeloSettings never;
    never.autoLockMinutes = 0;
    const std::vector<Case> cases = {
        {"empty object", "{}", KeloSettings{}},
        {"one key", R"({"autoLockMinutes": 0})", never},
        {"a wrong type loses the valid keys too", R"({"autoLockMinutes": "5", "enableTouchID": true})", KeloSettings{}},
        {"not JSON", "{\"autoLockMinutes\": ", KeloSettings{}},
        {"empty file", "", KeloSettings{}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VornTestFiles::writeText(store.settingsURL(), c.text);
        EXPECT_EQ(store.load(), c.expected);
        EXPECT_EQ(VornTestFiles::readText(store.settingsURL()), c.text) << "loading never rewrites the file";
    }
}

TEST_F(KeloSettingsStoreTest, SavingOverAnUndecodableFileKeepsACopyOfIt)
{
    const KeloSettingsStore store = makeStore();
    fs::create_directories(m_folder);
    const std::string handEdited = R"({"autoLockMinutes": "10", "recentVaultPaths": ["/home/me/a.vornvault"]})";
    VornTestFiles::writeText(store.settingsURL(), handEdited);
    EXPECT_EQ(store.load(), KeloSettings{});

    // The save itself detects that the existing file cannot be decoded and keeps its bytes under a
    // name made from the clock's UTC time, 05:06:07 on 2026-03-04. The earlier load did not touch
    // the file.
    store.save(edited());
    EXPECT_EQ(store.load(), edited());
    EXPECT_EQ(filesInFolder(), (std::vector<std::string>{"settings.json", "settings.json.corrupt-20260304-050607"}));
    EXPECT_EQ(VornTestFiles::readText(m_folder / "settings.json.corrupt-20260304-050607"), handEdited);

    // A decodable file is simply replaced; a second bad file in the same second gets its own copy.
    store.save(KeloSettings{});
    // Still two files: the record just replaced was decodable, so no further copy was made.
    EXPECT_EQ(filesInFolder().size(), 2u);
    VornTestFiles::writeText(store.settingsURL(), "garbage");
    store.save(KeloSettings{});
    // The clock has not moved, so the plain stamped name is taken and the copy gets the suffix -2
    // instead of overwriting the first one.
    EXPECT_EQ(VornTestFiles::readText(m_folder / "settings.json.corrupt-20260304-050607-2"), "garbage");
    EXPECT_TRUE(m_warnings.empty());
}

// What cannot be decoded is reported, left as it is, and still gives the active vault and the language it names.
TEST_F(KeloSettingsStoreTest, AnUnreadableFileIsReportedAndItsVaultAndLanguageAreKept)
{
    using Problem = KeloSettingsStore::Problem;
    const KeloSettingsStore store = makeStore();
    fs::create_directories(m_folder);
    // Real encoder output, so the truncated cases below depend on its sorted key order.
    const std::string saved = KeloSettingsStore::encode(edited());
    std::string garbage(4096, '\0');
    for (std::size_t i = 0; i < garbage.size(); ++i) {
        // Repeatable bytes without a random source: 7, 158, 53 and so on. As 151 is odd, the
        // sequence runs through all 256 byte values before repeating, 16 times in 4096 bytes.
        garbage[i] = static_cast<char>((i * 151 + 7) % 256);
    }
    struct Case {
        const char* name;
        std::string text;
        std::optional<std::string> vault;
        VornLanguage language;
    };
    const VornLanguage fallback = KeloSettings{}.language;
    const std::vector<Case> cases = {
        {"broken JSON", R"({"language": "tr", "activeVaultPath": "\/home\/me\/Documents\/work.vornvault",,})",
         "/home/me/Documents/work.vornvault", VornLanguage::tr},
        {"truncated file", saved.substr(0, saved.find("\"recentVaultPaths\"") + 25), "/home/me/vaults/work.vornvault",
         VornLanguage::tr},
        {"cut inside the path", saved.substr(0, saved.find("work.vornvault")), std::nullopt, fallback},
        {"a wrong type", R"({"autoLockMinutes": "5", "activeVaultPath": "/v/a.vornvault", "language": "tr"})",
         "/v/a.vornvault", VornLanguage::tr},
        {"the last of two values", R"({"activeVaultPath": "/a", "activeVaultPath" : "/b\u00e7", "x": [)", "/b\xc3\xa7",
         fallback},
        {"binary garbage", garbage, std::nullopt, fallback},
        {"a key without a string", R"({"activeVaultPath": 5, "language": ["tr"])", std::nullopt, fallback},
        {"an escaped quote", R"({"activeVaultPath": "/a\"b", "language": "tr)", "/a\"b", fallback},
        {"empty file", "", std::nullopt, fallback},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VornTestFiles::writeText(store.settingsURL(), c.text);
        const KeloSettingsStore::Loaded loaded = store.loadReporting();
        EXPECT_EQ(loaded.problem, Problem::damaged);
        EXPECT_EQ(loaded.settings.activeVaultPath, c.vault);
        EXPECT_EQ(loaded.settings.language, c.language);
        // Only the vault and language are salvaged. The truncated file still contains
        // autoLockMinutes 15, yet the default is expected.
        EXPECT_EQ(loaded.settings.autoLockMinutes, KeloSettings{}.autoLockMinutes);
        EXPECT_EQ(VornTestFiles::readText(store.settingsURL()), c.text) << "loading never rewrites the file";
    }

    // A file that reads well, or none at all, is no problem.
    VornTestFiles::writeText(store.settingsURL(), saved);
    EXPECT_EQ(store.loadReporting().problem, Problem::none);
    fs::remove(store.settingsURL());
    EXPECT_EQ(store.loadReporting().problem, Problem::none);
}

TEST_F(KeloSettingsStoreTest, AFolderInTheFilesPlaceIsReportedAndNoSaveSucceedsOrMovesIt)
{
    const KeloSettingsStore store = makeStore();
    // Creates settings.json itself as a directory, along with its parent.
    fs::create_directories(store.settingsURL());
    const KeloSettingsStore::Loaded loaded = store.loadReporting();
    EXPECT_EQ(loaded.problem, KeloSettingsStore::Problem::notAFile);
    EXPECT_EQ(loaded.settings, KeloSettings{});
    EXPECT_FALSE(store.save(edited()));
    // The one warning comes from the failed save; loading reports through its result instead.
    EXPECT_EQ(m_warnings.size(), 1u);
    EXPECT_TRUE(fs::is_directory(store.settingsURL()));
    EXPECT_EQ(filesInFolder(), std::vector<std::string>{"settings.json"});
}

// A FIFO, socket or device where the file belongs reads as unreadable and is set aside by the next save, as any
// unreadable file is, instead of being dropped by the write's rename; nothing opens it, so nothing waits on it.
TEST_F(KeloSettingsStoreTest, AFifoOrSocketInTheFilesPlaceIsSetAsideAndNeverWaitedOn)
{
    const KeloSettingsStore store = makeStore();
    const std::string aside = "settings.json.corrupt-20260304-050607";
    const struct {
        const char* name;
        std::function<void(const fs::path&)> make;
        fs::file_type type;
    } cases[] = {
        {"fifo", [](const fs::path& at) { ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); }, fs::file_type::fifo},
        {"socket",
         [](const fs::path& at) {
             const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
             ASSERT_GE(fd, 0);
             sockaddr_un address{};
             address.sun_family = AF_UNIX;
             // The strict comparison leaves room for the terminating null, which the copy below
             // includes through its + 1.
             ASSERT_LT(at.string().size(), sizeof(address.sun_path));
             std::memcpy(address.sun_path, at.c_str(), at.string().size() + 1);
             // Binding is what creates the socket's entry in the file system, and that entry stays
             // after the descriptor is closed.
             EXPECT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
             ::close(fd);
         },
         fs::file_type::socket},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty folder. With the clock standing still, the copy left by
        // the previous case would otherwise push this one to a -2 name.
        fs::remove_all(m_folder);
        fs::create_directories(m_folder);
        c.make(store.settingsURL());
        const KeloSettingsStore::Loaded loaded = store.loadReporting();
        EXPECT_EQ(loaded.problem, KeloSettingsStore::Problem::damaged);
        EXPECT_EQ(loaded.settings, KeloSettings{});

        fs::path setAside;
        // The optional second argument receives the path under which the old entry was set aside.
        EXPECT_TRUE(store.save(edited(), &setAside));
        EXPECT_EQ(setAside, m_folder / aside);
        // The type is read without following links or opening the entry. Finding a FIFO or socket
        // under the new name shows that the entry itself was moved, not its contents copied.
        EXPECT_EQ(fs::symlink_status(m_folder / aside).type(), c.type);
        EXPECT_EQ(store.load(), edited());
        EXPECT_EQ(filesInFolder(), (std::vector<std::string>{"settings.json", aside}));
        // The next save has nothing to set aside.
        setAside.clear();
        EXPECT_TRUE(store.save(KeloSettings{}, &setAside));
        EXPECT_TRUE(setAside.empty());
    }
    EXPECT_TRUE(m_warnings.empty());
}

TEST_F(KeloSettingsStoreTest, SaveFailureBecomesOneWarning)
{
    // A regular file where the data folder belongs.
    VornTestFiles::writeText(m_folder, "not a folder");
    const KeloSettingsStore store = makeStore();
    // The folder cannot be created over a regular file, so the save returns false and reports once
    // instead of throwing.
    EXPECT_FALSE(store.save(edited()));
    ASSERT_EQ(m_warnings.size(), 1u);
    EXPECT_TRUE(m_warnings[0].starts_with("Settings save warning: ")) << m_warnings[0];
    EXPECT_EQ(VornTestFiles::readText(m_folder), "not a folder");
    EXPECT_EQ(store.load(), KeloSettings{});
}

TEST_F(KeloSettingsStoreTest, FailedWriteKeepsThePreviousFile)
{
    const KeloSettingsStore store = makeStore();
    store.save(edited());
    const std::string before = VornTestFiles::readText(store.settingsURL());
    // A folder in the target's place of a second store: the write fails, the first file is untouched.
    fs::create_directories(m_folder / "nested" / "settings.json");
    // Shares the warning list with the first store, whose successful save added nothing, so the
    // single warning expected below belongs to this one.
    const KeloSettingsStore blocked(m_folder / "nested", [this](const std::string& m) { m_warnings.push_back(m); }, m_clock);
    blocked.save(edited());
    EXPECT_EQ(m_warnings.size(), 1u);
    EXPECT_TRUE(fs::is_directory(m_folder / "nested" / "settings.json"));
    EXPECT_EQ(VornTestFiles::readText(store.settingsURL()), before);
    for (const auto& entry : fs::directory_iterator(m_folder / "nested")) {
        // A failed write must clean up after itself: no dot-named file may remain next to the
        // target.
        EXPECT_FALSE(entry.path().filename().string().starts_with(".")) << entry.path();
    }
}
