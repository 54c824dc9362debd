/*
 * Exercises VaultStore against real files: saving, loading, backing up, pruning and replacing a
 * vault without harm to the old one. Most tests take a store from the fixture, which points it at
 * a folder that does not exist yet and gives it a clock standing at one fixed second, so backup
 * names are known in advance. They then check the results on disk as bytes, modes and file names
 * as well as through the store's own loading. The failure tests provoke errors with blocked paths,
 * a file-size limit and a replaced write function; the last two must be undone before the later
 * saves and checks run.
 */
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CaptureVaultCryptoError.h"
#include "ManualClock.h"
#include "SystemSources.h"
#include "VornTestEnvironment.h"
#include "kelo/core/crypto/VaultCryptoEngine.h"
#include "kelo/core/crypto/VaultCryptoError.h"
#include "kelo/core/crypto/VaultDocumentSeal.h"
#include "kelo/core/crypto/VaultTestDocuments.h"
#include "kelo/core/services/VaultStore.h"
#include "kelo/core/services/VaultStoreError.h"
#include "vornkit/utilities/VornUtf8.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
// Every save or load with a password has to derive a key, so the lowest accepted count keeps the
// tests quick.
constexpr std::uint32_t storeTestRounds = VaultCryptoEngine::minimumKDFRounds;
constexpr std::string_view masterPassword = "correct horse battery staple";

