#include "KeloStudioViewModelFixture.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QSignalSpy>
#include <gtest/gtest.h>

#include "SystemSources.h"
#include "kelo/app/viewmodels/KeloStudioDiskChanges.h"
#include "kelo/core/services/KeloUnsavedDraftNotes.h"
#include "kelo/core/services/VaultMasterPasswordRotation.h"

namespace {

using namespace std::chrono_literals;

// The item editor's draft against every lock: saved with the session's key while the vault file still opens with
// it, otherwise named at the next unlock; never written under a password the file no longer uses.
class KeloStudioEditorDraftAtLockTest : public KeloStudioCreatedVaultFixture {
protected:
    void SetUp() override
    {
        KeloStudioCreatedVaultFixture::SetUp();
        stored = item(VaultItemKind::login, "GitHub");
        stored.password = "old password";
        model->items().upsertItem(stored);
        flushSaves();
        stored = *model->items().storedItem(stored.id);
        other = std::make_shared<VaultStore>(vaultFolder, testRounds, VaultStore::defaultMaxBackups,
                                             VaultStore::Ports{systemClock(), systemRandom()});
    }

    void TearDown() override
    {
        if (model) {
            model->editorSheet().setDraftSource({});
        }
        KeloStudioCreatedVaultFixture::TearDown();
    }

    [[nodiscard]] std::filesystem::path vault() const { return model->vaultFiles().activeVaultURL(); }

    // The sheet is open on `draft`'s item (a new one when it is not stored) and holds `draft` as its change.
    void editorHolds(const VaultItem& draft)
    {
        KeloStudioEditorSheet& sheet = model->editorSheet();
        if (model->items().storedItem(draft.id)) {
            sheet.beginEditItem(*model->items().storedItem(draft.id));
        } else {
            sheet.beginNewItem(draft.kind);
        }
        sheet.setDraftSource([draft] { return std::optional<VaultItem>(draft); });
    }

    void otherProgramRotates()
    {
        const VaultBiometricUnlock biometric(*keychain, *presence);
        static_cast<void>(VaultMasterPasswordRotation(*other, biometric)
                              .rotateMasterPasswordAndRecoveryKey(vault(), "correct horse", "new horse", false));
    }

    [[nodiscard]] static std::optional<VaultItem> titled(const VaultDocument& document, const std::string& title)
    {
        const auto found = std::find_if(document.items.begin(), document.items.end(),
                                        [&](const VaultItem& entry) { return entry.title == title; });
        return found == document.items.end() ? std::nullopt : std::optional<VaultItem>(*found);
    }

    struct LockWay {
        const char* name;
        std::function<void()> lock;
    };

    [[nodiscard]] std::vector<LockWay> locksThatCannotWait()
    {
        return {
            {"idle lock",
             [this] {
                 clock->advance(6min);
                 timers->fire(KeloStudioSession::autoLockCheckInterval);
             }},
            {"screen lock",
             [this] {
                 model->persistenceCoordinator().waitForIdle();
                 model->session().lockVault(std::string("screen locked"));
             }},
            {"sleep", [this] { model->session().lockVaultBeforeSleep("system sleep"); }},
            {"termination", [this] { model->prepareForTermination(); }},
        };
    }

    VaultItem stored;
    std::shared_ptr<VaultStore> other;
};

} // namespace

TEST_F(KeloStudioEditorDraftAtLockTest, ALockThatCannotWaitSavesTheDraftWhileTheFileOpensWithTheKey)
{
    for (const LockWay& way : locksThatCannotWait()) {
        for (const bool isNew : {false, true}) {
            SCOPED_TRACE(std::string(way.name) + (isNew ? ", new item" : ", edited item"));
            if (!model->session().isUnlocked()) {
                unlock();
            }
            VaultItem draft = isNew ? item(VaultItemKind::login, std::string("New draft ") + way.name)
                                    : *model->items().storedItem(stored.id);
            draft.password = std::string("typed in the editor ") + way.name;
            editorHolds(draft);
            way.lock();
            ASSERT_FALSE(model->session().isUnlocked());
            EXPECT_FALSE(model->editorSheet().showItemEditorSheet());
            EXPECT_FALSE(model->editorSheet().pendingDraft());
            flushSaves();
            const std::optional<VaultItem> written = titled(readVaultFile(), draft.title);
            ASSERT_TRUE(written.has_value());
            EXPECT_EQ(written->id, draft.id);
            EXPECT_EQ(written->password, draft.password);
        }
    }
}

