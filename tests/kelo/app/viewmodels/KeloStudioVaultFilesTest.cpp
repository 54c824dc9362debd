/*
 * Exercises the vault-file part of the view model: which file is active, how the recent list is
 * kept, what of both survives a restart, and when a folder that others can write to raises a
 * warning. The tests drive it through a shared fixture that works on real files and stores. The
 * usual order is makeModel, then switchVaultFile, then createVault or unlock, which act on
 * whichever file is active at that moment. Saves finish apart from the calls that cause them, so a
 * test destroys the model or calls flushSaves before it reads the disk.
 */
#include "KeloStudioViewModelFixture.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include "KeloStudioPublishing.h"

namespace {

class KeloStudioVaultFilesTest : public KeloStudioViewModelFixture {
protected:
    // Call this before makeModel, because a new model takes its active vault and recent list from
    // the stored settings.
    void writeSettings(const KeloSettings& settings) { settingsStore->save(settings); }
};

TEST_F(KeloStudioVaultFilesTest, EachFieldPublishesFromTheVaultFilesPart)
{
    KeloStudioViewModel& vm = makeModel();
    const std::filesystem::path other = vaultFolder / "other.vornvault";
    // Each row pairs a change signal with a setter and a check that the new value can be read
    // back. No vault is created here, yet setVaultExists(true) must read back as true, so the flag
    // is stored state rather than a disk probe made on each read.
    expectEachFieldPublishes<KeloStudioVaultFiles>(
        vm.vaultFiles(),
        {{"activeVaultURL", &KeloStudioVaultFiles::activeVaultURLChanged,
          [&](KeloStudioVaultFiles& f) { f.setActiveVaultURL(other); },
          [&](const KeloStudioVaultFiles& f) { return f.activeVaultURL() == other; }},
         {"recentVaultURLs", &KeloStudioVaultFiles::recentVaultURLsChanged,
          [&](KeloStudioVaultFiles& f) { f.setRecentVaultURLs({other}); },
          [&](const KeloStudioVaultFiles& f) {
              return f.recentVaultURLs() == std::vector<std::filesystem::path>{other};
          }},
         {"vaultExists", &KeloStudioVaultFiles::vaultExistsChanged,
          [](KeloStudioVaultFiles& f) { f.setVaultExists(true); },
          [](const KeloStudioVaultFiles& f) { return f.vaultExists(); }},
         {"showImportExportSheet", &KeloStudioVaultFiles::showImportExportSheetChanged,
          [](KeloStudioVaultFiles& f) { f.setShowImportExportSheet(true); },
          [](const KeloStudioVaultFiles& f) { return f.showImportExportSheet(); }}});
}

TEST_F(KeloStudioVaultFilesTest, SwitchingLocksProbesTheNewFileAndClosesTheImportSheet)
{
    KeloStudioViewModel& vm = makeModel();
    // Leaves the session unlocked, which gives the switch below something to lock.
    createVault();
    vm.vaultFiles().setShowImportExportSheet(true);
    const std::filesystem::path missing = vaultFolder / "missing.vornvault";
    // The spies are attached after the setup, so signals from createVault and from opening the
    // sheet do not count.
    QSignalSpy active(&vm.vaultFiles(), &KeloStudioVaultFiles::activeVaultURLChanged);
    QSignalSpy exists(&vm.vaultFiles(), &KeloStudioVaultFiles::vaultExistsChanged);
    QSignalSpy sheet(&vm.vaultFiles(), &KeloStudioVaultFiles::showImportExportSheetChanged);
    QSignalSpy unlocked(&vm.session(), &KeloStudioSession::isUnlockedChanged);

    vm.vaultFiles().switchVaultFile(missing);
    EXPECT_FALSE(vm.session().isUnlocked());
    EXPECT_FALSE(vm.vaultFiles().showImportExportSheet());
    EXPECT_EQ(vm.vaultFiles().activeVaultURL(), missing);
    EXPECT_FALSE(vm.vaultFiles().vaultExists());
    // The active path must change in a single step, while the other three signals may repeat as
    // long as they arrive.
    EXPECT_EQ(active.count(), 1);
    EXPECT_GE(exists.count(), 1);
    EXPECT_GE(sheet.count(), 1);
    EXPECT_GE(unlocked.count(), 1);

    // Panels that are cancelled change nothing.
    dialogs->nextOpen = std::nullopt;
    dialogs->nextSave = std::nullopt;
    vm.vaultFiles().presentOpenVaultPanel();
    vm.vaultFiles().presentCreateNewVaultFilePanel();
    EXPECT_EQ(vm.vaultFiles().activeVaultURL(), missing);

    // A create panel opens in the store's folder and proposes a name there; its answer gets the vault extension.
    dialogs->nextSave = vaultFolder / "team";
    vm.vaultFiles().presentCreateNewVaultFilePanel();
    // back() picks the latest request, the one made by the call just above, whatever the cancelled
    // panel left in the list.
    EXPECT_EQ(dialogs->saveRequests.back().folder, vaultFolder);
    EXPECT_EQ(dialogs->saveRequests.back().proposedName, "work.vornvault");
    EXPECT_EQ(vm.vaultFiles().activeVaultURL(), vaultFolder / "team.vornvault");
}

TEST_F(KeloStudioVaultFilesTest, RecentVaultsAreStandardisedDeduplicatedAndCapped)
{
    const std::filesystem::path active = "/data/a/v.vornvault";
    // The active path comes first. "/data/a/./v.vornvault" reduces to that same path and is
    // dropped as a duplicate, the second b is dropped too, the empty string is skipped, and
    // "/data/x/../c.vornvault" becomes "/data/c.vornvault", which leaves three.
    const auto list = KeloStudioVaultFiles::normalizeRecentVaultURLs(
        {"/data/b.vornvault", "/data/a/./v.vornvault", "/data/b.vornvault", "", "/data/x/../c.vornvault"}, active);
    // Stops the test on a wrong size, since the indexing below would otherwise run past the end.
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0], active);
    EXPECT_EQ(list[1], std::filesystem::path("/data/b.vornvault"));
    EXPECT_EQ(list[2], std::filesystem::path("/data/c.vornvault"));

    std::vector<std::string> twelve;
    for (int i = 0; i < 12; ++i) {
        twelve.push_back("/data/v" + std::to_string(i) + ".vornvault");
    }
    // The active path and twelve others make 13 candidates for 8 places. The active one takes
    // index 0 and v0 to v6 take 1 to 7, so the input order decides what is cut: v7 to v11.
    const auto capped = KeloStudioVaultFiles::normalizeRecentVaultURLs(twelve, active);
    ASSERT_EQ(capped.size(), 8u);
    EXPECT_EQ(capped[0], active);
    EXPECT_EQ(capped[7], std::filesystem::path("/data/v6.vornvault"));
}

