/*
 * Plays out changes made to a vault on disk while a session has it open, and checks both the
 * decision taken and the files left behind. A session opens through m_store, a second store on the
 * same folder acts as the other program, and the VaultFile owner then looks, decides and merges,
 * copies or writes. The session must open before the outside change, or there is nothing for the
 * owner to notice. The item titles "mine" and "theirs" show afterwards whose edits reached which
 * file.
 */
#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "VaultRecoveryTestSupport.h"
#include "kelo/core/services/VaultFile.h"
#include "kelo/core/services/VaultStoreError.h"

namespace {

namespace fs = std::filesystem;
using Action = VaultFile::Action;
using Found = VaultFile::Found;
using Held = VaultFile::Held;

// The vault file's owner decides what a change on disk means for a session and does the file work that follows.
// Real files, another store as the other program; no window.
class VaultFileTest : public VaultRecoveryFixture {
protected:
    // Shares the fixture's folder and clock but is a separate object, so a save through it reaches
    // m_store's owner only by way of the disk.
    [[nodiscard]] std::unique_ptr<VaultStore> anotherStore() const
    {
        return std::make_unique<VaultStore>(m_base, testRounds, 10, VaultStore::Ports{m_clock, systemRandom()});
    }

    // Compares titles alone, because add gives its items random ids that a test cannot name later.
    [[nodiscard]] static bool holds(const VaultDocument& document, const std::string& title)
    {
        return std::any_of(document.items.begin(), document.items.end(),
                           [&](const VaultItem& item) { return item.title == title; });
    }

    // Clones the first item, so the document must hold at least one; front() on an empty list is
    // undefined. The fresh id makes the clone a separate item and not an edit of the first. Pass
    // changes when merge or writeBeforeLock will follow, as both take the record beside the
    // document.
    static void add(VaultDocument& document, const std::string& title, VaultDocumentChanges* changes = nullptr)
    {
        VaultItem item = document.items.front();
        item.id = VornUUID::random(systemRandom());
        item.title = title;
        if (changes != nullptr) {
            // Recorded before the item is moved into the list, while its id can still be read. The
            // item is new, so there is no earlier version to pass.
            changes->recordItem(item.id, nullptr);
        }
        document.items.push_back(std::move(item));
    }

    // Another instance opens `vault` with `password` and saves it with one more item.
    void otherSaves(const Path& vault, std::string_view password, const std::string& title = "theirs") const
    {
        const std::unique_ptr<VaultStore> other = anotherStore();
        VaultCryptoEngine::DocumentOpenResult opened = other->loadVaultWithSessionKey(vault, password);
        add(opened.document, title);
        // Saving with the key from its own open leaves the file's secret as it was, so a session
        // opened earlier can still read the result with its key.
        other->saveVault(opened.document, *opened.sessionKey, vault);
        opened.sessionKey->zeroize();
    }

    // Needs m_vault to open with oldPassword at this point. Afterwards it opens with newPassword,
    // while a session opened earlier still holds a key for the old secret.
    void otherRotates() const
    {
        const std::unique_ptr<VaultStore> other = anotherStore();
        static_cast<void>(VaultMasterPasswordRotation(*other, m_biometric)
                              .rotateMasterPasswordAndRecoveryKey(m_vault, oldPassword, newPassword, false));
    }

    // Each case on a fresh folder, with a store that remembers nothing of the last one.
    void startAfresh()
    {
        // Clearing the folder first also removes "older", "other.vornvault" and links from the
        // previous case; fs::copy_file and fs::create_symlink fail when their target path already
        // exists.
        fs::remove_all(m_base);
        m_store = anotherStore();
        createVault(false);
    }

    // Turns a thrown exception into false, so a missing or damaged file counts as not opening,
    // just like a wrong password.
    [[nodiscard]] bool opensWith(const Path& vault, std::string_view password) const
    {
        try {
            static_cast<void>(m_store->loadVault(vault, password));
            return true;
        } catch (const std::exception&) {
            return false;
        }
    }
};

} // namespace