// 2026-12-12 14:03:09 UTC (the tests run with TZ=UTC).
constexpr std::chrono::seconds backupTime{1'797'084'189};

// Lists the names in a folder in sorted order, because directory iteration promises none. A
// missing folder gives an empty list, so callers may ask about a backups folder that was never
// made.
std::vector<std::string> namesIn(const fs::path& folder)
{
    std::vector<std::string> names;
    if (!fs::exists(folder)) {
        return names;
    }
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Gives each test a store folder inside the temporary home and a clock that does not move by
// itself. The folder is only named here; the first save, or the test itself, has to create it.
class VaultStoreTest : public VornTempHomeTest {
protected:
    void SetUp() override
    {
        VornTempHomeTest::SetUp();
        // The base SetUp must run first, since root() is used here. Two missing levels make the
        // store create a parent as well as its own folder.
        m_base = root() / "data-folder" / "VornKelo";
    }

    // Stores made here share m_base, so a second one sees what the first left on disk. The limit
    // is passed on unchanged, which lets a test hand in values below one.
    [[nodiscard]] VaultStore makeStore(int maxBackups = 10) const
    {
        return VaultStore(m_base, storeTestRounds, maxBackups, {m_clock, systemRandom()});
    }

    // Temporary files of interrupted writes have names that begin with a dot, so an empty result
    // after a save means that none was left behind.
    [[nodiscard]] static std::vector<std::string> hiddenFilesIn(const fs::path& folder)
    {
        std::vector<std::string> hidden;
        for (const std::string& name : namesIn(folder)) {
            if (name.starts_with(".")) {
                hidden.push_back(name);
            }
        }
        return hidden;
    }

    fs::path m_base;
    // No test here moves this clock, so every backup made through it carries the stamp
    // 20261212-140309.
    ManualClock m_clock{std::chrono::system_clock::time_point(backupTime)};
};

} // namespace

TEST_F(VaultStoreTest, DefaultFolderIsUnderTheDataHomeAndNotCreated)
{
    // Without a folder argument the store falls back to defaultDirectory(), which the temporary
    // home redirects away from the user's real data.
    const VaultStore store(std::nullopt, VaultCryptoEngine::defaultKDFRounds, VaultStore::defaultMaxBackups,
                           VaultStore::Ports {systemClock(), systemRandom()});
    const fs::path expected = dataHome() / "ZarquelOn" / "VornKelo";
    EXPECT_EQ(VaultStore::defaultDirectory(), expected);
    EXPECT_EQ(store.baseDirectory(), expected);
    EXPECT_EQ(store.defaultVaultURL(), expected / "default.vornvault");
    EXPECT_EQ(store.backupsDirectory(), expected / "Backups");
    // Written as a number and not as the constant, so that a change of the default has to be made
    // here too.
    EXPECT_EQ(store.kdfRounds(), 310000u);
    EXPECT_EQ(store.maxBackups(), 10);
    // Building a store and asking it for paths must leave the disk alone; folders appear only when
    // something is written.
    EXPECT_FALSE(fs::exists(expected));
    EXPECT_FALSE(store.vaultExists());
}

TEST_F(VaultStoreTest, BackupLimitIsAtLeastOne)
{
    // Limits below one are raised to one, so 0 and -5 both give 1, while 10 passes through. A
    // backup just made therefore has a place under any limit.
    EXPECT_EQ(makeStore(0).maxBackups(), 1);
    EXPECT_EQ(makeStore(-5).maxBackups(), 1);
    EXPECT_EQ(makeStore(10).maxBackups(), 10);
}

TEST_F(VaultStoreTest, CreateThenLoadGivesTheDocumentBackWithPrivateModes)
{
    const VaultStore store = makeStore();
    const VaultDocument document = VaultTestDocuments::sample();
    VaultStore::CreatedVault created = store.createAndSaveVault(document, masterPassword);
    EXPECT_FALSE(created.sessionKey->isZeroized());
    EXPECT_EQ(created.sessionKey->kdfRounds(), storeTestRounds);
    // Neither the folder nor the file existed before the save, so both modes come from the store.
    EXPECT_EQ(VornTestFiles::modeOf(store.defaultVaultURL()), 0600u);
    EXPECT_EQ(VornTestFiles::modeOf(m_base), 0700u);
    EXPECT_TRUE(hiddenFilesIn(m_base).empty());

    EXPECT_EQ(store.loadVault(std::nullopt, masterPassword), document);
    // The session key is derived again from the password and the salt in the file, which is why
    // its salt must match that of the key handed out at creation.
    VaultCryptoEngine::DocumentOpenResult opened = store.loadVaultWithSessionKey(std::nullopt, masterPassword);
    EXPECT_EQ(opened.document, document);
    EXPECT_TRUE(std::equal(opened.sessionKey->salt().begin(), opened.sessionKey->salt().end(),
                           created.sessionKey->salt().begin()));
}

TEST_F(VaultStoreTest, SavingWithTheSessionKeyKeepsSaltAndRounds)
{
    const VaultStore store = makeStore();
    VaultDocument document = VaultTestDocuments::sample();
    VaultStore::CreatedVault created = store.createAndSaveVault(document, masterPassword);
    document.vaultName = "Renamed";
    const Bytes firstFile = VornTestFiles::readBytes(store.defaultVaultURL());
    store.saveVault(document, *created.sessionKey);
    const Bytes written = VornTestFiles::readBytes(store.defaultVaultURL());
    // The first 41 bytes are the header up to the end of the salt: nine bytes with magic, version
    // and rounds, then 32 bytes of salt at offsets 9 to 40. A key is tied to its salt and rounds,
    // so saving with an existing key must write them back unchanged.
    EXPECT_TRUE(std::equal(firstFile.begin(), firstFile.begin() + 41, written.begin()));
    // Saving only borrows the key; the caller can go on using it for later saves.
    EXPECT_FALSE(created.sessionKey->isZeroized());
    EXPECT_EQ(store.loadVault(std::nullopt, masterPassword).vaultName, "Renamed");

    // The password form draws a new salt each time.
    store.saveVault(document, masterPassword);
    const Bytes fresh = VornTestFiles::readBytes(store.defaultVaultURL());
    // Only the salt range is compared, since the nine bytes before it stay the same for equal
    // rounds.
    EXPECT_FALSE(std::equal(written.begin() + 9, written.begin() + 41, fresh.begin() + 9));
}

TEST_F(VaultStoreTest, LoadReportsMissingFileAndWrongPasswordWithoutTouchingTheFile)
{
    const VaultStore store = makeStore();
    try {
        static_cast<void>(store.loadVault(m_base / "missing.vornvault", masterPassword));
        ADD_FAILURE() << "loaded a missing file";
    } catch (const VaultStoreError& error) {
        EXPECT_EQ(error.errorCase(), VaultStoreError::Case::vaultNotFound);
        // The message names the path that was asked for, not the store's default vault.
        EXPECT_EQ(error.description(VornLanguage::en), "Vault file not found at " + (m_base / "missing.vornvault").string() + ".");
    }
    store.saveVault(VaultTestDocuments::sample(), masterPassword);
    const Bytes written = VornTestFiles::readBytes(store.defaultVaultURL());
    EXPECT_EQ(captureCryptoError([&] { static_cast<void>(store.loadVault(std::nullopt, "wrong")); }),
              VaultCryptoError::authenticationFailed());
    // A failed attempt to open must not write, so the file is compared byte for byte.
    EXPECT_EQ(VornTestFiles::readBytes(store.defaultVaultURL()), written);
}

TEST_F(VaultStoreTest, BackupIsAByteCopyOfThePreviousFileNamedAfterTheVaultFile)
{
    const VaultStore store = makeStore();
    const fs::path vault = m_base / "work.vornvault";
    store.saveVault(VaultTestDocuments::sample("First"), masterPassword, vault, true);
    const Bytes first = VornTestFiles::readBytes(vault);
    EXPECT_TRUE(store.listBackups().empty()) << "no backup of a file that did not exist";
    // The backups folder is made when there is something to put in it, not by a save that merely
    // asks for backups.
    EXPECT_FALSE(fs::exists(store.backupsDirectory()));

    store.saveVault(VaultTestDocuments::sample("Second"), masterPassword, vault, true);
    const std::vector<fs::path> backups = store.listBackups();
    ASSERT_EQ(backups.size(), 1u);
    EXPECT_EQ(backups[0].filename(), "work-20261212-140309.vornvault");
    // The old file is copied as it stands and not sealed again, so a backup keeps its salt and
    // opens with the password that was valid when it was written.
    EXPECT_EQ(VornTestFiles::readBytes(backups[0]), first);
    EXPECT_EQ(VornTestFiles::modeOf(backups[0]), 0600u);
    EXPECT_EQ(VornTestFiles::modeOf(store.backupsDirectory()), 0700u);
    EXPECT_EQ(store.loadVault(backups[0], masterPassword).vaultName, "First");

    // Without the flag, no backup.
    store.saveVault(VaultTestDocuments::sample("Third"), masterPassword, vault, false);
    EXPECT_EQ(store.listBackups().size(), 1u);

    // A second backup in the same second replaces the first, holding the content just before that save.
    store.saveVault(VaultTestDocuments::sample("Fourth"), masterPassword, vault, true);
    ASSERT_EQ(store.listBackups().size(), 1u);
    // The backup holds Third and not Second: the save without the flag had already replaced Second
    // in the vault file. The clock stands still, so both backups get the same name and the list
    // stays at one.
    EXPECT_EQ(store.loadVault(store.listBackups()[0], masterPassword).vaultName, "Third");
}

TEST_F(VaultStoreTest, BackupNamesDropOnlyTheLastExtension)
{
    const VaultStore store = makeStore();
    // A name without an extension is kept whole, and the folder part is dropped. These paths need
    // not exist, since only the name is worked out.
    EXPECT_EQ(store.backupFileName("/x/myvault"), "myvault-20261212-140309.vornvault");
    // Only the final extension goes, so the dot inside Team.Vault survives.
    EXPECT_EQ(store.backupFileName("/x/Team.Vault.vornvault"), "Team.Vault-20261212-140309.vornvault");
    EXPECT_EQ(store.backupFileName("/x/default.vornvault"), "default-20261212-140309.vornvault");
}

TEST_F(VaultStoreTest, AVaultWithTheLongestNameStillGetsItsBackups)
{
    const VaultStore store = makeStore();
    // 255 bytes: two-byte letters and the extension; the backup's stem is cut between letters.
    std::string stem;
    // The terms are the stem, one more two-byte letter, the dot and the extension. With the nine
    // bytes of vornvault the loop ends at a stem of 244 bytes, or 122 letters; another letter
    // would pass the limit of 255.
    while (stem.size() + 2 + 1 + store.vaultExtension.size() <= 255) {
        stem += "\xC5\x9F";
    }
    const fs::path vault = makeFolder("long") / (stem + "." + std::string(store.vaultExtension));
    store.saveVault(VaultTestDocuments::sample("First"), masterPassword, vault);
    store.saveVault(VaultTestDocuments::sample("Second"), masterPassword, vault, true);
    const std::vector<fs::path> backups = store.listBackups();
    ASSERT_EQ(backups.size(), 1u);
    const std::string name = backups[0].filename().string();
    // The suffix -20261212-140309.vornvault takes 26 bytes, which leaves 229 for the stem. That is
    // odd and the letters are two bytes wide, so the longest whole-letter stem has 228 bytes.
    EXPECT_LE(name.size(), 255u);
    EXPECT_TRUE(name.ends_with("-20261212-140309.vornvault")) << name;
    // This is the check that catches a cut through the middle of a letter; the length check alone
    // would pass it.
    EXPECT_TRUE(VornUtf8::isValid(name)) << name;
    EXPECT_EQ(store.loadVault(backups[0], masterPassword).vaultName, "First");
}

TEST_F(VaultStoreTest, PruningKeepsTheNewestTenAndNeverTouchesOtherFiles)
{
    const VaultStore store = makeStore();
    const fs::path vault = store.defaultVaultURL();
    store.saveVault(VaultTestDocuments::sample(), masterPassword);
    // The first save had nothing to back up, so the test makes the folder itself before filling
    // it.
    fs::create_directories(store.backupsDirectory());
    const auto now = fs::file_time_type::clock::now();
    // Ten older backups of two vault files, the oldest one with its extension in capitals.
    for (int i = 0; i < 10; ++i) {
        const std::string stem = i % 2 == 0 ? "default" : "other";
        const std::string extension = i == 0 ? ".VORNVAULT" : ".vornvault";
        const fs::path file = store.backupsDirectory() / (stem + "-2026010" + std::to_string(i) + "-120000" + extension);
        VornTestFiles::writeText(file, "old backup");
        // Ages run from 100 hours for i = 0 down to 91 for i = 9, so the file with the capital
        // extension is the first to go.
        fs::last_write_time(file, now - std::chrono::hours(100 - i));
    }
    // Files that are not backups, even older: a vault the user keeps here, a hidden file, a near-miss name.
    for (const std::string name : {"keep-me.vornvault", ".hidden-20260101-120000.vornvault", "x-2026-0101-120000.vornvault",
                                   "-20260101-120000.vornvault", "notes.txt"}) {
        VornTestFiles::writeText(store.backupsDirectory() / name, "user file");
        // At 1000 hours these are older than every backup, so pruning by age without looking at
        // the names would remove them first.
        fs::last_write_time(store.backupsDirectory() / name, now - std::chrono::hours(1000));
    }

    // This adds an eleventh backup to the ten, so exactly one has to go. Backups of both stems
    // count towards the same limit.
    store.saveVault(VaultTestDocuments::sample(), masterPassword, vault, true);

    const std::vector<fs::path> backups = store.listBackups();
    // The count also shows that the five other files are not listed as backups.
    ASSERT_EQ(backups.size(), 10u);
    EXPECT_EQ(backups.front().filename(), "default-20261212-140309.vornvault");
    // With i = 0 pruned, i = 1 is the oldest left, and its odd index gives it the stem other.
    EXPECT_EQ(backups.back().filename(), "other-20260101-120000.vornvault");
    EXPECT_FALSE(fs::exists(store.backupsDirectory() / "default-20260100-120000.VORNVAULT"));
    for (const std::string name : {"keep-me.vornvault", ".hidden-20260101-120000.vornvault", "x-2026-0101-120000.vornvault",
                                   "-20260101-120000.vornvault", "notes.txt"}) {
        EXPECT_TRUE(fs::exists(store.backupsDirectory() / name)) << name;
    }
}

TEST_F(VaultStoreTest, ListsBackupsNewestFirst)
{
    const VaultStore store = makeStore();
    fs::create_directories(store.backupsDirectory());
    const auto now = fs::file_time_type::clock::now();
    const std::vector<std::string> names = {"a-20260101-000000.vornvault", "b-20260102-000000.vornvault",
                                            "c-20260103-000000.vornvault"};
    // Hours since modification, chosen to disagree with the dates in the names: by name c is
    // newest, by file time b is.
    const std::vector<int> ages = {5, 1, 3};
    for (std::size_t i = 0; i < names.size(); ++i) {
        VornTestFiles::writeText(store.backupsDirectory() / names[i], "x");
        fs::last_write_time(store.backupsDirectory() / names[i], now - std::chrono::hours(ages[i]));
    }
    std::vector<std::string> listed;
    for (const fs::path& path : store.listBackups()) {
        listed.push_back(path.filename().string());
    }
    // Ages 1, 3 and 5 put b first, then c, then a, so the order follows the modification time and
    // not the name.
    EXPECT_EQ(listed, (std::vector<std::string>{names[1], names[2], names[0]}));
    // A fresh store finds the same three, because the list is read from the folder and not
    // remembered.
    EXPECT_TRUE(makeStore().listBackups().size() == 3);
    // A store whose folder does not exist reports no backups instead of throwing.
    EXPECT_TRUE(VaultStore(root() / "nowhere", storeTestRounds, 10, {m_clock, systemRandom()}).listBackups().empty());
}

TEST_F(VaultStoreTest, BackupFailureDoesNotStopTheSave)
{
    const VaultStore store = makeStore();
    // This save also creates m_base, which must exist before a file can be put where the backups
    // folder would be.
    store.saveVault(VaultTestDocuments::sample("First"), masterPassword);
    // A regular file where the backups folder belongs.
    VornTestFiles::writeText(store.backupsDirectory(), "not a folder");
    // The backup cannot be made here, yet no exception may reach the caller: the new content
    // matters more than the copy of the old.
    store.saveVault(VaultTestDocuments::sample("Second"), masterPassword, std::nullopt, true);
    EXPECT_EQ(store.loadVault(std::nullopt, masterPassword).vaultName, "Second");
    EXPECT_EQ(VornTestFiles::readText(store.backupsDirectory()), "not a folder");
}

TEST_F(VaultStoreTest, TargetInAMissingFolderChainIsCreatedPrivately)
{
    const VaultStore store = makeStore();
    const fs::path target = root() / "chosen" / "deep" / "er" / "mine.vornvault";
    const VaultDocument document = VaultTestDocuments::sample();
    store.saveVault(document, masterPassword, target);
    // The missing parents are created on the way, and the folder that holds the vault is closed to
    // other users.
    EXPECT_EQ(VornTestFiles::modeOf(target.parent_path()), 0700u);
    EXPECT_EQ(VornTestFiles::modeOf(target), 0600u);
    EXPECT_EQ(store.loadVault(target, masterPassword), document);
}

TEST_F(VaultStoreTest, ExistingTargetAndOwnFolderBecomePrivateButAChosenFolderKeepsItsMode)
{
    const VaultStore store = makeStore();
    fs::create_directories(m_base);
    // Set explicitly so that the starting mode does not depend on the umask; the 0700 found later
    // must then come from the save.
    fs::permissions(m_base, fs::perms(0755));
    VornTestFiles::writeText(store.defaultVaultURL(), "old");
    fs::permissions(store.defaultVaultURL(), fs::perms(0644));
    store.saveVault(VaultTestDocuments::sample(), masterPassword);
    // Replacing a file must not carry over its looser mode, here 0644.
    EXPECT_EQ(VornTestFiles::modeOf(store.defaultVaultURL()), 0600u);
    EXPECT_EQ(VornTestFiles::modeOf(m_base), 0700u);

    const fs::path chosen = makeFolder("projects");
    fs::permissions(chosen, fs::perms(0755));
    store.saveVault(VaultTestDocuments::sample(), masterPassword, chosen / "team.vornvault");
    // A folder outside the store's own may be shared on purpose, so the save protects the file and
    // leaves the folder's mode alone.
    EXPECT_EQ(VornTestFiles::modeOf(chosen), 0755u);
    EXPECT_EQ(VornTestFiles::modeOf(chosen / "team.vornvault"), 0600u);
}

TEST_F(VaultStoreTest, FailedWritesLeaveTheOldVaultReadableAndNoTemporaryFile)
{
    const VaultStore store = makeStore();
    store.saveVault(VaultTestDocuments::sample("Old"), masterPassword);
    const Bytes old = VornTestFiles::readBytes(store.defaultVaultURL());

    // Both failures below are the store's own error, naming the path and keeping the system's reason.
    const auto expectFileAccessFailed = [&](const fs::path& target) {
        try {
            store.saveVault(VaultTestDocuments::sample(), masterPassword, target);
            ADD_FAILURE() << "saved to " << target;
        } catch (const VaultStoreError& error) {
            EXPECT_EQ(error.errorCase(), VaultStoreError::Case::fileAccessFailed) << error.what();
            // The detail carries the system's reason, so it must not be empty when a file
            // operation failed.
            EXPECT_FALSE(error.detail().empty());
            // The path is taken from the error and not from the target, so the check holds
            // whichever path the failing step reports.
            EXPECT_NE(error.description().find(error.path().string()), std::string::npos);
        }
    };
    // A folder under a regular file cannot be created: nothing is written anywhere.
    expectFileAccessFailed(store.defaultVaultURL() / "inner.vornvault");
    // A folder in the target's place: the rename fails after the temporary file was written.
    const fs::path occupied = m_base / "occupied.vornvault";
    // A file cannot be renamed over a directory, so this save gets past writing and fails at the
    // last step.
    fs::create_directories(occupied);
    expectFileAccessFailed(occupied);
    EXPECT_TRUE(fs::is_directory(occupied));

    // A write that stops half-way (the file-size limit is reached): the old vault stays whole.
    struct sigaction ignore {};
    // By default SIGXFSZ ends the process when a write passes the size limit. Ignored, it lets the
    // write fail with an error that the store can handle.
    ignore.sa_handler = SIG_IGN;
    struct sigaction previousAction {};
    ASSERT_EQ(::sigaction(SIGXFSZ, &ignore, &previousAction), 0);
    rlimit previous{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &previous), 0);
    rlimit limited = previous;
    // The old vault still fits with 64 bytes to spare, so its backup copy can be written, while
    // the larger vault cannot. Only the soft limit is lowered, because an unprivileged process may
    // raise that again up to the hard limit.
    limited.rlim_cur = old.size() + 64;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    // The outcome is only noted here and checked after the limit and the signal action are back,
    // so the restoring does not depend on it.
    bool failed = false;
    try {
        store.saveVault(VaultTestDocuments::sample("Much larger", 40), masterPassword, std::nullopt, true);
    } catch (const std::exception&) {
        failed = true;
    }
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &previous), 0);
    ASSERT_EQ(::sigaction(SIGXFSZ, &previousAction, nullptr), 0);
    EXPECT_TRUE(failed);

    EXPECT_EQ(VornTestFiles::readBytes(store.defaultVaultURL()), old);
    EXPECT_EQ(store.loadVault(std::nullopt, masterPassword).vaultName, "Old");
    // The text after << is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(hiddenFilesIn(m_base).empty()) << hiddenFilesIn(m_base).front();
    EXPECT_TRUE(hiddenFilesIn(store.backupsDirectory()).empty());
}

