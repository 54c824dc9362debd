/*
 * Exercises the part of the view model that holds settings, language, file choosers and links, and
 * checks what reaches the signals, the toast, the lock screen and the settings file. A typical
 * test seeds the disk or the ports, builds the model, acts through settingsAndLinks() and reads
 * the outcome through context(), session() or the store. Saves run in the background: destroying
 * the model waits for the writer, while a test that keeps its model waits for the background work
 * and then processes events. The current language belongs to the whole process, so several tests
 * end by setting it to English.
 */
#include "KeloStudioViewModelFixture.h"

#include <sys/stat.h>

#include <filesystem>
#include <string>

#include <QSignalSpy>
#include <gtest/gtest.h>

#include "KeloStudioPublishing.h"
#include "vornkit/desktop/system/VornDesktopURLOpener.h"

namespace {

using namespace std::chrono_literals;

class KeloStudioSettingsAndLinksTest : public KeloStudioViewModelFixture {
protected:
    // Writes straight through the store, past the model, so it has to run before makeModel() for
    // the model to start from these values.
    void writeSettings(const KeloSettings& settings) { settingsStore->save(settings); }
};

TEST_F(KeloStudioSettingsAndLinksTest, SettingsAndLanguagePublishFromTheSettingsPart)
{
    KeloStudioViewModel& vm = makeModel();
    KeloStudioSettingsAndLinks& settings = vm.settingsAndLinks();
    // The entry names a signal, an edit that must raise it and a check that the value arrived. The
    // edit copies the settings, changes one field and hands the whole struct back, because
    // setSettings() takes a complete KeloSettings.
    expectEachFieldPublishes<KeloStudioSettingsAndLinks>(
        settings,
        {{"settings", &KeloStudioSettingsAndLinks::settingsChanged,
          [](KeloStudioSettingsAndLinks& s) {
              KeloSettings edited = s.settings();
              edited.clipboardClearSeconds = 42;
              s.setSettings(edited);
          },
          [](const KeloStudioSettingsAndLinks& s) { return s.settings().clipboardClearSeconds == 42; }}});

    // A language change announces the language before the settings that carry it, each from this part.
    std::vector<std::string> order;
    // Connected only now, so the settingsChanged raised by the clipboard edit above does not
    // appear in the order.
    QObject::connect(&settings, &KeloStudioSettingsAndLinks::languageChanged, [&] { order.push_back("language"); });
    QObject::connect(&settings, &KeloStudioSettingsAndLinks::settingsChanged, [&] { order.push_back("settings"); });
    settings.setLanguage(VornLanguage::tr);
    ASSERT_FALSE(order.empty());
    EXPECT_EQ(order.front(), "language");
    EXPECT_EQ(settings.language(), VornLanguage::tr);
    EXPECT_EQ(settings.settings().language, VornLanguage::tr);
    EXPECT_EQ(settings.t("Yes", "Evet"), "Evet");
}

TEST_F(KeloStudioSettingsAndLinksTest, FileChoosersAnswerThroughThePanelsAndWebAddressesNeedAnOpener)
{
    KeloStudioViewModel& vm = makeModel();
    KeloStudioSettingsAndLinks& links = vm.settingsAndLinks();
    dialogs->nextOpen = root() / "in.txt";
    EXPECT_EQ(links.chooseFileToOpen({}), root() / "in.txt");
    dialogs->nextOpen = std::filesystem::path();
    EXPECT_EQ(links.chooseFileToOpen({}), std::nullopt);
    dialogs->nextSave = root() / "out.txt";
    EXPECT_EQ(links.chooseFileToSave({}), root() / "out.txt");
    // The answer is used up by the first call: nextSave is not set again, and the second call must
    // report no choice as nullopt, not as an empty or repeated path.
    EXPECT_EQ(links.chooseFileToSave({}), std::nullopt);

    // Without a link handler nothing opens, and the toast says why.
    EXPECT_FALSE(links.openWebURL("https://example.com"));
    EXPECT_TRUE(vm.context().toastIsError());
    ASSERT_TRUE(vm.context().toastMessage().has_value());
    EXPECT_NE(vm.context().toastMessage()->find("Could not open the page"), std::string::npos);
}

// The desktop's opener is xdg-open: it starts at once and only its exit code says that no browser took the page.
TEST_F(KeloStudioSettingsAndLinksTest, AnOpenerThatExitsWithAnErrorGetsTheErrorToastLater)
{
    const std::filesystem::path bin = makeFolder("bin");
    // The script writes its first argument to a file, which lets the test compare the address it
    // was given, and then exits with 3 to play a failed opener. printf '%s' adds no newline, so
    // the comparison at the end can be exact.
    VornTestFiles::writeText(bin / "xdg-open", "#!/bin/sh\nprintf '%s' \"$1\" > '" + (root() / "received").string() +
                                                   "'\nexit 3\n");
    // A newly written text file has no execute bit, and a program looked up through PATH needs
    // one.
    std::filesystem::permissions(bin / "xdg-open", std::filesystem::perms::owner_all);
    // The test folder comes first so that this xdg-open is found ahead of an installed one.
    setVariable("PATH", (bin.string() + ":/usr/bin:/bin").c_str());
    KeloStudioPorts withOpener = ports();
    withOpener.urlOpener = std::make_shared<VornDesktopURLOpener>();
    model = std::make_unique<KeloStudioViewModel>(store, settingsStore, withOpener);
    KeloStudioViewModel& vm = *model;

    // Handed on: the answer comes once the opener has exited.
    EXPECT_TRUE(vm.settingsAndLinks().openWebURL("https://example.com/docs"));
    ASSERT_TRUE(waitUntil([&] { return vm.context().toastMessage().has_value(); }));
    EXPECT_TRUE(vm.context().toastIsError());
    EXPECT_NE(vm.context().toastMessage()->find("Could not open the page"), std::string::npos);
    // Read only after the toast has come: by then the script has exited, so the file is complete.
    EXPECT_EQ(VornTestFiles::readText(root() / "received"), "https://example.com/docs");
}

TEST_F(KeloStudioSettingsAndLinksTest, ALinkHandlerThatFailsLaterGetsTheVornQueryToast)
{
    KeloStudioViewModel& vm = makeModel();
    createVault();
    std::function<void(bool)> pending;
    KeloStudioToolPorts toolPorts;
    // Keeps the completion instead of calling it, so the test decides when the handler answers and
    // can look at the toast in between.
    toolPorts.openDeepLink = [&](const std::string&, std::function<void(bool)> completion) {
        pending = std::move(completion);
    };
    vm.setToolPorts(toolPorts);
    VaultItem db = VaultItem::makeNew(VaultItemKind::database, "orders", SecretEnvironment::production, systemClock(),
                                      systemRandom());
    vm.context().setToastMessage(std::nullopt);
    vm.settingsAndLinks().openInVornQuery(db);
    // Calling an empty std::function throws, so this both guards the call below and proves that
    // the request reached the port.
    ASSERT_TRUE(pending);
    EXPECT_FALSE(vm.context().toastMessage().has_value());
    pending(false);
    ASSERT_TRUE(vm.context().toastMessage().has_value());
    EXPECT_TRUE(vm.context().toastIsError());
    EXPECT_EQ(*vm.context().toastMessage(), "Could not open VornQuery: no application handles its links.");
}

TEST_F(KeloStudioSettingsAndLinksTest, ALanguageNeverChosenFollowsTheSystemWithoutRewritingTheFile)
{
    KeloSettings settings;
    settings.language = VornLanguage::tr;
    writeSettings(settings);
    ASSERT_TRUE(VornLanguages::isFollowingSystem());
    KeloStudioViewModel& vm = makeModel();
    EXPECT_EQ(vm.settingsAndLinks().language(), VornLanguages::current());
    EXPECT_EQ(vm.settingsAndLinks().settings().language, VornLanguages::current());
    // Tells the two sources apart. If the current language were Turkish too, the checks above
    // would also pass for a model that took its language from the file.
    EXPECT_NE(vm.settingsAndLinks().language(), VornLanguage::tr);
    model.reset();
    EXPECT_EQ(settingsStore->load().language, VornLanguage::tr);
}

TEST_F(KeloStudioSettingsAndLinksTest, TerminationLocksWithItsReasonAndRemovesTheTile)
{
    KeloStudioPorts p = ports();
    const auto tile = p.telemetryBus->liveTilePath(VornSuiteApp::vornKelo);
    model = std::make_unique<KeloStudioViewModel>(store, settingsStore, p);
    // The tile is put there by hand, so there is something to remove whatever the model has
    // published by now.
    std::filesystem::create_directories(tile.parent_path());
    VornTestFiles::writeText(tile, "{}");
    model->prepareForTermination();
    EXPECT_FALSE(std::filesystem::exists(tile));
    // No vault was created in this test, yet the lock is logged: the entry depends on a reason
    // being given, not on a vault being open.
    EXPECT_EQ(logMessages("security").front(), "Vault locked (app termination)");

    // A lock without a reason writes nothing.
    model->session().lockVault(std::nullopt);
    EXPECT_EQ(logMessages("security").size(), 1u);
}

TEST_F(KeloStudioSettingsAndLinksTest, PersistSettingsWritesPathsCallsTheDockCallbackAndTheLastSaveWins)
{
    KeloStudioViewModel& vm = makeModel();
    createVault();
    std::vector<bool> dockCalls;
    vm.settingsAndLinks().setOnHideDockIconChanged([&](bool hide) { dockCalls.push_back(hide); });
    for (int minutes = 1; minutes <= 40; ++minutes) {
        KeloSettings edited = vm.settingsAndLinks().settings();
        edited.autoLockMinutes = minutes;
        // The flag alternates, false at 1 and 39, true at 40. A final callback that carried an
        // older round's value would therefore show as false.
        edited.hideDockIcon = minutes % 2 == 0;
        vm.settingsAndLinks().setSettings(edited);
        vm.settingsAndLinks().persistSettings();
    }
    model.reset(); // waits for the writer
    const KeloSettings onDisk = settingsStore->load();
    EXPECT_EQ(onDisk.autoLockMinutes, 40);
    // The loop never touches the vault paths. They reach the disk because the model fills them in
    // from the vault that createVault() made.
    EXPECT_EQ(onDisk.activeVaultPath, store->defaultVaultURL().string());
    EXPECT_EQ(onDisk.recentVaultPaths, std::vector<std::string>{store->defaultVaultURL().string()});
    ASSERT_EQ(dockCalls.size(), 40u);
    EXPECT_TRUE(dockCalls.back());
}

TEST_F(KeloStudioSettingsAndLinksTest, SetLanguageStoresItAndTextsFollow)
{
    KeloStudioViewModel& vm = makeModel();
    vm.settingsAndLinks().setLanguage(VornLanguage::tr);
    EXPECT_EQ(vm.settingsAndLinks().language(), VornLanguage::tr);
    EXPECT_EQ(vm.settingsAndLinks().settings().language, VornLanguage::tr);
    EXPECT_EQ(vm.settingsAndLinks().t("Yes", "Evet"), "Evet");
    // An empty password gets a fixed prompt, which serves here as a sample of a text worded by the
    // session part: it has to follow the language set through the settings part.
    vm.session().unlockVault("");
    EXPECT_EQ(vm.session().lockErrorMessage(), "Ana parolanızı girin.");
    model.reset();
    EXPECT_EQ(settingsStore->load().language, VornLanguage::tr);
    VornLanguages::setCurrent(VornLanguage::en);
}

// A settings file that cannot be used is said once on the lock screen, in the user's language; a damaged one
// still names the vault, and the first save keeps it aside instead of overwriting it.
TEST_F(KeloStudioSettingsAndLinksTest, ASettingsFileThatCannotBeReadIsSaidOnceAndItsVaultKept)
{
    const std::filesystem::path elsewhere = makeFolder("Documents") / "work.vornvault";
    // The text breaks off inside a key, so it is not valid JSON as a whole. The two entries before
    // the break are complete, which is what lets the vault path be recovered.
    VornTestFiles::writeText(settingsStore->settingsURL(),
                             "{\"language\": \"tr\", \"activeVaultPath\": \"" + elsewhere.string() + "\", \"autoLock");
    VornLanguages::setCurrent(VornLanguage::tr);
    KeloStudioViewModel& vm = makeModel();
    EXPECT_EQ(vm.vaultFiles().activeVaultURL(), elsewhere);
    ASSERT_TRUE(vm.session().lockErrorMessage().has_value());
    EXPECT_TRUE(vm.session().lockErrorMessage()->starts_with("Ayarlarınız " + settingsStore->settingsURL().string() +
                                                              " dosyasından okunamadı"))
        << *vm.session().lockErrorMessage();
    vm.settingsAndLinks().persistSettings();
    model.reset();
    VornLanguages::setCurrent(VornLanguage::en);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(settingsStore->settingsURL().parent_path())) {
        names.push_back(entry.path().filename().string());
    }
    // One entry is the damaged file under its new name, the other the settings just written. A
    // single entry would mean that the save had overwritten the damaged file.
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(settingsStore->loadReporting().problem, KeloSettingsStore::Problem::none);