TEST(VaultFileDecisionTest, EachFindingMeetsWhatTheSessionHolds)
{
    struct Row {
        Found found;
        Held held;
        Action expected;
    };
    // Four findings times three held states give twelve rows. A draft parts from a change in two
    // places: a readable file is reloaded, not merged, and an unreadable one is left alone, where
    // a change still tries the merge.
    const std::vector<Row> rows = {
        {Found::unchanged, Held::nothing, Action::nothing},
        {Found::unchanged, Held::change, Action::nothing},
        {Found::unchanged, Held::draft, Action::nothing},
        {Found::opensWithKey, Held::nothing, Action::reload},
        {Found::opensWithKey, Held::change, Action::merge},
        {Found::opensWithKey, Held::draft, Action::reload},
        {Found::needsAnotherPassword, Held::nothing, Action::lockForPassword},
        {Found::needsAnotherPassword, Held::change, Action::askForPassword},
        {Found::needsAnotherPassword, Held::draft, Action::askForPassword},
        {Found::unreadable, Held::nothing, Action::nothing},
        {Found::unreadable, Held::change, Action::merge},
        {Found::unreadable, Held::draft, Action::nothing},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(VaultFile::decide(row.found, row.held), row.expected)
            << "found " << static_cast<int>(row.found) << ", held " << static_cast<int>(row.held);
    }
}