TEST_F(VaultStoreTest, StaticAtomicWriteKeepsAChosenFolderMode)
{
    const fs::path chosen = makeFolder("exports");
    fs::permissions(chosen, fs::perms(0755));
    const std::string text = "KEY=value\n";
    // No store object is involved: the static function writes bytes to any path and still gives
    // the file mode 0600.
    VaultStore::atomicWritePrivate(Bytes(text.begin(), text.end()), chosen / "app.env");
    EXPECT_EQ(VornTestFiles::readText(chosen / "app.env"), text);
    EXPECT_EQ(VornTestFiles::modeOf(chosen / "app.env"), 0600u);
    EXPECT_EQ(VornTestFiles::modeOf(chosen), 0755u);

    // The application's own data folder is always made private.
    fs::create_directories(VaultStore::defaultDirectory());
    // Opened up first, so that the 0700 below can only come from the write that follows.
    fs::permissions(VaultStore::defaultDirectory(), fs::perms(0755));
    VaultStore::atomicWritePrivate(Bytes(text.begin(), text.end()), VaultStore::defaultDirectory() / "x.json");
    EXPECT_EQ(VornTestFiles::modeOf(VaultStore::defaultDirectory()), 0700u);
}

TEST_F(VaultStoreTest, OnlyTheDataFolderHasItsLeftoverTemporariesSwept)
{
    // What a killed writer of any program leaves behind has this shape; only in the data folder can it be ours.
    const std::string foreign = ".thesis.odt.0123456789abcdef.tmp";
    // Stands for a folder of the user's in which other programs keep their files too.
    const fs::path documents = makeFolder("Documents");
    const fs::path dataFolder = VaultStore::defaultDirectory();
    fs::create_directories(dataFolder / "Backups");
    for (const fs::path& folder : {documents, dataFolder, dataFolder / "Backups"}) {
        VornTestFiles::writeText(folder / foreign, "someone's work");
    }
    // Built on the default folder and not through makeStore, because the sweep is tied to the
    // program's data folder.
    const VaultStore store(std::nullopt, storeTestRounds, 10, {m_clock, systemRandom()});
    const VaultDocument document = VaultTestDocuments::sample();

    // A vault the user keeps in Documents: the vault, its backup-making save and a companion file written beside
    // it as the program's own all leave the other program's file alone.
    const fs::path chosen = documents / "work.vornvault";
    store.saveVault(document, masterPassword, chosen);
    store.saveVault(document, masterPassword, chosen, true);
    const std::string companion = "companion";
    // Naming the program as the folder's owner is not enough to allow a sweep; where the folder
    // lies decides.
    VaultStore::atomicWritePrivate(Bytes(companion.begin(), companion.end()), documents / "work.keyslot",
                                   VornPrivateFile::FolderOwner::program);
    EXPECT_EQ(VornTestFiles::readText(documents / foreign), "someone's work");
    // Exactly one hidden name may remain, which also shows that the three writes left no temporary
    // of their own.
    EXPECT_EQ(hiddenFilesIn(documents), std::vector<std::string>{foreign});

    // The data folder and the folders inside it are the program's: leftovers there go at the next write.
    store.saveVault(document, masterPassword);
    // The second save finds a vault to copy, so it writes into Backups as well, and that write
    // clears the leftover there.
    store.saveVault(document, masterPassword, std::nullopt, true);
    EXPECT_TRUE(hiddenFilesIn(dataFolder).empty());
    EXPECT_TRUE(hiddenFilesIn(dataFolder / "Backups").empty());
}

