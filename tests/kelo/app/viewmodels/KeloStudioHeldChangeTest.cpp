#include "KeloStudioViewModelFixture.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SystemSources.h"
#include "kelo/app/viewmodels/KeloStudioDiskChanges.h"
#include "kelo/core/services/VaultMasterPasswordRotation.h"
#include "vornkit/files/VornPrivateFile.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Every way the studio can hold a change that is not on disk, against every event that can end the session or
// look at the disk: afterwards the change is in the vault, in a copy beside it, or was let go by the user's own
// answer; only a lock that cannot wait, with the password changed elsewhere, drops it, and the next unlock says so.
class KeloStudioHeldChangeTest : public KeloStudioCreatedVaultFixture {
protected:
    void SetUp() override
    {
        KeloStudioCreatedVaultFixture::SetUp();
        flushSaves();
        other = std::make_shared<VaultStore>(vaultFolder, testRounds, VaultStore::defaultMaxBackups,
                                             VaultStore::Ports{systemClock(), systemRandom()});
    }

    [[nodiscard]] fs::path vault() const { return model->vaultFiles().activeVaultURL(); }

    void otherInstanceAdds(const std::string& title, const std::string& password = "correct horse")
    {
        VaultCryptoEngine::DocumentOpenResult opened = other->loadVaultWithSessionKey(vault(), password);
        opened.document.items.push_back(item(VaultItemKind::login, title));
        other->saveVault(opened.document, *opened.sessionKey, vault());
        opened.sessionKey->zeroize();
    }

    void otherInstanceRotates()
    {
        const VaultBiometricUnlock biometric(*keychain, *presence);
        static_cast<void>(VaultMasterPasswordRotation(*other, biometric)
                              .rotateMasterPasswordAndRecoveryKey(vault(), "correct horse", "new horse", false));
    }

    [[nodiscard]] static const VaultItem* find(const VaultDocument& document, const std::string& title)
    {
        const auto found = std::find_if(document.items.begin(), document.items.end(),
                                        [&](const VaultItem& entry) { return entry.title == title; });
        return found == document.items.end() ? nullptr : &*found;
    }

    [[nodiscard]] const VaultItem& shown(const std::string& title) const
    {
        const VaultItem* found = find(model->items().document(), title);
        EXPECT_NE(found, nullptr) << title;
        return *found;
    }

    std::shared_ptr<VaultStore> other;
};

// How a change comes to be held, each with the test of whether a document carries it.
struct Hold {
    const char* name;
    // The item the change touched, as the next unlock names it.
    const char* title;
    std::function<void()> make;
    std::function<bool(const VaultDocument&)> carries;
};

// What ends the session or looks at the disk, after another program's change of `kind`.
// `linkRepointed`: the session opened its vault through a link, which now leads to another vault with a password
// of its own.
enum class Elsewhere { save, olderCopy, rotation, replacedByLink, linkRepointed, nothing };
// `sigterm`: what a signal ends in (the event loop stops, the delegate's termination locks); `askedQuit`: the
// menus' Quit; `askedSwitch`: another vault file chosen (the switcher, a panel, a file opened from outside).
enum class Event { idleLock, sleep, sigterm, diskCheck, askedLock, askedQuit, askedSwitch };

} // namespace

