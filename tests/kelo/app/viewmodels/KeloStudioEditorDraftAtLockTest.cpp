#include "KeloStudioViewModelFixture.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QSignalSpy>
#include <gtest/gtest.h>

#include "SystemSources.h"
#include "kelo/app/viewmodels/KeloStudioDiskChanges.h"
#include "kelo/core/services/KeloUnsavedDraftNotes.h"
#include "kelo/core/services/VaultMasterPasswordRotation.h"
#include "vornkit/utilities/VornUnicodeText.h"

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
        EXPECT_TRUE(KeloUnsavedDraftNotes::read(KeloUnsavedDraftNotes::folderIn(vaultFolder)).empty());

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

// A draft whose title is blank, which the editor's Save refuses, at a lock nobody answers: kept, never as an item
// without a title (a new one gets a plain title of the program's, an edited one keeps the title it had), and the
// next unlock (in a new process after a termination) names it.
TEST_F(KeloStudioEditorDraftAtLockTest, ADraftWithABlankTitleIsKeptUnderATitleAndNamedAtTheNextUnlock)
{
    for (const LockWay& way : locksThatCannotWait()) {
        for (const bool isNew : {true, false}) {
            SCOPED_TRACE(std::string(way.name) + (isNew ? ", new item" : ", edited item"));
            if (!model) {
                makeModel();
            }
            if (!model->session().isUnlocked()) {
                unlock();
            }
            VaultItem draft = isNew ? item(VaultItemKind::apiToken, "") : *model->items().storedItem(stored.id);
            draft.title = " \t";
            draft.password = std::string("typed without a title ") + way.name;
            editorHolds(draft);
            way.lock();
            ASSERT_FALSE(model->session().isUnlocked());
            flushSaves();
            model->context().waitForBackgroundWork();
            const VaultDocument file = readVaultFile();
            EXPECT_TRUE(std::none_of(file.items.begin(), file.items.end(),
                                     [](const VaultItem& entry) { return VornUnicodeText::isBlank(entry.title); }));
            const auto written = std::find_if(file.items.begin(), file.items.end(),
                                              [&](const VaultItem& entry) { return entry.id == draft.id; });
            ASSERT_NE(written, file.items.end());
            EXPECT_EQ(written->password, draft.password);
            const std::string expectedTitle = isNew ? "Untitled API Token" : "GitHub";
            EXPECT_EQ(written->title, expectedTitle);

            if (std::string_view(way.name) == "termination") {
                model.reset();
                makeModel();
            }
            unlock();
            const std::optional<std::string>& notice = model->editorSheet().unsavedDraftNotice();
            ASSERT_TRUE(notice.has_value());
            EXPECT_NE(notice->find("Saved under another title: “" + expectedTitle + "”"), std::string::npos) << *notice;
            EXPECT_EQ(notice->find("Perhaps"), std::string::npos) << *notice;
            model->editorSheet().setUnsavedDraftNotice(std::nullopt);
        }
    }
}