TEST_F(KeloStudioVaultFilesTest, StartsOnTheStoredActiveVaultEvenWhenItIsMissing)
{
    KeloSettings settings;
    settings.activeVaultPath = (vaultFolder / "elsewhere.vornvault").string();
    // The active path is stored second on purpose: the model has to move it to the front without
    // listing it twice.
    settings.recentVaultPaths = {(vaultFolder / "one.vornvault").string(), *settings.activeVaultPath};
    writeSettings(settings);
    KeloStudioViewModel& vm = makeModel();
    EXPECT_EQ(vm.vaultFiles().activeVaultURL(), vaultFolder / "elsewhere.vornvault");
    EXPECT_FALSE(vm.vaultFiles().vaultExists());
    // Neither file was created, so a missing file does not drop out of the recent list at start.
    ASSERT_EQ(vm.vaultFiles().recentVaultURLs().size(), 2u);
    EXPECT_EQ(vm.vaultFiles().recentVaultURLs()[0], vaultFolder / "elsewhere.vornvault");
    EXPECT_EQ(vm.vaultFiles().recentVaultURLs()[1], vaultFolder / "one.vornvault");
}

TEST_F(KeloStudioVaultFilesTest, APathWithNoVaultIsRecordedOnlyOnceAVaultIsCreatedThere)
{
    const std::filesystem::path first = store->defaultVaultURL();
    const std::filesystem::path missing = vaultFolder / "missing.vornvault";
    // Destroys the model, so makeModel has to run again before the model is used. The recent list
    // is compared in order, newest first.
    const auto expectOnDisk = [&](const std::filesystem::path& active, const std::vector<std::string>& recent) {
        model.reset(); // waits for the writer
        const KeloSettings onDisk = settingsStore->load();
        EXPECT_EQ(onDisk.activeVaultPath, active.string());
        EXPECT_EQ(onDisk.recentVaultPaths, recent);
    };
    makeModel();
    createVault();
    model->session().lockVault(std::nullopt);

    // A second start names a file with no vault: the create form shows, nothing is recorded, not even by a
    // later settings change.
    model->vaultFiles().switchVaultFile(missing);
    EXPECT_EQ(model->vaultFiles().activeVaultURL(), missing);
    EXPECT_FALSE(model->vaultFiles().vaultExists());
    EXPECT_EQ(model->vaultFiles().recentVaultURLs(), std::vector<std::filesystem::path>{first});
    // Forces a settings save while the active path has no vault. A save that simply copied
    // activeVaultURL would write the missing path to disk.
    model->settingsAndLinks().setLanguage(VornLanguage::tr);
    expectOnDisk(first, {first.string()});

    // Created there: now it is the active vault and the most recent one.
    makeModel();
    EXPECT_EQ(model->vaultFiles().activeVaultURL(), first);
    model->vaultFiles().switchVaultFile(missing);
    // Creates the vault at the active path, which the switch has just set to the missing file.
    createVault();
    expectOnDisk(missing, {missing.string(), first.string()});

    // Switching back to an existing vault records it once it unlocks.
    makeModel();
    model->vaultFiles().switchVaultFile(first);
    // Another save between the switch and the unlock: the disk must still name the previous vault,
    // even though this one exists.
    model->settingsAndLinks().setLanguage(VornLanguage::en);
    expectOnDisk(missing, {missing.string(), first.string()});
    makeModel();
    model->vaultFiles().switchVaultFile(first);
    // The unlock moves the first vault from second place to the front, so the list is reordered
    // and does not grow.
    unlock();
    expectOnDisk(first, {first.string(), missing.string()});
}

