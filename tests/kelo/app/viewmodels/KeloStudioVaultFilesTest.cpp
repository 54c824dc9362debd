#include "KeloStudioViewModelFixture.h"

#include <filesystem>
#include <string>
#include <vector>

#include <QSignalSpy>
#include <gtest/gtest.h>

#include "KeloStudioPublishing.h"

namespace {

class KeloStudioVaultFilesTest : public KeloStudioViewModelFixture {
protected:
    void writeSettings(const KeloSettings& settings) { settingsStore->save(settings); }
};

TEST_F(KeloStudioVaultFilesTest, EachFieldPublishesFromTheVaultFilesPart)
{
    KeloStudioViewModel& vm = makeModel();
    const std::filesystem::path other = vaultFolder / "other.vornvault";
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
    createVault();
    vm.vaultFiles().setShowImportExportSheet(true);
    const std::filesystem::path missing = vaultFolder / "missing.vornvault";
    QSignalSpy active(&vm.vaultFiles(), &KeloStudioVaultFiles::activeVaultURLChanged);
    QSignalSpy exists(&vm.vaultFiles(), &KeloStudioVaultFiles::vaultExistsChanged);
    QSignalSpy sheet(&vm.vaultFiles(), &KeloStudioVaultFiles::showImportExportSheetChanged);
    QSignalSpy unlocked(&vm.session(), &KeloStudioSession::isUnlockedChanged);

    vm.vaultFiles().switchVaultFile(missing);
    EXPECT_FALSE(vm.session().isUnlocked());
    EXPECT_FALSE(vm.vaultFiles().showImportExportSheet());
    EXPECT_EQ(vm.vaultFiles().activeVaultURL(), missing);
    EXPECT_FALSE(vm.vaultFiles().vaultExists());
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

    // A create panel's name gets the vault extension.
    dialogs->nextSave = vaultFolder / "team";
    vm.vaultFiles().presentCreateNewVaultFilePanel();
    EXPECT_EQ(vm.vaultFiles().activeVaultURL(), vaultFolder / "team.vornvault");
}

TEST_F(KeloStudioVaultFilesTest, RecentVaultsAreStandardisedDeduplicatedAndCapped)
{
    const std::filesystem::path active = "/data/a/v.vornvault";
    const auto list = KeloStudioVaultFiles::normalizeRecentVaultURLs(
        {"/data/b.vornvault", "/data/a/./v.vornvault", "/data/b.vornvault", "", "/data/x/../c.vornvault"}, active);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0], active);
    EXPECT_EQ(list[1], std::filesystem::path("/data/b.vornvault"));
    EXPECT_EQ(list[2], std::filesystem::path("/data/c.vornvault"));

    std::vector<std::string> twelve;
    for (int i = 0; i < 12; ++i) {
        twelve.push_back("/data/v" + std::to_string(i) + ".vornvault");
    }
    const auto capped = KeloStudioVaultFiles::normalizeRecentVaultURLs(twelve, active);
    ASSERT_EQ(capped.size(), 8u);
    EXPECT_EQ(capped[0], active);
    EXPECT_EQ(capped[7], std::filesystem::path("/data/v6.vornvault"));
}

TEST_F(KeloStudioVaultFilesTest, StartsOnTheStoredActiveVaultEvenWhenItIsMissing)
{
    KeloSettings settings;
    settings.activeVaultPath = (vaultFolder / "elsewhere.vornvault").string();
    settings.recentVaultPaths = {(vaultFolder / "one.vornvault").string(), *settings.activeVaultPath};
    writeSettings(settings);
    KeloStudioViewModel& vm = makeModel();
    EXPECT_EQ(vm.vaultFiles().activeVaultURL(), vaultFolder / "elsewhere.vornvault");
    EXPECT_FALSE(vm.vaultFiles().vaultExists());
    ASSERT_EQ(vm.vaultFiles().recentVaultURLs().size(), 2u);
    EXPECT_EQ(vm.vaultFiles().recentVaultURLs()[0], vaultFolder / "elsewhere.vornvault");
    EXPECT_EQ(vm.vaultFiles().recentVaultURLs()[1], vaultFolder / "one.vornvault");
}

TEST_F(KeloStudioVaultFilesTest, APathWithNoVaultIsRecordedOnlyOnceAVaultIsCreatedThere)
{
    const std::filesystem::path first = store->defaultVaultURL();
    const std::filesystem::path missing = vaultFolder / "missing.vornvault";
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
    model->settingsAndLinks().setLanguage(VornLanguage::tr);
    expectOnDisk(first, {first.string()});

    // Created there: now it is the active vault and the most recent one.
    makeModel();
    EXPECT_EQ(model->vaultFiles().activeVaultURL(), first);
    model->vaultFiles().switchVaultFile(missing);
    createVault();
    expectOnDisk(missing, {missing.string(), first.string()});

    // Switching back to an existing vault records it at once.
    makeModel();
    model->vaultFiles().switchVaultFile(first);
    expectOnDisk(first, {first.string(), missing.string()});
}

} // namespace