    // Read well now: nothing to say.
    KeloStudioViewModel& again = makeModel();
    EXPECT_FALSE(again.session().lockErrorMessage().has_value());
}

// The notice on the lock screen follows a change of language at once, and once a save has set the unreadable
// entry (here a FIFO, which nothing may wait on) aside it says where the file went instead of what a save will do.
TEST_F(KeloStudioSettingsAndLinksTest, TheUnreadableSettingsNoticeFollowsTheLanguageAndTheSetAside)
{
    std::filesystem::create_directories(settingsStore->settingsURL().parent_path());
    // Opening a FIFO for reading normally blocks until something opens it for writing, and nothing
    // does so here. A plain read of the settings would hang inside makeModel().
    ASSERT_EQ(::mkfifo(settingsStore->settingsURL().c_str(), 0600), 0);
    KeloStudioViewModel& vm = makeModel();
    const std::string path = settingsStore->settingsURL().string();
    const auto notice = [&] { return vm.session().lockErrorMessage().value_or(""); };
    EXPECT_TRUE(notice().starts_with("Your settings could not be read from " + path)) << notice();
    EXPECT_NE(notice().find("The next save keeps that file aside"), std::string::npos) << notice();

    // A change of language also saves, and that save is what moves the FIFO aside. The notice has
    // to be in Turkish at once, before the save has been waited for.
    vm.settingsAndLinks().setLanguage(VornLanguage::tr);
    EXPECT_TRUE(notice().starts_with("Ayarlarınız " + path + " dosyasından okunamadı")) << notice();
    // The order matters: the save has to finish first, and then its result has to be delivered to
    // this thread before the notice can name the set-aside file.
    vm.context().waitForBackgroundWork();
    QCoreApplication::processEvents();
    std::string aside;
    for (const auto& entry : std::filesystem::directory_iterator(settingsStore->settingsURL().parent_path())) {
        // The rest of the name cannot be known in advance, so the entry is found by its prefix and
        // its full name is kept for the notice checks.
        if (entry.path().filename().string().starts_with("settings.json.corrupt-"))
            aside = entry.path().filename().string();
    }
    ASSERT_FALSE(aside.empty());
    // Still a FIFO, so the entry itself was moved and not read and written out again.
    EXPECT_TRUE(std::filesystem::is_fifo(settingsStore->settingsURL().parent_path() / aside));
    EXPECT_EQ(settingsStore->load().language, VornLanguage::tr);
    EXPECT_NE(notice().find("O dosya artık " + aside + " olarak kenarda duruyor"), std::string::npos) << notice();

    vm.settingsAndLinks().setLanguage(VornLanguage::en);
    EXPECT_NE(notice().find("That file is now kept aside as " + aside + "."), std::string::npos) << notice();
    EXPECT_EQ(notice().find("next save"), std::string::npos) << notice();

    // Another message in its place is not overwritten by a later change of language.
    vm.session().setLockErrorMessage(std::string("other"));
    vm.settingsAndLinks().setLanguage(VornLanguage::tr);
    EXPECT_EQ(notice(), "other");
    VornLanguages::setCurrent(VornLanguage::en);
}