// A blank-title draft at a SIGTERM that ran out of its bound (another process held the vault's folder): the next
// start over the files the process left writes the draft in, under the title the program gave it, and says one
// thing of it: that it was saved under another title.
TEST_F(KeloStudioEditorDraftAtLockTest, ABlankTitleDraftAtATerminationThatRanOutIsSaidOnce)
{
    terminationWriteBound = std::chrono::milliseconds(150);
    model.reset();
    makeModel();
    unlock();
    VaultItem draft = item(VaultItemKind::apiToken, "");
    draft.password = "typed without a title before SIGTERM";
    editorHolds(draft);
    const int folder = ::open(vaultFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    ASSERT_EQ(::flock(folder, LOCK_EX), 0);
    EXPECT_FALSE(model->prepareForTermination());
    const FolderSnapshot atExit(vaultFolder);
    ::close(folder);
    model.reset();
    atExit.restore();

    makeModel();
    unlock();
    ASSERT_TRUE(waitUntil([&] { return model->editorSheet().unsavedDraftNotice().has_value(); }));
    const std::string notice = *model->editorSheet().unsavedDraftNotice();
    EXPECT_NE(notice.find("Saved under another title: “Untitled API Token”"), std::string::npos) << notice;
    EXPECT_EQ(notice.find("Perhaps"), std::string::npos) << notice;
    EXPECT_EQ(notice.find("Saved now"), std::string::npos) << notice;
    model->context().waitForBackgroundWork();
    const std::optional<VaultItem> written = titled(readVaultFile(), "Untitled API Token");
    ASSERT_TRUE(written.has_value());
    EXPECT_EQ(written->password, "typed without a title before SIGTERM");
}

// SIGTERM while another process holds the vault's folder: the termination waits for the writes only within its
// bound, the draft's note is on disk before that (its folder is not the vault's), the log says what happened only
// once it happened, and the next start names the draft. With the folder free, the note is taken back.
TEST_F(KeloStudioEditorDraftAtLockTest, ATerminationBoundedByAHeldFolderNotesTheDraftAndLogsWhatHappened)
{
    terminationWriteBound = std::chrono::milliseconds(150);
    folderWait = std::chrono::milliseconds(3'000);
    model.reset();
    makeModel();
    unlock();
    VaultItem draft = *model->items().storedItem(stored.id);
    draft.password = "typed before SIGTERM";
    editorHolds(draft);

    // Another process's writer stopped while it held the folder.
    const int folder = ::open(vaultFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    ASSERT_EQ(::flock(folder, LOCK_EX), 0);
    const bool done = model->prepareForTermination();
    // What the process leaves when it ends here.
    const FolderSnapshot atExit(vaultFolder);
    // Said after the bound, and only what happened.
    const std::vector<std::string> vaultLog = logMessages("vault");
    const std::vector<std::string> securityLog = logMessages("security");
    ::close(folder);
    EXPECT_FALSE(done);
    EXPECT_TRUE(std::none_of(vaultLog.begin(), vaultLog.end(), [](const std::string& line) {
        return line.starts_with("Saved the item editor") || line.starts_with("Wrote the item editor");
    }));
    EXPECT_TRUE(std::any_of(vaultLog.begin(), vaultLog.end(),
                            [](const std::string& line) { return line.find("not yet written") != std::string::npos; }));
    ASSERT_FALSE(securityLog.empty());
    // Newest first.
    EXPECT_NE(securityLog.front().find("were not done within 150 ms"), std::string::npos) << securityLog.front();
    // The draft itself is kept before the wait (sealed, in the program's own folder), not only named.
    const std::filesystem::path notes = KeloUnsavedDraftNotes::folderIn(vaultFolder);
    EXPECT_TRUE(KeloUnsavedDraftNotes::read(notes).empty());
    EXPECT_EQ(keptRecords(notes), 1U);

    // The next start, over the files as the ended process left them: the draft is written into the vault, and said.
    model.reset();
    atExit.restore();
    makeModel();
    EXPECT_NE(titled(readVaultFile(), "GitHub")->password, "typed before SIGTERM");
    unlock();
    ASSERT_TRUE(waitUntil([&] { return model->editorSheet().unsavedDraftNotice().has_value(); }));
    const std::string notice = *model->editorSheet().unsavedDraftNotice();
    EXPECT_EQ(notice.find("Perhaps"), std::string::npos) << notice;
    EXPECT_NE(notice.find("Saved now: your changes to “GitHub”"), std::string::npos) << notice;
    model->context().waitForBackgroundWork();
    EXPECT_EQ(titled(readVaultFile(), "GitHub")->password, "typed before SIGTERM");
    EXPECT_EQ(keptRecords(notes), 0U);

    // With the folder free: done within the bound, the note taken back, the log in the order it happened.
    terminationWriteBound = KeloStudioPorts{}.terminationWriteBound;
    model.reset();
    makeModel();
    unlock();
    draft.password = "typed before the second SIGTERM";
    editorHolds(draft);
    EXPECT_TRUE(model->prepareForTermination());
    EXPECT_TRUE(KeloUnsavedDraftNotes::read(KeloUnsavedDraftNotes::folderIn(vaultFolder)).empty());
    EXPECT_EQ(keptRecords(KeloUnsavedDraftNotes::folderIn(vaultFolder)), 0U) << "crossed off once written";
    EXPECT_EQ(titled(readVaultFile(), "GitHub")->password, "typed before the second SIGTERM");
    EXPECT_EQ(logMessages("vault").front(), "Saved the item editor's draft before the lock");
    EXPECT_EQ(logMessages("security").front(), "Vault locked (app termination)");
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

// A quit asked for (the tray's) while the editor asks about its draft before a lock: not dropped. The question now
// leads to the quit, and its answer locks and quits; Cancel does neither.
TEST_F(KeloStudioEditorDraftAtLockTest, AQuitAskedWhileTheEditorAsksBeforeALockFollowsItsAnswer)
{
    for (const bool lock : {false, true}) {
        SCOPED_TRACE(lock ? "saved" : "cancelled");
        if (!model->session().isUnlocked()) {
            unlock();
        }
        VaultItem draft = *model->items().storedItem(stored.id);
        draft.notes = lock ? "saved at the quit" : "still editing";
        editorHolds(draft);
        int quits = 0;
        model->session().requestLock("menu bar action");
        ASSERT_TRUE(model->editorSheet().isAskingBeforeLock());
        EXPECT_EQ(model->editorSheet().leaving(), KeloStudioEditorSheet::Leaving::lock);
        QSignalSpy asked(&model->editorSheet(), &KeloStudioEditorSheet::lockQuestionRequested);
        model->requestQuit([&quits] { ++quits; });
        EXPECT_EQ(asked.count(), 1) << "the question is put again, in the quit's words";
        EXPECT_EQ(model->editorSheet().leaving(), KeloStudioEditorSheet::Leaving::quit);
        if (lock) {
            model->editorSheet().setDraftSource({});
            model->items().upsertItem(draft); // what Save does
        }
        model->editorSheet().finishLockQuestion(lock);
        flushSaves();
        ASSERT_TRUE(waitUntil([&] { return !lock || quits == 1; }));
        model->context().waitForBackgroundWork();
        QCoreApplication::processEvents();
        EXPECT_EQ(model->session().isUnlocked(), !lock);
        EXPECT_EQ(quits, lock ? 1 : 0);
        if (lock) {
            EXPECT_EQ(titled(readVaultFile(), "GitHub")->notes, "saved at the quit");
        }
        model->editorSheet().setDraftSource({});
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