// Each kind of change on disk, with the session holding nothing, a change or an editor's draft: the look finds
// what happened, and the owner's decision carried out leaves the session's change in the file (merged, under
// the secret the file uses now) and never a thing under a secret the file no longer uses.
TEST_F(VaultFileTest, EachChangeOnDiskLeadsToItsOutcomeAndTheHeldChangeReachesTheFile)
{
    struct Kind {
        const char* name;
        // Runs after the session has opened, once for each held state, so it must work from a
        // freshly made folder every time.
        std::function<void()> change;
        Found found;
        // The password the file takes after the change; the file's own for a link led elsewhere.
        std::string password;
        // Where the path leads afterwards holds another program's item.
        bool theirs;
    };
    const Path other = m_base / "other.vornvault";
    // A new write time over the same bytes counts as unchanged, and so does a missing file. An
    // older copy put back gives the same finding as another program's save, since the session's
    // key opens both, but it brings no "theirs".
    const std::vector<Kind> kinds = {
        {"nothing", [] {}, Found::unchanged, std::string(oldPassword), false},
        {"only touched", [&] { fs::last_write_time(m_vault, fs::file_time_type::clock::now()); }, Found::unchanged,
         std::string(oldPassword), false},
        {"another program's save", [&] { otherSaves(m_vault, oldPassword); }, Found::opensWithKey,
         std::string(oldPassword), true},
        {"an older copy put back", [&] { fs::rename(m_base / "older", m_vault); }, Found::opensWithKey,
         std::string(oldPassword), false},
        {"a save after a rotation elsewhere",
         [&] {
             // The rotation has to come first: the save after it opens the file with newPassword,
             // which does not work until then.
             otherRotates();
             otherSaves(m_vault, newPassword);
         },
         Found::needsAnotherPassword, std::string(newPassword), true},
        {"the file replaced by a link to another vault",
         [&] {
             // Saved under a password of its own, so the session's key cannot open what the path
             // will lead to.
             anotherStore()->saveVault(VaultTestDocuments::sample(), "other pässword", other);
             otherSaves(other, "other pässword");
             fs::remove(m_vault);
             // The target is a bare file name, which resolves against the link's own folder; both
             // vaults lie in the same one.
             fs::create_symlink(other.filename(), m_vault);
         },
         Found::needsAnotherPassword, "other pässword", true},
        {"the file replaced by a link to a copy of itself changed elsewhere",
         [&] {
             // The copy keeps the secret of the original, so the session's key still opens it
             // through the link. That sets this kind apart from the link to another vault.
             fs::copy_file(m_vault, other);
             otherSaves(other, oldPassword);
             fs::remove(m_vault);
             fs::create_symlink(other.filename(), m_vault);
         },
         Found::opensWithKey, std::string(oldPassword), true},
        {"damaged", [&] { VornTestFiles::writeBytes(m_vault, Bytes(4096, 0x5a)); }, Found::unreadable,
         std::string(oldPassword), false},
        {"gone", [&] { fs::remove(m_vault); }, Found::unchanged, std::string(oldPassword), false},
    };
    for (const Kind& kind : kinds) {
        // Nine kinds by three held states make 27 runs.
        for (const Held held : {Held::nothing, Held::change, Held::draft}) {
            SCOPED_TRACE(std::string(kind.name) + ", held " + std::to_string(static_cast<int>(held)));
            startAfresh();
            // A copy older than what the session opens, for the kind that puts it back.
            fs::copy_file(m_vault, m_base / "older");
            // Makes the session's version differ from "older". Without this save, putting the copy
            // back would restore the very bytes the session opened, and no change would be found.
            otherSaves(m_vault, oldPassword, "before");
            const std::shared_ptr<VaultFile> file = m_store->vaultFile(m_vault);
            // Opened before kind.change() runs, so the file as read here is what later looks are
            // measured against.
            VaultCryptoEngine::DocumentOpenResult session = m_store->loadVaultWithSessionKey(m_vault, oldPassword);
            VaultDocumentChanges changes;
            // A draft leaves the document and the record untouched; it matters only as the value
            // handed to decide.
            if (held == Held::change) {
                add(session.document, "mine", &changes);
            }
            kind.change();
            // Taken after the change, so a refused merge is compared with the file the other
            // program left, not with the one the session opened. A missing file gives empty bytes.
            const Bytes before = fs::exists(m_vault) ? VornTestFiles::readBytes(m_vault) : Bytes{};

            VaultFile::Look look = file->look(*m_store, *session.sessionKey);
            // Fatal on a mismatch, since the branches below build on the finding.
            ASSERT_EQ(look.found, kind.found);
            EXPECT_EQ(look.readBack.has_value(), kind.found == Found::opensWithKey);
            switch (VaultFile::decide(look.found, held)) {
            case Action::nothing:
                break;
            case Action::reload:
                EXPECT_EQ(holds(look.readBack->document, "theirs"), kind.theirs);
                // The stamp belongs to the version just read, so exactly that version becomes the
                // one later checks compare with.
                file->remember(look.readBack->stamp);
                EXPECT_FALSE(file->hasChangedOnDisk()) << "taken in, the file is the session's again";
                break;
            case Action::merge: {
                // decide sends a held change to merge even when the file is unreadable. The merge
                // then throws instead of answering, so the checks for a successful merge are
                // skipped.
                if (kind.found == Found::unreadable) {
                    EXPECT_ANY_THROW(static_cast<void>(file->merge(*m_store, session.document, changes,
                                                                   session.sessionKey, std::nullopt, " (mine)")));
                    EXPECT_EQ(VornTestFiles::readBytes(m_vault), before) << "nothing written over it";
                    break;
                }
                // Hands over the version the look already read, so look.readBack must not be used
                // afterwards. No password is given, because the session's key opens the file.
                const VaultFile::MergeAnswer answer = file->merge(*m_store, session.document, changes,
                                                                  session.sessionKey, std::nullopt, " (mine)",
                                                                  std::move(look.readBack));
                ASSERT_FALSE(answer.needsAnotherPassword());
                const VaultDocument onDisk = m_store->loadVault(m_vault, kind.password);
                EXPECT_TRUE(holds(onDisk, "mine"));
                EXPECT_EQ(holds(onDisk, "theirs"), kind.theirs);
                EXPECT_FALSE(file->hasChangedOnDisk()) << "the file as merged is the session's";
                break;
            }
            case Action::askForPassword: {
                // A merge without the password is refused and writes nothing; with it, the change lands.
                EXPECT_TRUE(file->merge(*m_store, session.document, changes, session.sessionKey, std::nullopt,
                                        " (mine)")
                                .needsAnotherPassword());
                EXPECT_EQ(VornTestFiles::readBytes(m_vault), before);
                // Where the path now leads to another file, a lock keeps the change as the copy where the
                // session's own file was; otherwise nothing can take it under the file's current secret.
                EXPECT_EQ(file->canTakeChange(*m_store, *session.sessionKey), fs::is_symlink(m_vault));
                // A draft has recorded nothing to merge, so for it only the refusal is checked.
                if (held == Held::change) {
                    VaultFile::MergeAnswer answer = file->merge(*m_store, session.document, changes,
                                                                session.sessionKey, kind.password, " (mine)");
                    ASSERT_FALSE(answer.needsAnotherPassword());
                    // The merge under the other password answers with a key object of its own. Two
                    // keys are then alive, and each is wiped separately.
                    EXPECT_NE(answer.merged->sessionKey, session.sessionKey);
                    const VaultDocument onDisk = m_store->loadVault(m_vault, kind.password);
                    EXPECT_TRUE(holds(onDisk, "mine"));
                    EXPECT_EQ(holds(onDisk, "theirs"), kind.theirs);
                    answer.merged->sessionKey->zeroize();
                }
                break;
            }
            case Action::lockForPassword:
                // Reached with nothing held, yet the answer matches the one for a held change:
                // false after a rotation, true for a link to another vault.
                EXPECT_EQ(file->canTakeChange(*m_store, *session.sessionKey), fs::is_symlink(m_vault));
                break;
            }
            // Bites only for the two kinds whose password differs from oldPassword; for the others
            // the second half is false and the check passes.
            EXPECT_FALSE(opensWith(m_vault, oldPassword) && kind.password != oldPassword)
                << "nothing under the retired secret";
            // Wiped last, as the look, the merges and canTakeChange all work with this key.
            session.sessionKey->zeroize();
        }
    }
}