TEST_F(KeloStudioHeldChangeTest, AHeldChangeEndsInTheVaultInACopyOrIsNamedAtTheNextUnlock)
{
    // Refused because another program saved, and held: the merge that follows at once finds the disk full.
    const auto refusedAfter = [this](const std::function<void()>& change) {
        otherInstanceAdds("From the other instance");
        VornPrivateFile::detail::setFileWriteForTesting([](int, const void*, std::size_t) -> ssize_t {
            errno = ENOSPC;
            return -1;
        });
        change();
        flushSaves();
        const bool asked = waitUntil([&] { return model->session().diskChanges().vaultConflict().has_value(); });
        VornPrivateFile::detail::setFileWriteForTesting(nullptr);
        ASSERT_TRUE(asked);
    };
    const std::vector<Hold> holds = {
        {"a refused save", "Mine",
         [&] {
             refusedAfter([&] { model->items().upsertItem(item(VaultItemKind::login, "Mine")); });
         },
         [](const VaultDocument& d) { return find(d, "Mine") != nullptr; }},
        {"Decide Later", "Mine",
         [&] {
             refusedAfter([&] { model->items().upsertItem(item(VaultItemKind::login, "Mine")); });
             model->session().diskChanges().dismissVaultConflict();
         },
         [](const VaultDocument& d) { return find(d, "Mine") != nullptr; }},
        {"a failed save", "Mine",
         [&] {
             VornPrivateFile::detail::setFileWriteForTesting([](int, const void*, std::size_t) -> ssize_t {
                 errno = ENOSPC;
                 return -1;
             });
             model->items().upsertItem(item(VaultItemKind::login, "Mine"));
             flushSaves();
             VornPrivateFile::detail::setFileWriteForTesting(nullptr);
         },
         [](const VaultDocument& d) { return find(d, "Mine") != nullptr; }},
        {"an import", "Imported",
         [&] {
             refusedAfter([&] {
                 model->vaultFiles().importItems({item(VaultItemKind::login, "Imported")}, "CSV");
             });
         },
         [](const VaultDocument& d) { return find(d, "Imported") != nullptr; }},
        {"a delete", "Doomed",
         [&] {
             refusedAfter([&] { model->items().moveToTrash(shown("Doomed")); });
         },
         [](const VaultDocument& d) { return find(d, "Doomed") != nullptr && find(d, "Doomed")->deletedAt; }},
        {"a favourite", "Doomed",
         [&] {
             refusedAfter([&] { model->items().toggleFavorite(shown("Doomed")); });
         },
         [](const VaultDocument& d) { return find(d, "Doomed") != nullptr && find(d, "Doomed")->isFavorite; }},
    };
    struct Case {
        Elsewhere elsewhere;
        Event event;
    };
    const std::vector<Case> cases = {
        {Elsewhere::nothing, Event::idleLock},       {Elsewhere::save, Event::sleep},
        {Elsewhere::olderCopy, Event::sigterm},      {Elsewhere::save, Event::diskCheck},
        {Elsewhere::replacedByLink, Event::idleLock}, {Elsewhere::replacedByLink, Event::sleep},
        {Elsewhere::rotation, Event::idleLock},      {Elsewhere::rotation, Event::askedLock},
        {Elsewhere::save, Event::askedLock},
        {Elsewhere::nothing, Event::sigterm},        {Elsewhere::save, Event::sigterm},
        {Elsewhere::rotation, Event::sigterm},       {Elsewhere::replacedByLink, Event::sigterm},
        {Elsewhere::replacedByLink, Event::askedLock}, {Elsewhere::rotation, Event::askedQuit},
        {Elsewhere::save, Event::askedQuit},         {Elsewhere::linkRepointed, Event::idleLock},
        {Elsewhere::linkRepointed, Event::sleep},    {Elsewhere::linkRepointed, Event::sigterm},
        {Elsewhere::linkRepointed, Event::askedLock}, {Elsewhere::linkRepointed, Event::askedQuit},
        {Elsewhere::nothing, Event::askedSwitch},    {Elsewhere::save, Event::askedSwitch},
        {Elsewhere::rotation, Event::askedSwitch},   {Elsewhere::replacedByLink, Event::askedSwitch},
        {Elsewhere::linkRepointed, Event::askedSwitch},
    };
    const fs::path elsewhereVault = vaultFolder.parent_path() / "switched-to" / "work.vornvault";
    // After a switch, back to the vault the change was made in (locked: at once), having checked it happened.
    const auto comeBack = [&](const fs::path& original) {
        if (vault() != original) {
            EXPECT_EQ(vault(), elsewhereVault);
            EXPECT_FALSE(model->session().isUnlocked());
            model->vaultFiles().switchVaultFile(original);
        }
    };
    for (const Hold& hold : holds) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(hold.name) + " / elsewhere " + std::to_string(static_cast<int>(c.elsewhere)) +
                         " / event " + std::to_string(static_cast<int>(c.event)));
            fs::remove_all(vaultFolder);
            fs::create_directories(vaultFolder);
            makeModel();
            createVault();
            model->items().upsertItem(item(VaultItemKind::login, "Doomed"));
            flushSaves();
            if (c.elsewhere == Elsewhere::linkRepointed) {
                // Opened through a link: L -> A.
                model->session().lockVault(std::string("test"));
                fs::rename(vault(), vaultFolder / "A.vornvault");
                fs::create_symlink("A.vornvault", vault());
                unlock();
                ASSERT_TRUE(model->session().isUnlocked());
            }
            const fs::path older = vaultFolder / "older";
            fs::copy_file(vault(), older);

            const fs::path original = vault();
            hold.make();
            ASSERT_TRUE(model->session().diskChanges().holdsUnsavedChange());
            ASSERT_TRUE(hold.carries(model->items().document()));

            bool passwordChanged = false;
            int quits = 0;
            switch (c.elsewhere) {
            case Elsewhere::nothing: break;
            case Elsewhere::save: otherInstanceAdds("Another edit"); break;
            case Elsewhere::olderCopy: fs::rename(older, vault()); break;
            case Elsewhere::rotation:
                otherInstanceRotates();
                passwordChanged = true;
                break;
            case Elsewhere::linkRepointed: {
                // L -> B, a vault of its own with its own password.
                const fs::path b = vaultFolder / "B.vornvault";
                other->saveVault(VaultDocument{}, std::string_view("their password"), b);
                fs::remove(vault());
                fs::create_symlink(b.filename(), vault());
                break;
            }
            case Elsewhere::replacedByLink: {
                const fs::path elsewhereVault = vaultFolder / "elsewhere.vornvault";
                other->saveVault(model->items().document(), std::string_view("their password"), elsewhereVault);
                const fs::path kept = vaultFolder / "kept.vornvault";
                fs::rename(vault(), kept);
                fs::create_symlink(elsewhereVault.filename(), vault());
                break;
            }
            }
            const Bytes vaultBefore = fs::exists(vault()) ? VornTestFiles::readBytes(vault()) : Bytes{};

            switch (c.event) {
            case Event::idleLock: model->session().lockVault(std::string("idle timeout")); break;
            case Event::sleep: model->session().lockVaultBeforeSleep("system sleep"); break;
            case Event::sigterm:
                // The event loop ends; the delegate's termination waits for the saves, then locks.
                model->persistenceCoordinator().waitForIdle();
                model->prepareForTermination();
                break;
            case Event::askedQuit:
                model->requestQuit([&quits] { ++quits; });
                settleBackground();
                break;
            case Event::diskCheck:
                timers->fire(KeloStudioDiskChanges::diskCheckInterval);
                // The look, then the merge it leads to, each on a worker.
                EXPECT_TRUE(waitUntil([&] { return !model->session().diskChanges().holdsUnsavedChange(); }));
                break;
            case Event::askedLock:
                model->session().requestLock("lock button");
                // The look at the file, then the lock it leads to, each on a worker.
                settleBackground();
                break;
            case Event::askedSwitch:
                model->vaultFiles().switchVaultFile(elsewhereVault);
                settleBackground();
                break;
            }
            settleBackground();

            if (c.event == Event::diskCheck) {
                // Carried onto the file as the other program left it, never taken in over the change.
                EXPECT_TRUE(model->session().isUnlocked());
                EXPECT_TRUE(hold.carries(model->items().document()));
                EXPECT_TRUE(find(model->items().document(), "Another edit") != nullptr);
                EXPECT_FALSE(model->session().diskChanges().holdsUnsavedChange());
                const VaultDocument onDisk = readVaultFile();
                EXPECT_TRUE(hold.carries(onDisk));
                EXPECT_TRUE(find(onDisk, "Another edit") != nullptr);
                continue;
            }
            const bool asked = c.event == Event::askedLock || c.event == Event::askedQuit || c.event == Event::askedSwitch;
            if (asked && passwordChanged) {
                // The user is there to answer: nothing is decided for them.
                EXPECT_TRUE(model->session().isUnlocked());
                EXPECT_TRUE(model->session().lockNeedsAnswer());
                EXPECT_TRUE(hold.carries(model->items().document()));
                EXPECT_EQ(quits, 0);
                EXPECT_EQ(vault(), original) << "no switch before the answer";
                EXPECT_EQ(VornTestFiles::readBytes(vault()), vaultBefore);
                model->session().lockDiscardingChange();
                settleBackground();
                EXPECT_FALSE(model->session().isUnlocked());
                comeBack(original);
                EXPECT_EQ(quits, c.event == Event::askedQuit ? 1 : 0);
                EXPECT_EQ(copies(), std::vector<fs::path>{}) << "discarded by the user's own answer";
                EXPECT_EQ(VornTestFiles::readBytes(vault()), vaultBefore) << "nothing under the retired password";
                unlock("new horse");
                const std::string told = model->context().toastMessage().value_or("");
                EXPECT_EQ(told.find("not saved"), std::string::npos) << "let go by the user: " << told;
                continue;
            }
            EXPECT_FALSE(model->session().isUnlocked());
            EXPECT_FALSE(model->session().lockNeedsAnswer());
            EXPECT_EQ(quits, c.event == Event::askedQuit ? 1 : 0);
            if (c.event == Event::askedSwitch) {
                comeBack(original);
            }
            if (passwordChanged) {
                EXPECT_EQ(VornTestFiles::readBytes(vault()), vaultBefore) << "nothing under the retired password";
                EXPECT_EQ(copies(), std::vector<fs::path>{});
                if (c.event == Event::sigterm) {
                    // The next start: only the note on disk is left, with no title in it.
                    model.reset();
                    makeModel();
                }
                unlock("new horse");
                ASSERT_TRUE(model->session().isUnlocked());
                const std::string told = model->editorSheet().unsavedDraftNotice().value_or("");
                EXPECT_NE(told.find("Not saved: your changes to"), std::string::npos) << told;
                EXPECT_NE(told.find("its master password had been changed elsewhere"), std::string::npos) << told;
                if (c.event != Event::sigterm) {
                    EXPECT_NE(told.find(std::string("“") + hold.title + "”"), std::string::npos) << told;
                }
                continue;
            }
            const bool inVault = [&] {
                try {
                    // Opened through a link, the session's own file is A.
                    const fs::path own =
                        c.elsewhere == Elsewhere::linkRepointed ? vaultFolder / "A.vornvault" : vault();
                    return hold.carries(store->loadVault(own, "correct horse"));
                } catch (const std::exception&) {
                    return false;
                }
            }();
            const std::vector<fs::path> kept = copies();
            const bool inCopy = std::any_of(kept.begin(), kept.end(), [&](const fs::path& copy) {
                return hold.carries(store->loadVault(copy, "correct horse"));
            });
            EXPECT_TRUE(inVault || inCopy) << "the change survives the lock";
            if (c.elsewhere == Elsewhere::linkRepointed || c.elsewhere == Elsewhere::replacedByLink) {
                // Nothing is written into the vault the path now leads to.
                EXPECT_EQ(VornTestFiles::readBytes(vault()), vaultBefore) << "another vault stays as it was";
            }
            if (c.elsewhere != Elsewhere::nothing && !inVault) {
                if (fs::exists(vault()) && !vaultBefore.empty()) {
                    EXPECT_EQ(VornTestFiles::readBytes(vault()), vaultBefore) << "the other program's file stays";
                }
            }
        }
    }
}

