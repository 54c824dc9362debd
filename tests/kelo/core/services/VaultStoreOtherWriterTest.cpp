#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "VaultRecoveryTestSupport.h"
#include "kelo/core/services/VaultPersistenceCoordinator.h"
#include "kelo/core/services/VaultStoreError.h"

namespace {

namespace fs = std::filesystem;

// The vault file is shared with other instances of the program, sync tools and restored backups: a store never
// replaces a file that is no longer what it opened or wrote.
class VaultStoreOtherWriterTest : public VaultRecoveryFixture {
protected:
    [[nodiscard]] std::shared_ptr<VaultStore> anotherStore() const
    {
        return std::make_shared<VaultStore>(m_base, testRounds, 10, VaultStore::Ports{m_clock, systemRandom()});
    }

    [[nodiscard]] static VaultDocument withItem(VaultDocument document, const std::string& title)
    {
        VaultItem item = document.items.front();
        item.id = VornUUID::random(systemRandom());
        item.title = title;
        document.items.push_back(std::move(item));
        return document;
    }

    [[nodiscard]] static std::vector<std::string> titles(const VaultDocument& document)
    {
        std::vector<std::string> found;
        for (const VaultItem& item : document.items) {
            found.push_back(item.title);
        }
        return found;
    }

    [[nodiscard]] static bool holdsTitle(const VaultDocument& document, const std::string& title)
    {
        const std::vector<std::string> all = titles(document);
        return std::find(all.begin(), all.end(), title) != all.end();
    }

    [[nodiscard]] std::vector<std::string> backups() const
    {
        std::vector<std::string> names;
        for (const fs::path& backup : m_store->listBackups()) {
            names.push_back(backup.filename().string());
        }
        return names;
    }
};

VaultStoreError::Case storeErrorOf(const std::function<void()>& body)
{
    return caseThrownBy<VaultStoreError>(body);
}

} // namespace

// Two instances of the program save one file in turn. The one whose file was replaced by the other is refused
// and told so, its document untouched; once it has read the file again and applied its change again, nothing
// either of them saved is lost.
TEST_F(VaultStoreOtherWriterTest, TwoStoresSavingOneFileInTurnLoseNoEdit)
{
    createVault(false);
    const std::shared_ptr<VaultStore> first = anotherStore();
    const std::shared_ptr<VaultStore> second = anotherStore();
    VaultCryptoEngine::DocumentOpenResult a = first->loadVaultWithSessionKey(m_vault, oldPassword);
    VaultCryptoEngine::DocumentOpenResult b = second->loadVaultWithSessionKey(m_vault, oldPassword);
    VaultPersistenceCoordinator saves;

    std::vector<std::string> expected = titles(a.document);
    for (int round = 1; round <= 5; ++round) {
        SCOPED_TRACE(round);
        for (const auto& [session, store, name] :
             {std::tuple{&a, first, std::string("A")}, std::tuple{&b, second, std::string("B")}}) {
            const std::string title = name + " edit " + std::to_string(round);
            const VaultDocument edited = withItem(session->document, title);
            const Bytes onDisk = VornTestFiles::readBytes(m_vault);
            try {
                saves.save(edited, session->sessionKey, m_vault, store, false).get();
                session->document = edited;
            } catch (const VaultStoreError& error) {
                EXPECT_EQ(error.errorCase(), VaultStoreError::Case::vaultChangedOnDisk);
                EXPECT_EQ(error.description(VornLanguage::en),
                          "work.vornvault was changed by another program since it was opened");
                EXPECT_EQ(VornTestFiles::readBytes(m_vault), onDisk) << "the other's save stays";
                // The user reloads and applies the change again.
                session->sessionKey->zeroize();
                *session = store->loadVaultWithSessionKey(m_vault, oldPassword);
                session->document = withItem(session->document, title);
                saves.save(session->document, session->sessionKey, m_vault, store, false).get();
            }
            expected.push_back(title);
        }
    }
    EXPECT_EQ(titles(m_store->loadVault(m_vault, oldPassword)), expected);
    EXPECT_EQ(saves.totalSavedCount(), 10);
}