// Files handed in from outside may be anything: only a vault that opens becomes the active vault of the next start
// or enters the recent list, however many arrive.
TEST_F(KeloStudioVaultFilesTest, FilesThatNeverUnlockAreNeitherSavedAsActiveNorRecent)
{
    const std::filesystem::path real = store->defaultVaultURL();
    makeModel();
    createVault();
    model->session().lockVault(std::nullopt);

    const std::filesystem::path fifo = vaultFolder / "fifo.vornvault";
    // Opening a FIFO for reading normally blocks until a writer appears, so code that opened this
    // path like a plain file would hang here.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::filesystem::path zeros = vaultFolder / "zeros.vornvault";
    // The temporary stream closes at the end of the statement, so all 4096 bytes are written
    // before the copies are made.
    std::ofstream(zeros, std::ios::binary) << std::string(4096, '\0');
    std::vector<std::filesystem::path> strangers{fifo, zeros};
    // With the FIFO and the original this makes 32 files, far above the recent list's cap of 8. If
    // they were recorded, they would push the real vault out.
    for (int i = 0; i < 30; ++i) {
        strangers.push_back(vaultFolder / ("copy" + std::to_string(i) + ".vornvault"));
        std::filesystem::copy_file(zeros, strangers.back());
    }
    for (const std::filesystem::path& stranger : strangers) {
        SCOPED_TRACE(stranger.filename().string());
        model->vaultFiles().switchVaultFile(stranger);
        // Existence says nothing about content: a FIFO and a file of zeros both count as present.
        EXPECT_TRUE(model->vaultFiles().vaultExists());
        // The attempt is expected to fail, so the fixture's unlock cannot be relied on to have
        // opened the vault; callers check isUnlocked themselves.
        unlock();
        EXPECT_FALSE(model->session().isUnlocked());
        EXPECT_EQ(model->vaultFiles().recentVaultURLs(), std::vector<std::filesystem::path>{real});
    }
    // Forces a save while the last of these files is still active, to show that its path is not
    // written along with the language.
    model->settingsAndLinks().setLanguage(VornLanguage::tr);
    model.reset(); // waits for the writer
    const KeloSettings onDisk = settingsStore->load();
    EXPECT_EQ(onDisk.activeVaultPath, real.string());
    EXPECT_EQ(onDisk.recentVaultPaths, std::vector<std::string>{real.string()});
    EXPECT_EQ(makeModel().vaultFiles().activeVaultURL(), real);
}

} // namespace