namespace {

// Every byte a save hands the disk, and a disk that fills up after `s_storeDiskRoom` bytes.
std::string s_storeDiskBytes;
// Total allowance for all descriptors together, counted from the last time the recorded bytes were
// cleared.
std::size_t s_storeDiskRoom = 0;

// Stands in for write(2) once installed, with the same contract: a count that may be short, or -1
// with errno set. Its signature has no place for context, so the allowance and the record live in
// the variables above.
ssize_t fillingDiskWrite(int fd, const void* data, std::size_t size)
{
    // Taking the smaller value first keeps the unsigned subtraction from wrapping if more has been
    // recorded than the allowance.
    const std::size_t room = s_storeDiskRoom - std::min(s_storeDiskRoom, s_storeDiskBytes.size());
    if (room == 0) {
        errno = ENOSPC;
        return -1;
    }
    // The last write is cut short instead of refused. With 1000 bytes left and 5000 asked for, it
    // writes 1000 and returns that; the next call gets ENOSPC.
    const ssize_t written = ::write(fd, data, std::min(size, room));
    if (written > 0) {
        // Only the part that really reached the file is recorded, not all that was offered.
        s_storeDiskBytes.append(static_cast<const char*>(data), static_cast<std::size_t>(written));
    }
    return written;
}

} // namespace