// An older copy put back under a running store (a sync tool, a backup restored by hand) is never overwritten,
// and no backup is taken for a save that does not happen. A file only touched still holds what the store wrote
// and is saved over as usual.
TEST_F(VaultStoreOtherWriterTest, AnOlderCopyPutBackIsNeverOverwritten)
{
    struct Case {
        const char* name;
        std::function<void(const Path& olderCopy)> putBack;
        bool refused;
    };
    const std::vector<Case> cases = {
        {"renamed over the vault", [&](const Path& older) { fs::rename(older, m_vault); }, true},
        {"copied into the vault in place, its old time restored",
         [&](const Path& older) {
             struct stat info {};
             ASSERT_EQ(::stat(older.c_str(), &info), 0);
             fs::copy_file(older, m_vault, fs::copy_options::overwrite_existing);
             const struct timespec times[2] = {info.st_atim, info.st_mtim};
             ASSERT_EQ(::utimensat(AT_FDCWD, m_vault.c_str(), times, 0), 0);
         },
         true},
        {"only touched", [&](const Path&) { fs::last_write_time(m_vault, fs::file_time_type::clock::now()); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(m_base);
        createVault(false);
        const Path older = m_base / "older-copy";
        fs::copy_file(m_vault, older);
        VaultCryptoEngine::DocumentOpenResult session = m_store->loadVaultWithSessionKey(m_vault, oldPassword);
        session.document = withItem(session.document, "first edit");
        m_store->saveVault(session.document, *session.sessionKey, m_vault);

        c.putBack(older);
        const Bytes putBack = VornTestFiles::readBytes(m_vault);
        session.document = withItem(session.document, "second edit");
        if (c.refused) {
            EXPECT_EQ(storeErrorOf([&] { m_store->saveVault(session.document, *session.sessionKey, m_vault, true); }),
                      VaultStoreError::Case::vaultChangedOnDisk);
            EXPECT_EQ(VornTestFiles::readBytes(m_vault), putBack);
            EXPECT_EQ(backups(), std::vector<std::string>{});
            // Refused again at the next save: nothing has been settled.
            EXPECT_THROW(m_store->saveVault(session.document, *session.sessionKey, m_vault), VaultStoreError);
        } else {
            EXPECT_NO_THROW(m_store->saveVault(session.document, *session.sessionKey, m_vault));
            EXPECT_TRUE(holdsTitle(m_store->loadVault(m_vault, oldPassword), "second edit"));
        }
        session.sessionKey->zeroize();
    }
}

// A save queued under a key a rotation has since cleared says so, also where another program changed the file
// meanwhile: its session knows the rotation writes the document again, while a refusal would have it merged under
// the retired key. Neither writes a byte nor a backup.
TEST_F(VaultStoreOtherWriterTest, ASaveWithAClearedKeySaysSoBeforeTheFileIsLookedAt)
{
    createVault(false);
    VaultCryptoEngine::DocumentOpenResult session = m_store->loadVaultWithSessionKey(m_vault, oldPassword);
    const std::shared_ptr<VaultStore> other = anotherStore();
    VaultCryptoEngine::DocumentOpenResult theirs = other->loadVaultWithSessionKey(m_vault, oldPassword);
    other->saveVault(withItem(theirs.document, "theirs"), *theirs.sessionKey, m_vault);
    theirs.sessionKey->zeroize();
    const Bytes onDisk = VornTestFiles::readBytes(m_vault);

    session.sessionKey->zeroize();
    EXPECT_EQ(caseThrownBy<VaultCryptoError>([&] {
                  m_store->saveVault(withItem(session.document, "mine"), *session.sessionKey, m_vault, true);
              }),
              VaultCryptoError::Case::sessionKeyZeroized);
    EXPECT_EQ(VornTestFiles::readBytes(m_vault), onDisk);
    EXPECT_EQ(backups(), std::vector<std::string>{});
}

// Instance B was unlocked before instance A rotated the master password (and with it the recovery key). Whatever B
// then does with what it holds, nothing in the folder ever opens again with the retired password or key: its
// save, its own rotation, a new recovery key and a reset with the retired key are all refused.
TEST_F(VaultStoreOtherWriterTest, ASessionOpenedBeforeAnotherInstancesRotationNeverResealsUnderTheRetiredPassword)
{
    createVault();
    const std::shared_ptr<VaultStore> instanceB = anotherStore();
    VaultCryptoEngine::DocumentOpenResult b = instanceB->loadVaultWithSessionKey(m_vault, oldPassword);
    VaultPersistenceCoordinator bSaves;

    const VaultMasterPasswordRotation::ResealedVault rotated =
        rotation().rotateMasterPasswordAndRecoveryKey(m_vault, oldPassword, newPassword, false);
    ASSERT_TRUE(rotated.newRecoveryKey.has_value());
    const std::string currentKey(rotated.newRecoveryKey->view());

    const VaultMasterPasswordRotation bChanges(*instanceB, m_biometric);
    const std::vector<std::pair<const char*, std::function<void()>>> attempts = {
        {"save", [&] { bSaves.save(withItem(b.document, "B's edit"), b.sessionKey, m_vault, instanceB, false).get(); }},
        {"save with a backup",
         [&] { bSaves.save(withItem(b.document, "B's edit"), b.sessionKey, m_vault, instanceB, true).get(); }},
        {"rotation",
         [&] {
             static_cast<void>(bChanges.rotateMasterPasswordAndRecoveryKey(m_vault, oldPassword, "third pässword",
                                                                           false, {&bSaves, b.sessionKey}));
         }},
        {"new recovery key", [&] { static_cast<void>(bChanges.regenerateRecoveryKey(m_vault, oldPassword)); }},
        {"reset with the retired key",
         [&] {
             static_cast<void>(bChanges.recoverVaultAndResetMasterPassword(m_vault, m_oldRecoveryKey, "third pässword",
                                                                           true, {&bSaves, b.sessionKey}));
         }},
    };
    for (const auto& [name, attempt] : attempts) {
        SCOPED_TRACE(name);
        EXPECT_ANY_THROW(attempt());
    }
    EXPECT_EQ(storeErrorOf([&] { instanceB->saveVault(b.document, *b.sessionKey, m_vault); }),
              VaultStoreError::Case::vaultChangedOnDisk);

    EXPECT_EQ(filesOpenedBy({m_oldRecoveryKey}, {std::string(oldPassword)}), std::vector<std::string>{});
    EXPECT_TRUE(vaultOpensWith(newPassword));
    EXPECT_EQ(keyslotPassword(currentKey), std::string(newPassword));
    b.sessionKey->zeroize();
}

// Rotation, a reset inside a session and a new recovery key check the file as saves do: before they read it (it
// must still be what the session holds) and under the folder's lock right before they replace a file (it must
// still be what they read). Another writer at either point leaves every file as that writer left it.
TEST_F(VaultStoreOtherWriterTest, PasswordChangesRefuseAVaultAnotherProgramReplaced)
{
    using Step = VaultRecoveryCommit::Step;
    enum class Change { rotate, reset, regenerate };
    struct Case {
        const char* name;
        Change change;
        // None: the other program writes before the change begins.
        std::optional<Step> writesAt;
    };
    const std::vector<Case> cases = {
        {"rotation of a session whose file changed", Change::rotate, std::nullopt},
        {"reset in a session whose file changed", Change::reset, std::nullopt},
        {"new key in a session whose file changed", Change::regenerate, std::nullopt},
        {"rotation, another writer before the vault is replaced", Change::rotate, Step::beforeReplacingVault},
        {"reset, another writer before the vault is replaced", Change::reset, Step::beforeReplacingVault},
        {"new key, another writer before the keyslot is replaced", Change::regenerate, Step::beforeReplacingKeyslot},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(m_base);
        createVault();
        VaultCryptoEngine::DocumentOpenResult session = m_store->loadVaultWithSessionKey(m_vault, oldPassword);
        VaultPersistenceCoordinator saves;
        // What a sync tool puts there: a vault another instance saved, renamed into place without asking anyone.
        const Path theirsPath = m_base / "theirs.vornvault";
        anotherStore()->saveVault(withItem(session.document, "the other's edit"), oldPassword, theirsPath);
        const Bytes theirs = VornTestFiles::readBytes(theirsPath);
        const auto otherWrites = [&] { fs::rename(theirsPath, m_vault); };
        if (!c.writesAt.has_value()) {
            otherWrites();
        }
        const Bytes keyslotBefore = VornTestFiles::readBytes(keyslotPath());
        const VaultMasterPasswordRotation changes(*m_store, m_biometric, [&](Step step) {
            if (c.writesAt == step) {
                otherWrites();
            }
        });
        EXPECT_EQ(storeErrorOf([&] {
                      switch (c.change) {
                      case Change::rotate:
                          static_cast<void>(changes.rotateMasterPasswordAndRecoveryKey(
                              m_vault, oldPassword, newPassword, false, {&saves, session.sessionKey}));
                          break;
                      case Change::reset:
                          static_cast<void>(changes.recoverVaultAndResetMasterPassword(
                              m_vault, m_oldRecoveryKey, newPassword, true, {&saves, session.sessionKey}));
                          break;
                      case Change::regenerate:
                          static_cast<void>(changes.regenerateRecoveryKey(m_vault, oldPassword));
                          break;
                      }
                  }),
                  VaultStoreError::Case::vaultChangedOnDisk);
        EXPECT_EQ(VornTestFiles::readBytes(m_vault), theirs) << "the other writer's vault stays";
        EXPECT_EQ(VornTestFiles::readBytes(keyslotPath()), keyslotBefore);
        EXPECT_FALSE(fs::exists(pendingPath()));
        EXPECT_FALSE(session.sessionKey->isZeroized()) << "the session keeps its key";
        EXPECT_EQ(hiddenFilesBesideVault(), std::vector<std::string>{});
        EXPECT_TRUE(holdsTitle(m_store->loadVault(m_vault, oldPassword), "the other's edit"));
        EXPECT_EQ(keyslotPassword(m_oldRecoveryKey), std::string(oldPassword));
        session.sessionKey->zeroize();
    }
}

// The session opened its vault through a link (or by its own name). A link pointed at another vault, or the
// vault replaced by a link to another file (as dotfile managers and sync tools do), leads the path to another
// file: that is a change on disk, whatever the other file holds, and neither a save, a rotation nor a new
// recovery key writes over it. The other vault still opens with its own password.
TEST_F(VaultStoreOtherWriterTest, APathThatNowLeadsToAnotherFileIsAChangeOnDisk)
{
    struct Case {
        const char* name;
        bool openThroughLink;
        // Points the path the session opened at the other vault.
        std::function<void(const Path& opened, const Path& other)> redirect;
    };
    const std::vector<Case> cases = {
        {"a link pointed at another vault", true,
         [](const Path& opened, const Path& other) {
             fs::remove(opened);
             fs::create_symlink(other, opened);
         }},
        {"the linked file replaced by a link to another", true,
         [&](const Path&, const Path& other) {
             fs::remove(m_vault);
             fs::create_symlink(other, m_vault);
         }},
        {"the file itself replaced by a link to another", false,
         [](const Path& opened, const Path& other) {
             fs::remove(opened);
             fs::create_symlink(other, opened);
         }},
    };
    enum class Attempt { save, rotate, regenerate };
    for (const Case& c : cases) {
        for (const Attempt attempt : {Attempt::save, Attempt::rotate, Attempt::regenerate}) {
            SCOPED_TRACE(std::string(c.name) + " / attempt " + std::to_string(static_cast<int>(attempt)));
            fs::remove_all(m_base);
            createVault();
            const Path link = m_base / "link.vornvault";
            fs::create_symlink(m_vault.filename(), link);
            const Path opened = c.openThroughLink ? link : m_vault;
            const Path otherVault = m_base / "other.vornvault";
            anotherStore()->saveVault(VaultTestDocuments::sample(), "other pässword", otherVault);
            const Bytes theirs = VornTestFiles::readBytes(otherVault);

            const std::shared_ptr<VaultStore> store = anotherStore();
            VaultCryptoEngine::DocumentOpenResult session = store->loadVaultWithSessionKey(opened, oldPassword);
            c.redirect(opened, otherVault);

            EXPECT_TRUE(store->vaultFile(opened)->hasChangedOnDisk());
            VaultPersistenceCoordinator saves;
            const VaultMasterPasswordRotation changes(*store, m_biometric);
            EXPECT_EQ(storeErrorOf([&] {
                          switch (attempt) {
                          case Attempt::save:
                              store->saveVault(withItem(session.document, "mine"), *session.sessionKey, opened, true);
                              break;
                          case Attempt::rotate:
                              static_cast<void>(changes.rotateMasterPasswordAndRecoveryKey(
                                  opened, oldPassword, newPassword, false, {&saves, session.sessionKey}));
                              break;
                          case Attempt::regenerate:
                              static_cast<void>(changes.regenerateRecoveryKey(opened, oldPassword));
                              break;
                          }
                      }),
                      VaultStoreError::Case::vaultChangedOnDisk);
            EXPECT_EQ(VornTestFiles::readBytes(otherVault), theirs);
            EXPECT_NO_THROW(static_cast<void>(m_store->loadVault(otherVault, "other pässword")));
            EXPECT_EQ(backups(), std::vector<std::string>{});
            session.sessionKey->zeroize();
        }
    }
}

// A link re-pointed between the look before a save and the rename: the check under the folder's lock sees the
// path lead elsewhere, and the file the save staged for is not replaced either.
TEST_F(VaultStoreOtherWriterTest, ALinkRepointedWhileASaveIsUnderWayIsRefusedUnderTheLock)
{
    createVault(false);
    const Path link = m_base / "link.vornvault";
    fs::create_symlink(m_vault.filename(), link);
    const Path otherVault = m_base / "other.vornvault";
    anotherStore()->saveVault(VaultTestDocuments::sample(), "other pässword", otherVault);
    const Bytes ours = VornTestFiles::readBytes(m_vault);
    const Bytes theirs = VornTestFiles::readBytes(otherVault);
    VaultCryptoEngine::DocumentOpenResult session = m_store->loadVaultWithSessionKey(link, oldPassword);

    static Path s_link;
    static Path s_other;
    s_link = link;
    s_other = otherVault;
    VornPrivateFile::detail::setFileWriteForTesting([](int fd, const void* data, std::size_t size) -> ssize_t {
        // Once the save has begun writing: the link now leads to the other vault.
        std::error_code ignored;
        if (fs::read_symlink(s_link, ignored) != s_other) {
            fs::remove(s_link);
            fs::create_symlink(s_other.filename(), s_link);
        }
        return ::write(fd, data, size);
    });
    EXPECT_EQ(storeErrorOf([&] { m_store->saveVault(withItem(session.document, "mine"), *session.sessionKey, link); }),
              VaultStoreError::Case::vaultChangedOnDisk);
    VornPrivateFile::detail::setFileWriteForTesting(nullptr);
    EXPECT_EQ(VornTestFiles::readBytes(m_vault), ours);
    EXPECT_EQ(VornTestFiles::readBytes(otherVault), theirs);
    EXPECT_EQ(hiddenFilesBesideVault(), std::vector<std::string>{});
    session.sessionKey->zeroize();
}

// Another program renames its own vault over ours right after our save's rename: what the store remembers is the
// file it wrote (from that file's descriptor), so the next save is refused instead of overwriting theirs.
TEST_F(VaultStoreOtherWriterTest, AFileRenamedInRightAfterASaveIsNotTakenForTheOneWritten)
{
    createVault(false);
    VaultCryptoEngine::DocumentOpenResult session = m_store->loadVaultWithSessionKey(m_vault, oldPassword);
    static Path s_theirs;
    s_theirs = m_base / "theirs.vornvault";
    anotherStore()->saveVault(withItem(session.document, "the other's edit"), oldPassword, s_theirs);
    const Bytes theirs = VornTestFiles::readBytes(s_theirs);
    VornPrivateFile::detail::setFileRenameForTesting([](const char* from, const char* to) {
        const int result = ::rename(from, to);
        static_cast<void>(::rename(s_theirs.c_str(), to));
        return result;
    });
    m_store->saveVault(withItem(session.document, "first"), *session.sessionKey, m_vault);
    VornPrivateFile::detail::setFileRenameForTesting(nullptr);
    ASSERT_EQ(VornTestFiles::readBytes(m_vault), theirs);

    EXPECT_EQ(storeErrorOf([&] { m_store->saveVault(withItem(session.document, "second"), *session.sessionKey, m_vault); }),
              VaultStoreError::Case::vaultChangedOnDisk);
    EXPECT_EQ(VornTestFiles::readBytes(m_vault), theirs);
    session.sessionKey->zeroize();
}

// A touch, a mode change or a new hard link leaves the bytes as they were: the file is read whole once to
// know it, and then stamped afresh, so the next look is a stat again. A save still goes through.
TEST_F(VaultStoreOtherWriterTest, AFileTouchedOrLinkedIsStampedAfreshOnceItsBytesAreKnownTheSame)
{
    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        {"touched",
         [&] { fs::last_write_time(m_vault, fs::last_write_time(m_vault) + std::chrono::seconds(5)); }},
        {"mode changed", [&] { fs::permissions(m_vault, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read); }},
        {"a new hard link", [&] { fs::create_hard_link(m_vault, m_base / "hard-link"); }},
    };
    for (const auto& [name, change] : changes) {
        SCOPED_TRACE(name);
        fs::remove_all(m_base);
        createVault(false);
        VaultCryptoEngine::DocumentOpenResult session = m_store->loadVaultWithSessionKey(m_vault, oldPassword);
        const std::shared_ptr<VaultFile> file = m_store->vaultFile(m_vault);
        const VaultFileStamp before = file->stamp().value();
        change();

        EXPECT_FALSE(file->hasChangedOnDisk());
        const VaultFileStamp after = file->stamp().value();
        struct stat now {};
        ASSERT_EQ(::stat(m_vault.c_str(), &now), 0);
        EXPECT_EQ(after.changedNanoseconds,
                  static_cast<std::int64_t>(now.st_ctim.tv_sec) * 1'000'000'000 + now.st_ctim.tv_nsec)
            << "stamped afresh";
        EXPECT_NE(after, before);
        EXPECT_EQ(after.digest, before.digest);
        EXPECT_EQ(after.stillDescribing(m_vault), after) << "the next look needs no read";
        EXPECT_NO_THROW(m_store->saveVault(withItem(session.document, "mine"), *session.sessionKey, m_vault));
        session.sessionKey->zeroize();
    }
}

// A vault path whose links go round in a loop, or through more links than the system follows, says so in the
// user's language; it is no missing file.
TEST_F(VaultStoreOtherWriterTest, AVaultPathThroughALoopOfLinksSaysSo)
{
    fs::create_directories(m_base);
    const Path loop = m_base / "loop.vornvault";
    fs::create_symlink("loop-back.vornvault", loop);
    fs::create_symlink("loop.vornvault", m_base / "loop-back.vornvault");
    createVault(false);
    Path chain = m_vault;
    for (int n = 1; n <= 41; ++n) {
        const Path next = m_base / ("chain-" + std::to_string(n) + ".vornvault");
        fs::create_symlink(chain.filename(), next);
        chain = next;
    }
    for (const Path& path : {loop, chain}) {
        SCOPED_TRACE(path.filename().string());
        try {
            static_cast<void>(m_store->loadVaultWithSessionKey(path, oldPassword));
            ADD_FAILURE() << "opened";
        } catch (const VaultStoreError& error) {
            EXPECT_EQ(error.errorCase(), VaultStoreError::Case::vaultPathLinkLoop);
            EXPECT_EQ(error.description(VornLanguage::en), "Vault path is a loop of symbolic links: " + path.string());
            EXPECT_EQ(error.description(VornLanguage::tr), "Kasa yolu bir sembolik bağlantı döngüsü: " + path.string());
        }
    }
}

// The user's version kept beside the vault: a plain new name, the stem shortened so that a vault named as long
// as a name can be still gets its copy, never over a file that is there. Only while the vault still opens with
// the session's key: after another instance's rotation nothing is written, and nothing is left behind.
TEST_F(VaultStoreOtherWriterTest, AKeptCopyFitsItsNameAndIsSealedOnlyUnderTheSecretTheVaultUses)
{
    const std::string longStem(240, 'v');
    const Path longVault = m_base / (longStem + ".vornvault");
    m_store->saveVault(VaultTestDocuments::sample(), oldPassword, longVault);
    VaultCryptoEngine::DocumentOpenResult session = m_store->loadVaultWithSessionKey(longVault, oldPassword);
    const std::string suffix = " (benim sürümüm)";
    std::vector<Path> copies;
    for (int n = 1; n <= 2; ++n) {
        const Path copy = m_store->saveCopyBeside(withItem(session.document, "mine"), *session.sessionKey, longVault, suffix);
        SCOPED_TRACE(copy.filename().string());
        EXPECT_EQ(copy.parent_path(), m_base);
        EXPECT_LE(copy.filename().string().size(), 255U);
        EXPECT_TRUE(copy.filename().string().ends_with(n == 1 ? suffix + ".vornvault" : suffix + " 2.vornvault"));
        EXPECT_TRUE(holdsTitle(m_store->loadVault(copy, oldPassword), "mine"));
        copies.push_back(copy);
    }
    EXPECT_NE(copies[0], copies[1]);

    static_cast<void>(rotation().rotateMasterPassword(longVault, oldPassword, newPassword, false));
    std::vector<Path> before;
    for (const fs::directory_entry& entry : fs::directory_iterator(m_base)) {
        before.push_back(entry.path());
    }
    EXPECT_EQ(caseThrownBy<VaultCryptoError>([&] {
                  static_cast<void>(m_store->saveCopyBeside(session.document, *session.sessionKey, longVault, suffix));
              }),
              VaultCryptoError::Case::authenticationFailed);
    std::vector<Path> after;
    for (const fs::directory_entry& entry : fs::directory_iterator(m_base)) {
        after.push_back(entry.path());
    }
    std::sort(before.begin(), before.end());
    std::sort(after.begin(), after.end());
    EXPECT_EQ(after, before) << "nothing written, nothing claimed";
    session.sessionKey->zeroize();
}

// The vault is re-sealed under another password by a program that takes no lock, while the copy is being
// written: the check whether the vault still takes the session's key is made with the copy's rename, under the
// folder's lock, so the copy is refused rather than sealed under the retired secret.
TEST_F(VaultStoreOtherWriterTest, AKeptCopyIsRefusedWhenTheVaultIsResealedWhileItIsWritten)
{
    createVault(false);
    VaultCryptoEngine::DocumentOpenResult session = m_store->loadVaultWithSessionKey(m_vault, oldPassword);
    static Path s_resealed;
    static Path s_vault;
    s_resealed = m_base / "resealed.vornvault";
    s_vault = m_vault;
    anotherStore()->saveVault(session.document, newPassword, s_resealed);
    const Bytes resealed = VornTestFiles::readBytes(s_resealed);
    VornPrivateFile::detail::setFileWriteForTesting([](int fd, const void* data, std::size_t size) -> ssize_t {
        // Once, in the middle of the copy's write.
        static_cast<void>(::rename(s_resealed.c_str(), s_vault.c_str()));
        return ::write(fd, data, size);
    });
    std::vector<Path> before;
    for (const fs::directory_entry& entry : fs::directory_iterator(m_base)) {
        if (entry.path() != s_resealed) {
            before.push_back(entry.path());
        }
    }
    EXPECT_EQ(caseThrownBy<VaultCryptoError>([&] {
                  static_cast<void>(m_store->saveCopyBeside(withItem(session.document, "mine"), *session.sessionKey,
                                                            m_vault, " (my version)"));
              }),
              VaultCryptoError::Case::authenticationFailed);
    VornPrivateFile::detail::setFileWriteForTesting(nullptr);
    EXPECT_EQ(VornTestFiles::readBytes(m_vault), resealed);
    std::vector<Path> after;
    for (const fs::directory_entry& entry : fs::directory_iterator(m_base)) {
        after.push_back(entry.path());
    }
    std::sort(before.begin(), before.end());
    std::sort(after.begin(), after.end());
    EXPECT_EQ(after, before) << "no copy under the retired password";
    session.sessionKey->zeroize();
}