TEST_F(KeloStudioSettingsAndLinksTest, AFolderInPlaceOfTheSettingsIsSaidAtTheStartAndSavesStayQuiet)
{
    // Creates a folder at the full path of the settings file, so there is no file to read and a
    // save cannot put one there.
    std::filesystem::create_directories(settingsStore->settingsURL());
    KeloStudioViewModel& vm = makeModel();
    ASSERT_TRUE(vm.session().lockErrorMessage().has_value());
    EXPECT_TRUE(vm.session().lockErrorMessage()->starts_with("Settings cannot be saved: " +
                                                              settingsStore->settingsURL().string()))
        << *vm.session().lockErrorMessage();
    createVault(); // saves the settings, which fails
    vm.context().waitForBackgroundWork();
    QCoreApplication::processEvents();
    // The lock screen has already told the user, so the failed save must not add a toast. Only the
    // word "Settings" is looked for, because a toast about something else would not break this
    // rule.
    EXPECT_EQ(vm.context().toastMessage().value_or("").find("Settings"), std::string::npos)
        << vm.context().toastMessage().value_or("");
}

// Saves that start failing later are said once, as an error toast; the ones after go to the log only.
TEST_F(KeloStudioSettingsAndLinksTest, TheFirstFailedSaveIsAnErrorToastOnce)
{
    KeloStudioViewModel& vm = makeModel();
    EXPECT_FALSE(vm.session().lockErrorMessage().has_value());
    // The folder appears only after the model has started well, so the failure is new and nothing
    // has been said about it yet.
    std::filesystem::create_directories(settingsStore->settingsURL());
    vm.settingsAndLinks().persistSettings();
    vm.context().waitForBackgroundWork();
    QCoreApplication::processEvents();
    ASSERT_TRUE(vm.context().toastMessage().has_value());
    EXPECT_TRUE(vm.context().toastIsError());
    EXPECT_EQ(*vm.context().toastMessage(),
              "Settings could not be saved; changes last until VornKelo quits. The log says why.");
    // Without this the first message would still be showing, and a second toast could not be told
    // from it.
    vm.context().setToastMessage(std::nullopt);
    vm.settingsAndLinks().persistSettings();
    vm.context().waitForBackgroundWork();
    // Events have to be processed before expecting nothing, or a second toast still waiting in the
    // queue would go unnoticed.
    QCoreApplication::processEvents();
    EXPECT_FALSE(vm.context().toastMessage().has_value());
}

} // namespace