// The file was re-sealed under another password elsewhere while the session held a change: the user gives the
// current password, the change is carried onto the file and written under it, and the session goes on with it.
// Nothing in the folder opens with the retired password.
TEST_F(KeloStudioHeldChangeTest, TheCurrentPasswordGivenMergesTheChangeUnderIt)
{
    otherInstanceRotates();
    otherInstanceAdds("Theirs", "new horse");
    model->items().upsertItem(item(VaultItemKind::login, "Mine"));
    flushSaves();
    ASSERT_TRUE(waitUntil([&] { return model->session().diskChanges().vaultConflict().has_value(); }));
    EXPECT_FALSE(model->session().diskChanges().vaultConflict()->canKeepCopy);

    model->session().mergeWithPassword("new horse");
    ASSERT_TRUE(waitUntil([&] { return !model->session().diskChanges().holdsUnsavedChange(); }));
    EXPECT_TRUE(model->session().isUnlocked());
    EXPECT_FALSE(model->session().diskChanges().vaultConflict().has_value());
    const VaultDocument onDisk = readVaultFile("new horse");
    EXPECT_TRUE(find(onDisk, "Mine") != nullptr);
    EXPECT_TRUE(find(onDisk, "Theirs") != nullptr);
    model->items().upsertItem(item(VaultItemKind::login, "Later"));
    flushSaves();
    EXPECT_TRUE(find(readVaultFile("new horse"), "Later") != nullptr) << "saved under the current password";
    for (const auto& entry : fs::directory_iterator(vaultFolder)) {
        if (entry.is_regular_file()) {
            SCOPED_TRACE(entry.path().filename().string());
            EXPECT_ANY_THROW(static_cast<void>(store->loadVault(entry.path(), "correct horse")));
        }
    }
}