// Before a lock wipes the key, a held change goes into the vault, onto the file another program changed, or
// beside it; only where the file takes another password now is it lost, and said so.
TEST_F(VaultFileTest, AHeldChangeIsWrittenBeforeALockWhereverTheFileStillTakesIt)
{
    using Where = VaultFile::LockWrite::Where;
    struct Row {
        const char* name;
        std::function<void()> change;
        Where where;
    };
    const Path other = m_base / "other.vornvault";
    const std::vector<Row> rows = {
        {"untouched", [] {}, Where::vault},
        {"another program's save", [&] { otherSaves(m_vault, oldPassword); }, Where::merged},
        {"a rotation elsewhere", [&] { otherRotates(); }, Where::lost},
        {"the file replaced by a link to another vault",
         [&] {
             anotherStore()->saveVault(VaultTestDocuments::sample(), "other pässword", other);
             // Renamed, not removed, so the session's own file lives on under another name while
             // its old path becomes the link.
             fs::rename(m_vault, m_base / "moved-away");
             fs::create_symlink(other.filename(), m_vault);
         },
         Where::copy},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        startAfresh();
        const std::shared_ptr<VaultFile> file = m_store->vaultFile(m_vault);
        VaultCryptoEngine::DocumentOpenResult session = m_store->loadVaultWithSessionKey(m_vault, oldPassword);
        VaultDocumentChanges changes;
        add(session.document, "mine", &changes);
        row.change();

        // Takes no password, so the session's key is all it has to write with. That is why a
        // rotation elsewhere ends as lost.
        const VaultFile::LockWrite written =
            file->writeBeforeLock(*m_store, session.document, changes, session.sessionKey, " (mine)");
        EXPECT_EQ(written.where, row.where);
        switch (row.where) {
        case Where::vault:
        case Where::merged:
            EXPECT_TRUE(holds(m_store->loadVault(m_vault, oldPassword), "mine"));
            if (row.where == Where::merged) {
                EXPECT_TRUE(holds(m_store->loadVault(m_vault, oldPassword), "theirs"));
                // Both sides added one item since the session opened, and the report counts one,
                // not the sum of two.
                EXPECT_EQ(written.report.itemsAdded, 1);
            }
            break;
        case Where::copy:
            EXPECT_TRUE(holds(m_store->loadVault(written.copy, oldPassword), "mine"));
            EXPECT_FALSE(opensWith(other, oldPassword)) << "the other vault is not written under this session's key";
            break;
        case Where::lost:
            EXPECT_TRUE(written.passwordChanged);
            EXPECT_FALSE(opensWith(m_vault, oldPassword));
            // The old password must open no file the helper finds, so the lost change was not left
            // beside the vault under the retired secret either.
            EXPECT_EQ(filesOpenedBy({}, {std::string(oldPassword)}), std::vector<std::string>{});
            break;
        }
        session.sessionKey->zeroize();
    }
}

// The user's version kept beside the vault: only while the file still opens with the session's key.
TEST_F(VaultFileTest, AKeptCopyIsSealedOnlyUnderTheSecretTheFileStillUses)
{
    for (const bool rotated : {false, true}) {
        SCOPED_TRACE(rotated ? "rotated elsewhere" : "saved elsewhere");
        startAfresh();
        const std::shared_ptr<VaultFile> file = m_store->vaultFile(m_vault);
        VaultCryptoEngine::DocumentOpenResult session = m_store->loadVaultWithSessionKey(m_vault, oldPassword);
        // No record of changes is kept here, since keepCopy takes the whole document and merges
        // nothing.
        add(session.document, "mine");
        if (rotated) {
            otherRotates();
        } else {
            otherSaves(m_vault, oldPassword);
        }
        const std::optional<VaultFile::KeptCopy> kept =
            file->keepCopy(*m_store, session.document, *session.sessionKey, " (mine)");
        if (rotated) {
            EXPECT_FALSE(kept.has_value());
            EXPECT_EQ(filesOpenedBy({}, {std::string(oldPassword)}), std::vector<std::string>{});
        } else {
            ASSERT_TRUE(kept.has_value());
            // The suffix goes between the stem and the extension: "work" and " (mine)" give "work
            // (mine).vornvault".
            EXPECT_EQ(kept->copy.filename(), "work (mine).vornvault");
            EXPECT_TRUE(holds(m_store->loadVault(kept->copy, oldPassword), "mine"));
            // readBack is the vault as it stands on disk, not the copy, so it has the other
            // program's item and lacks the session's. The two versions stay apart.
            EXPECT_TRUE(holds(kept->readBack.document, "theirs"));
            EXPECT_FALSE(holds(kept->readBack.document, "mine"));
        }
        session.sessionKey->zeroize();
    }
}
