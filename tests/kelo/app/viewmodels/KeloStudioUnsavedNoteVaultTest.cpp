#include "KeloStudioViewModelFixture.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SystemSources.h"
#include "kelo/core/services/KeloUnsavedDraftNotes.h"
#include "kelo/core/services/VaultMasterPasswordRotation.h"
#include "vornkit/files/VornPrivateFile.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A change no lock could write is named at its own vault's next unlock wherever that vault lies by then (renamed,
// moved to another folder, opened through a link), in this process or a later one, and never at another vault's,
// even one created at the path the note was taken at.
class KeloStudioUnsavedNoteVaultTest : public KeloStudioCreatedVaultFixture {
protected:
    void SetUp() override
    {
        KeloStudioCreatedVaultFixture::SetUp();
        stored = item(VaultItemKind::login, "GitHub");
        model->items().upsertItem(stored);
        flushSaves();
        other = std::make_shared<VaultStore>(vaultFolder, testRounds, VaultStore::defaultMaxBackups,
                                             VaultStore::Ports{systemClock(), systemRandom()});
    }

    void TearDown() override
    {
        VornPrivateFile::detail::setFileWriteForTesting(nullptr);
        if (model) {
            model->editorSheet().setDraftSource({});
        }
        KeloStudioCreatedVaultFixture::TearDown();
    }

    [[nodiscard]] fs::path vault() const { return model->vaultFiles().activeVaultURL(); }
    [[nodiscard]] fs::path notesFolder() const { return KeloUnsavedDraftNotes::folderIn(vaultFolder); }

    // Another program gives the file another password: nothing the session holds can be written to it.
    void otherProgramRotates()
    {
        const VaultBiometricUnlock biometric(*keychain, *presence);
        static_cast<void>(VaultMasterPasswordRotation(*other, biometric)
                              .rotateMasterPasswordAndRecoveryKey(vault(), "correct horse", "new horse", false));
    }

    [[nodiscard]] bool noteOnDisk(const VornUUID& id) const
    {
        const std::vector<KeloUnsavedDraftNotes::Note> notes = KeloUnsavedDraftNotes::read(notesFolder());
        return std::any_of(notes.begin(), notes.end(),
                           [&](const KeloUnsavedDraftNotes::Note& note) { return note.id == id; });
    }

    [[nodiscard]] std::string notice() const { return model->editorSheet().unsavedDraftNotice().value_or(""); }

    VaultItem stored;
    std::shared_ptr<VaultStore> other;
};

// How a note comes to be: the change, its title in this process and the sentence that names it.
struct Loss {
    const char* name;
    std::function<VornUUID()> make;
    const char* sentence;
};

// Where the vault is at its next unlock, and whether a new vault took its old path first.
enum class Fate { renamed, moved, replacedAtItsPath, openedThroughALink };

} // namespace

TEST_F(KeloStudioUnsavedNoteVaultTest, ANoteIsNamedAtItsOwnVaultsUnlockWhereverItLiesAndAtNoOther)
{
    // Each returns the id of the item whose change was lost.
    const std::vector<Loss> losses = {
        {"the editor's draft",
         [this] {
             VaultItem draft = *model->items().storedItem(stored.id);
             draft.password = "typed in the editor";
             model->editorSheet().beginEditItem(*model->items().storedItem(stored.id));
             model->editorSheet().setDraftSource([draft] { return std::optional<VaultItem>(draft); });
             return draft.id;
         },
         "Not saved: your edit of “GitHub”"},
        {"a held change",
         [this] {
             VornPrivateFile::detail::setFileWriteForTesting([](int, const void*, std::size_t) -> ssize_t {
                 errno = ENOSPC;
                 return -1;
             });
             VaultItem changed = *model->items().storedItem(stored.id);
             changed.password = "changed while the disk was full";
             model->items().upsertItem(changed);
             flushSaves();
             VornPrivateFile::detail::setFileWriteForTesting(nullptr);
             return changed.id;
         },
         "Not saved: your changes to “GitHub”"},
    };
    const std::vector<Fate> fates = {Fate::renamed, Fate::moved, Fate::replacedAtItsPath, Fate::openedThroughALink};
    const fs::path original = vault();
    const fs::path elsewhere = root() / "elsewhere";
    fs::create_directories(elsewhere);
    int run = 0;
    for (const Loss& loss : losses) {
        for (const Fate fate : fates) {
            for (const bool laterProcess : {false, true}) {
                SCOPED_TRACE(std::string(loss.name) + " / fate " + std::to_string(static_cast<int>(fate)) +
                             (laterProcess ? " / a later process" : " / this process"));
                ++run;
                // A vault of its own for every run, at the same path, with a creation time of its own.
                clock->advance(1min);
                if (!model) {
                    makeModel();
                }
                model->session().lockVault(std::string("test"));
                fs::remove_all(vaultFolder);
                fs::create_directories(vaultFolder);
                model->vaultFiles().switchVaultFile(original);
                createVault();
                stored = item(VaultItemKind::login, "GitHub");
                model->items().upsertItem(stored);
                flushSaves();

                const VornUUID lost = loss.make();
                otherProgramRotates();
                model->persistenceCoordinator().waitForIdle();
                model->session().lockVault(std::string("screen locked"));
                settleBackground();
                ASSERT_FALSE(model->session().isUnlocked());
                ASSERT_TRUE(noteOnDisk(lost));

                fs::path own;
                switch (fate) {
                case Fate::renamed:
                    own = vaultFolder / ("renamed-" + std::to_string(run) + ".vornvault");
                    fs::rename(original, own);
                    break;
                case Fate::moved:
                case Fate::replacedAtItsPath:
                    own = elsewhere / ("moved-" + std::to_string(run) + ".vornvault");
                    fs::rename(original, own);
                    break;
                case Fate::openedThroughALink:
                    own = elsewhere / ("link-" + std::to_string(run) + ".vornvault");
                    fs::create_symlink(original, own);
                    break;
                }
                if (laterProcess) {
                    model.reset();
                    makeModel();
                }
                if (fate == Fate::replacedAtItsPath) {
                    // Another vault created at the old path, unlocked at once: none of it is said there.
                    clock->advance(1min);
                    model->vaultFiles().switchVaultFile(original);
                    createVault();
                    EXPECT_EQ(notice(), "");
                    EXPECT_TRUE(noteOnDisk(lost));
                    model->session().lockVault(std::string("test"));
                    unlock();
                    ASSERT_TRUE(model->session().isUnlocked());
                    EXPECT_EQ(notice(), "");
                    model->session().lockVault(std::string("test"));
                }
                model->vaultFiles().switchVaultFile(own);
                unlock("new horse");
                ASSERT_TRUE(model->session().isUnlocked());
                EXPECT_NE(notice().find(loss.sentence), std::string::npos) << notice();
                EXPECT_FALSE(noteOnDisk(lost));
                // Said once.
                model->editorSheet().setUnsavedDraftNotice(std::nullopt);
                model->session().lockVault(std::string("test"));
                unlock("new horse");
                EXPECT_EQ(notice(), "");
                if (fate == Fate::replacedAtItsPath) {
                    model->session().lockVault(std::string("test"));
                    model->vaultFiles().switchVaultFile(original);
                    unlock();
                    EXPECT_EQ(notice(), "");
                }
                model->session().lockVault(std::string("test"));
                model->vaultFiles().switchVaultFile(original);
                fs::remove(own);
            }
        }
    }
}