namespace {

class KeloStudioVaultFolderTest : public KeloStudioViewModelFixture {};

// A vault in a folder where others may rename or delete it is still used and saved, with one warning per file.
TEST_F(KeloStudioVaultFolderTest, AFolderOthersCanWriteIsWarnedAboutOncePerVault)
{
    // What counts is write permission for other users without the sticky bit. In 0703 the last
    // digit gives others write and search though the group has nothing, so it warns. In 01777
    // everyone can write, but the sticky bit keeps ordinary users from renaming or deleting files
    // they do not own, so it does not.
    const struct {
        const char* folder;
        std::filesystem::perms mode;
        bool warns;
    } cases[] = {
        {"open", std::filesystem::perms(0777), true},
        {"others write", std::filesystem::perms(0703), true},
        {"sticky", std::filesystem::perms(01777), false},
        {"private", std::filesystem::perms(0700), false},
    };
    makeModel();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        // Outside the store's own folder, whose subfolders it makes private.
        const std::filesystem::path folder = home() / "shared" / c.folder;
        std::filesystem::create_directories(folder);
        // Set explicitly because the process umask can strip write bits from a newly created
        // folder.
        std::filesystem::permissions(folder, c.mode);
        const std::filesystem::path vault = folder / "team.vornvault";
        // The log keeps growing from case to case, so this marks where the current case begins.
        const std::size_t warningsBefore = logMessages("security").size();
        model->vaultFiles().switchVaultFile(vault);
        createVault();
        QCoreApplication::processEvents();
        // The cases share one model, so a toast left standing would count against the next case:
        // "sticky" expects none right after "others write" expects one.
        const bool warned = model->context().toastIsError() &&
                            model->context().toastMessage().value_or("").find("Other users can rename or delete") !=
                                std::string::npos;
        EXPECT_EQ(warned, c.warns) << model->context().toastMessage().value_or("");
        // Opens the same vault a second time, so that the count below covers both the creation and
        // a later unlock.
        model->session().lockVault(std::nullopt);
        unlock();
        ASSERT_TRUE(model->session().isUnlocked());
        QCoreApplication::processEvents();
        const std::vector<std::string> security = logMessages("security");
        const auto warnings = std::count_if(security.begin() + static_cast<std::ptrdiff_t>(warningsBefore),
                                            security.end(), [](const std::string& message) {
                                                return message.find("can be written by other users") != std::string::npos;
                                            });
        // Two openings, one warning: repeating it at the unlock would give 2.
        EXPECT_EQ(warnings, c.warns ? 1 : 0);
        // Saving goes on.
        VaultItem item;
        item.id = VornUUID::random();
        item.kind = VaultItemKind::secureNote;
        item.title = c.folder;
        model->items().upsertItem(item);
        flushSaves();
        // Each case has its own new vault, so the item just added is the only one in it.
        EXPECT_EQ(readVaultFile().items.size(), 1u);
    }
}