TEST_F(KeloStudioEditorDraftAtLockTest, ALockThatCannotWaitWithThePasswordChangedElsewhereNamesTheDraftAtTheNextUnlock)
{
    for (const LockWay& way : locksThatCannotWait()) {
        SCOPED_TRACE(way.name);
        VaultItem draft = *model->items().storedItem(stored.id);
        draft.password = "never written";
        editorHolds(draft);
        otherProgramRotates();
        way.lock();
        ASSERT_FALSE(model->session().isUnlocked());
        flushSaves();
        // Nothing under the retired password: the file opens only with the new one, without the draft.
        EXPECT_ANY_THROW((void)store->loadVault(vault(), "correct horse"));
        EXPECT_EQ(titled(store->loadVault(vault(), "new horse"), "GitHub")->password, "old password");

        const bool newStart = std::string_view(way.name) == "termination";
        if (newStart) {
            // The next start of the program: only the note on disk is left.
            model.reset();
            makeModel();
        }
        unlock("new horse");
        ASSERT_TRUE(model->session().isUnlocked());
        const std::optional<std::string>& notice = model->editorSheet().unsavedDraftNotice();
        ASSERT_TRUE(notice.has_value());
        EXPECT_NE(notice->find("“GitHub”"), std::string::npos) << *notice;
        EXPECT_NE(notice->find("another master password"), std::string::npos) << *notice;
        // Said once.
        model->editorSheet().setUnsavedDraftNotice(std::nullopt);
        model->session().lockVault(std::string("test"));
        unlock("new horse");
        EXPECT_FALSE(model->editorSheet().unsavedDraftNotice().has_value());
        EXPECT_TRUE(KeloUnsavedDraftNotes::read(vaultFolder).empty());

        // Back to the first password for the next way.
        const VaultBiometricUnlock biometric(*keychain, *presence);
        model->session().lockVault(std::string("test"));
        static_cast<void>(VaultMasterPasswordRotation(*other, biometric)
                              .rotateMasterPasswordAndRecoveryKey(vault(), "new horse", "correct horse", false));
        unlock();
        ASSERT_TRUE(model->session().isUnlocked());
    }
}

TEST_F(KeloStudioEditorDraftAtLockTest, ANewItemsDraftLostAtTerminationIsNamedByItsKindInTheNextStart)
{
    editorHolds(item(VaultItemKind::sshKey, "Deploy key"));
    otherProgramRotates();
    model->prepareForTermination();
    model.reset();
    makeModel();
    model->settingsAndLinks().setLanguage(VornLanguage::tr);
    unlock("new horse");
    const std::optional<std::string>& notice = model->editorSheet().unsavedDraftNotice();
    ASSERT_TRUE(notice.has_value());
    // The title was never written to disk; the kind was.
    EXPECT_EQ(notice->find("Deploy key"), std::string::npos) << *notice;
    EXPECT_NE(notice->find("yeni bir SSH"), std::string::npos) << *notice;
    EXPECT_NE(notice->find("Kaydedilmedi"), std::string::npos) << *notice;
}

TEST_F(KeloStudioEditorDraftAtLockTest, ALockTheUserAsksForWaitsForTheEditorsQuestion)
{
    KeloStudioViewModel& vm = *model;
    QSignalSpy asked(&vm.editorSheet(), &KeloStudioEditorSheet::lockQuestionRequested);
    // Without a draft: at once.
    vm.editorSheet().beginEditItem(stored);
    vm.session().requestLock("menu bar action");
    EXPECT_FALSE(vm.session().isUnlocked());
    EXPECT_EQ(asked.count(), 0);

    struct Answer {
        const char* name;
        bool lock;
    };
    for (const Answer answer : {Answer{"stay", false}, Answer{"lock", true}}) {
        SCOPED_TRACE(answer.name);
        if (!vm.session().isUnlocked()) {
            unlock();
        }
        VaultItem draft = *vm.items().storedItem(stored.id);
        draft.notes = "typed";
        editorHolds(draft);
        vm.session().requestLock("menu bar action");
        EXPECT_TRUE(vm.session().isUnlocked());
        EXPECT_TRUE(vm.editorSheet().isAskingBeforeLock());
        // The sheet saved or discarded, then answers; staying keeps everything as it was.
        vm.editorSheet().setDraftSource({});
        vm.editorSheet().finishLockQuestion(answer.lock);
        EXPECT_EQ(vm.session().isUnlocked(), !answer.lock);
        EXPECT_FALSE(vm.editorSheet().isAskingBeforeLock());
    }
}