TEST_F(VaultStoreTest, ADiskThatFillsUpMidSaveLeavesTheOldVaultAndNoPlaintext)
{
    const VaultStore store = makeStore();
    store.saveVault(VaultTestDocuments::sample("Old"), masterPassword, std::nullopt, true);
    const Bytes old = VornTestFiles::readBytes(store.defaultVaultURL());
    // Several of the seal's windows long; the disk fills after the first of them.
    const VaultDocument larger = VaultTestDocuments::sample("Larger", 3000);
    // Guards the setup: the content must be longer than the allowance below, or the disk would
    // never fill.
    ASSERT_GT(VaultDocument::encodedSize(larger), 3 * VaultDocumentSeal::defaultWindowBytes);

    // The record and the allowance are set before the function is installed, so bytes of the first
    // save do not count.
    s_storeDiskBytes.clear();
    // Two windows and 1000 bytes let some sealed output through and then stop in the middle of the
    // file, not at its start.
    s_storeDiskRoom = 2 * VaultDocumentSeal::defaultWindowBytes + 1000;
    VornPrivateFile::detail::setFileWriteForTesting(fillingDiskWrite);
    try {
        store.saveVault(larger, masterPassword, std::nullopt, true);
        ADD_FAILURE() << "saved onto a full disk";
    } catch (const VaultStoreError& error) {
        EXPECT_EQ(error.errorCase(), VaultStoreError::Case::fileAccessFailed) << error.what();
    }
    // Puts the ordinary write back; with the allowance used up, the save at the end would
    // otherwise fail as well.
    VornPrivateFile::detail::setFileWriteForTesting(nullptr);

    // An exactly used allowance shows that the save went on after the short write and stopped only
    // at the full disk, not at some earlier error.
    EXPECT_EQ(s_storeDiskBytes.size(), s_storeDiskRoom);
    // Every login's password holds this; only ciphertext went to the disk.
    EXPECT_EQ(s_storeDiskBytes.find("p@ss w0rd"), std::string::npos);
    // A field name from the encoded document, which would be found here if any unsealed part
    // holding it had been written.
    EXPECT_EQ(s_storeDiskBytes.find("\"vaultName\""), std::string::npos);
    EXPECT_EQ(VornTestFiles::readBytes(store.defaultVaultURL()), old);
    EXPECT_EQ(store.loadVault(std::nullopt, masterPassword).vaultName, "Old");
    EXPECT_TRUE(hiddenFilesIn(m_base).empty()) << hiddenFilesIn(m_base).front();
    EXPECT_TRUE(hiddenFilesIn(store.backupsDirectory()).empty());

    // With room again the same save goes through, in pieces, and opens.
    store.saveVault(larger, masterPassword);
    // Comparing the whole document shows that the pieces were written and joined in the right
    // order, with none lost.
    EXPECT_EQ(store.loadVault(std::nullopt, masterPassword), larger);
}