// A private folder inside one others can write is no safer: they can move it away and put their own in its place.
// The warning names the folder that is open, above the vault's own or holding the link to it.
TEST_F(KeloStudioVaultFolderTest, AFolderOthersCanWriteAboveTheVaultIsTheOneNamed)
{
    makeModel();
    const std::filesystem::path openAbove = home() / "above" / "ww";
    const std::filesystem::path openLinks = home() / "links";
    const std::filesystem::path privateTarget = home() / "private" / "team.vornvault";
    std::filesystem::create_directories(openAbove / "sub");
    std::filesystem::create_directories(openLinks);
    std::filesystem::create_directories(privateTarget.parent_path());
    std::filesystem::permissions(openAbove, std::filesystem::perms(0777));
    // The vault's own folder is private, so a check that stopped at the direct parent would find
    // nothing to warn about.
    std::filesystem::permissions(openAbove / "sub", std::filesystem::perms(0700));
    std::filesystem::permissions(openLinks, std::filesystem::perms(0777));
    const struct {
        const char* name;
        std::filesystem::path vault;
        std::filesystem::path named;
        bool throughALink;
    } cases[] = {
        {"a private folder in an open one", openAbove / "sub" / "team.vornvault", openAbove, false},
        {"a link kept in an open folder", openLinks / "team.vornvault", openLinks, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.throughALink) {
            // The vault must exist behind the link before the switch, because this case unlocks
            // rather than creates. The password has to match the one the fixture's unlock uses.
            store->saveVault(VaultDocument{}, "correct horse", privateTarget);
            std::filesystem::create_symlink(privateTarget, c.vault);
            model->vaultFiles().switchVaultFile(c.vault);
            unlock();
        } else {
            model->vaultFiles().switchVaultFile(c.vault);
            createVault();
        }
        ASSERT_TRUE(model->session().isUnlocked());
        QCoreApplication::processEvents();
        EXPECT_TRUE(model->context().toastIsError());
        // The whole text is compared, so naming the wrong folder fails: the first case must give
        // "above/ww" and not its "sub", the second the folder holding the link and not the one
        // holding the target.
        EXPECT_EQ(model->context().toastMessage().value_or(""),
                  "Other users can rename or delete files in " + c.named.string() +
                      ". Keep this vault in a folder only you can write to.");
        model->session().lockVault(std::nullopt);
    }
}

// A vault the user keeps elsewhere through a link is saved where it lies: the link stays, its target gets the edit.
TEST_F(KeloStudioVaultFolderTest, ALinkedVaultIsSavedWhereItLies)
{
    makeModel();
    const std::filesystem::path target = home() / "Sync" / "team.vornvault";
    const std::filesystem::path link = home() / "team.vornvault";
    std::filesystem::create_directories(target.parent_path());
    store->saveVault(VaultDocument{}, "correct horse", target);
    std::filesystem::create_symlink(target, link);
    model->vaultFiles().switchVaultFile(link);
    unlock();
    ASSERT_TRUE(model->session().isUnlocked());
    // Compared as a difference, so the check does not depend on what an empty document starts
    // with.
    const std::size_t itemsBefore = model->items().document().items.size();
    VaultItem item;
    item.id = VornUUID::random();
    item.kind = VaultItemKind::secureNote;
    item.title = "Edited through the link";
    model->items().upsertItem(item);
    flushSaves();
    // Saving by renaming a new file over the opened path would replace the link with a regular
    // file and leave the target without the edit.
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(std::filesystem::read_symlink(link), target);
    // Reads the target by its own path, so the result does not depend on the link.
    EXPECT_EQ(store->loadVault(target, "correct horse").items.size(), itemsBefore + 1);
}

// The folder is named beside a vault's file name everywhere but in the default vault folder.
TEST_F(KeloStudioVaultFolderTest, TheFolderIsShownBesideVaultsOutsideTheDefaultFolder)
{
    makeModel();
    const KeloStudioVaultFiles& files = model->vaultFiles();
    const std::filesystem::path defaultVault = store->defaultVaultURL();
    EXPECT_EQ(files.folderToShowBeside(defaultVault), std::nullopt);
    EXPECT_EQ(files.folderToShowBeside(defaultVault.parent_path() / "work.vornvault"), std::nullopt);
    // The "." must be cleaned away before the folders are compared, or this would look like a
    // different folder.
    EXPECT_EQ(files.folderToShowBeside(defaultVault.parent_path() / "." / "work.vornvault"), std::nullopt);
    // The file name matches the default vault's, yet the folder is shown: the folder decides, not
    // the name. A path below home is shortened to start with "~".
    EXPECT_EQ(files.folderToShowBeside(home() / "Downloads" / defaultVault.filename()),
              std::filesystem::path("~/Downloads"));
    // Home itself becomes a bare "~", with no trailing slash.
    EXPECT_EQ(files.folderToShowBeside(home() / "default.vornvault"), std::filesystem::path("~"));
    // Outside home the folder keeps its full path.
    EXPECT_EQ(files.folderToShowBeside("/srv/shared/default.vornvault"), std::filesystem::path("/srv/shared"));
}

} // namespace