// Another program's save lands right before a lock, so the save of the editor's draft made at that lock is refused
// in that same instant: the draft is carried onto the file as the other program left it, never lost unnamed.
TEST_F(KeloStudioEditorDraftAtLockTest, ADraftWhoseSaveIsRefusedAtTheLockIsMergedOntoTheFile)
{
    std::vector<LockWay> ways = locksThatCannotWait();
    ways.push_back({"a lock the user asked for, saving the draft", [this] {
                        KeloStudioEditorSheet& sheet = model->editorSheet();
                        model->session().requestLock("toolbar button");
                        ASSERT_TRUE(sheet.isAskingBeforeLock());
                        // The sheet's "Save and Lock".
                        const std::optional<VaultItem> draft = sheet.pendingDraft();
                        sheet.setDraftSource({});
                        sheet.storeDraft(model->items(), *draft);
                        sheet.finishLockQuestion(true);
                        ASSERT_TRUE(waitUntil([&] { return !model->session().isUnlocked(); }));
                    }});
    for (const LockWay& way : ways) {
        SCOPED_TRACE(way.name);
        if (!model->session().isUnlocked()) {
            unlock();
        }
        VaultItem draft = *model->items().storedItem(stored.id);
        draft.password = std::string("typed at ") + way.name;
        editorHolds(draft);
        // Under the same password: the draft is written, and only the file's change refuses it.
        {
            VaultCryptoEngine::DocumentOpenResult opened = other->loadVaultWithSessionKey(vault(), "correct horse");
            opened.document.items.push_back(item(VaultItemKind::login, std::string("Theirs before ") + way.name));
            other->saveVault(opened.document, *opened.sessionKey, vault());
            opened.sessionKey->zeroize();
        }
        way.lock();
        ASSERT_FALSE(model->session().isUnlocked());
        flushSaves();
        model->context().waitForBackgroundWork();
        const VaultDocument onDisk = readVaultFile();
        ASSERT_TRUE(titled(onDisk, "GitHub").has_value());
        EXPECT_EQ(titled(onDisk, "GitHub")->password, draft.password);
        EXPECT_TRUE(titled(onDisk, std::string("Theirs before ") + way.name).has_value());
    }
}

// An editor left open while another program's version of its item was taken in: saving keeps both.
TEST_F(KeloStudioEditorDraftAtLockTest, SavingAnEditorOpenedBeforeAReloadKeepsBothVersions)
{
    KeloStudioViewModel& vm = *model;
    vm.editorSheet().beginEditItem(stored);
    // The other program changes the same item; the session takes the file in at its next look.
    {
        VaultCryptoEngine::DocumentOpenResult opened = other->loadVaultWithSessionKey(vault(), "correct horse");
        for (VaultItem& entry : opened.document.items) {
            if (entry.id == stored.id) {
                entry.password = "their password";
            }
        }
        other->saveVault(opened.document, *opened.sessionKey, vault());
        opened.sessionKey->zeroize();
    }
    timers->fire(KeloStudioDiskChanges::diskCheckInterval);
    ASSERT_TRUE(waitUntil([&] { return vm.items().storedItem(stored.id)->password == "their password"; }));

    VaultItem mine = *vm.editorSheet().editingItem();
    mine.password = "my password";
    vm.editorSheet().storeDraft(vm.items(), mine);
    flushSaves();
    const VaultDocument written = readVaultFile();
    const std::optional<VaultItem> theirs = titled(written, "GitHub");
    const std::optional<VaultItem> kept = titled(written, "GitHub (my version)");
    ASSERT_TRUE(theirs.has_value());
    ASSERT_TRUE(kept.has_value());
    EXPECT_EQ(theirs->id, stored.id);
    EXPECT_EQ(theirs->password, "their password");
    EXPECT_NE(kept->id, stored.id);
    EXPECT_EQ(kept->password, "my password");
    ASSERT_TRUE(vm.context().toastMessage().has_value());
    EXPECT_NE(vm.context().toastMessage()->find("Both are kept"), std::string::npos);

    // Unchanged underneath: the save replaces the item, as always.
    vm.editorSheet().beginEditItem(*vm.items().storedItem(stored.id));
    VaultItem again = *vm.editorSheet().editingItem();
    again.password = "second edit";
    vm.editorSheet().storeDraft(vm.items(), again);
    flushSaves();
    EXPECT_EQ(titled(readVaultFile(), "GitHub")->password, "second edit");
    EXPECT_EQ(readVaultFile().items.size(), written.items.size());
}

// The file given another password elsewhere while the editor holds a draft: the look at the disk asks (the sheet
// where the current password can be given) instead of locking within seconds; without a draft it locks as before.
TEST_F(KeloStudioEditorDraftAtLockTest, APasswordChangedElsewhereWhileTheEditorHoldsADraftIsAskedNotLocked)
{
    VaultItem draft = stored;
    draft.password = "mine";
    editorHolds(draft);
    otherProgramRotates();
    timers->fire(KeloStudioDiskChanges::diskCheckInterval);
    ASSERT_TRUE(waitUntil([&] { return model->session().diskChanges().vaultConflict().has_value(); }));
    EXPECT_TRUE(model->session().isUnlocked());
    EXPECT_FALSE(model->session().diskChanges().vaultConflict()->canKeepCopy);
    EXPECT_TRUE(model->editorSheet().pendingDraft().has_value());

    model->session().diskChanges().dismissVaultConflict();
    model->editorSheet().setDraftSource({});
    timers->fire(KeloStudioDiskChanges::diskCheckInterval);
    ASSERT_TRUE(waitUntil([&] { return !model->session().isUnlocked(); }));
}
