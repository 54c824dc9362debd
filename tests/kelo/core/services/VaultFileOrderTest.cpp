#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "VaultRecoveryTestSupport.h"
#include "kelo/core/services/VaultFile.h"
#include "kelo/core/services/VaultStoreError.h"
#include "vornkit/files/VornPrivateFile.h"

namespace {

namespace fs = std::filesystem;

// Until `done` holds, a generous bound for a loaded machine: a test waits for what it needs, never for a time.
template <typename Condition>
[[nodiscard]] bool waitFor(Condition done)
{
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done()) {
        if (std::chrono::steady_clock::now() > giveUp) {
            return false;
        }
        std::this_thread::yield();
    }
    return true;
}

// The order of the vault file's work, the basis a document is written from, and what a path that changes under a
// session means: real files, another store as the other program.
class VaultFileOrderTest : public VaultRecoveryFixture {
protected:
    [[nodiscard]] std::unique_ptr<VaultStore> anotherStore() const
    {
        return std::make_unique<VaultStore>(m_base, testRounds, 10, VaultStore::Ports{m_clock, systemRandom()});
    }

    [[nodiscard]] static long count(const VaultDocument& document, const std::string& title)
    {
        return std::count_if(document.items.begin(), document.items.end(),
                             [&](const VaultItem& item) { return item.title == title; });
    }

    static VornUUID add(VaultDocument& document, const std::string& title, VaultDocumentChanges& changes)
    {
        VaultItem item = document.items.front();
        item.id = VornUUID::random(systemRandom());
        item.title = title;
        changes.recordItem(item.id, nullptr);
        document.items.push_back(std::move(item));
        return document.items.back().id;
    }

    // A new vault whose path is a link to "real.vornvault" beside it; returns the real file's path.
    [[nodiscard]] Path createVaultBehindLink()
    {
        createVault(false);
        const Path real = m_base / "real.vornvault";
        fs::rename(m_vault, real);
        fs::create_symlink(real.filename(), m_vault);
        return real;
    }

    // Another instance opens the vault and saves it with one more item, and with the first item's notes changed.
    void otherSaves(const std::string& title) const
    {
        const std::unique_ptr<VaultStore> other = anotherStore();
        VaultCryptoEngine::DocumentOpenResult opened = other->loadVaultWithSessionKey(m_vault, oldPassword);
        VaultDocumentChanges ignored;
        add(opened.document, title, ignored);
        opened.document.items.front().notes = "changed there";
        other->saveVault(opened.document, *opened.sessionKey, m_vault);
        opened.sessionKey->zeroize();
    }
};

} // namespace

// A path whose link now leads to another file is another file, even one holding the very same bytes: a copy of the
// vault a sync tool put elsewhere is not the file the session holds.
TEST_F(VaultFileOrderTest, ALinkRepointedAtAFileWithTheSameBytesIsAChange)
{
    const Path real = createVaultBehindLink();
    const std::shared_ptr<VaultFile> file = m_store->vaultFile(m_vault);
    VaultCryptoEngine::DocumentOpenResult session = m_store->loadVaultWithSessionKey(m_vault, oldPassword);
    EXPECT_FALSE(file->hasChangedOnDisk());

    const Path twin = m_base / "twin.vornvault";
    fs::copy_file(real, twin);
    fs::remove(m_vault);
    fs::create_symlink(twin.filename(), m_vault);
    EXPECT_TRUE(file->hasChangedOnDisk());
    EXPECT_THROW(m_store->saveVault(session.document, *session.sessionKey, m_vault), VaultStoreError);
    EXPECT_EQ(VornTestFiles::readBytes(twin), VornTestFiles::readBytes(real)) << "neither written";
    session.sessionKey->zeroize();
}

// A loop of links made while the session is open is no other program's change: a save says the path is a loop,
// nothing asks for a password or merges, and once the link is put back the file is the session's again.
TEST_F(VaultFileOrderTest, ALinkLoopMadeDuringASessionIsNoChangeOnDisk)
{
    const Path real = createVaultBehindLink();
    const std::shared_ptr<VaultFile> file = m_store->vaultFile(m_vault);
    VaultCryptoEngine::DocumentOpenResult session = m_store->loadVaultWithSessionKey(m_vault, oldPassword);

    fs::remove(m_vault);
    fs::create_symlink("loop-back.vornvault", m_vault);
    fs::create_symlink(m_vault.filename(), m_base / "loop-back.vornvault");
    try {
        m_store->saveVault(session.document, *session.sessionKey, m_vault);
        ADD_FAILURE() << "saved through a loop";
    } catch (const VaultStoreError& error) {
        EXPECT_EQ(error.errorCase(), VaultStoreError::Case::vaultPathLinkLoop);
    }
    EXPECT_EQ(file->look(*m_store, *session.sessionKey).found, VaultFile::Found::unchanged);

    fs::remove(m_vault);
    fs::create_symlink(real.filename(), m_vault);
    EXPECT_FALSE(file->hasChangedOnDisk());
    EXPECT_NO_THROW(m_store->saveVault(session.document, *session.sessionKey, m_vault));
    session.sessionKey->zeroize();
}

// The user's version of a vault named without an extension still opens as a vault: it gets ".vornvault".
TEST_F(VaultFileOrderTest, TheCopyOfAVaultWithoutAnExtensionGetsTheVaultExtension)
{
    fs::create_directories(m_base);
    for (const std::string name : {"plain", "work.vornvault", "vault.dat"}) {
        SCOPED_TRACE(name);
        const Path vault = m_base / name;
        m_store->saveVault(VaultTestDocuments::sample(), oldPassword, vault);
        VaultCryptoEngine::DocumentOpenResult session = m_store->loadVaultWithSessionKey(vault, oldPassword);
        const Path copy = m_store->saveCopyBeside(session.document, *session.sessionKey, vault, " (my version)");
        const std::string expected = name == "plain"          ? "plain (my version).vornvault"
                                     : name == "vault.dat"     ? "vault (my version).dat"
                                                               : "work (my version).vornvault";
        EXPECT_EQ(copy.filename(), expected);
        EXPECT_NO_THROW(static_cast<void>(m_store->loadVault(copy, oldPassword)));
        session.sessionKey->zeroize();
    }
}

// The steps handed to one file run one at a time, in the order they were handed over, never on the thread that
// handed them over, and a step that throws holds none of the later ones up; a step handed to another file waits
// for nothing here.
TEST_F(VaultFileOrderTest, StepsRunOneAtATimeInTheOrderTheyWereHandedOver)
{
    const std::shared_ptr<VaultFile> file = m_store->vaultFile(m_vault);
    std::promise<void> gate;
    std::shared_future<void> opened = gate.get_future().share();
    std::mutex mutex;
    std::vector<int> ran;
    std::atomic<int> running{0};
    std::atomic<int> mostAtOnce{0};
    std::atomic<bool> onCaller{false};
    const std::thread::id caller = std::this_thread::get_id();
    for (int n = 0; n < 8; ++n) {
        file->post([&, n] {
            const int now = ++running;
            mostAtOnce.store(std::max(mostAtOnce.load(), now));
            onCaller.store(onCaller.load() || std::this_thread::get_id() == caller);
            if (n == 0) {
                opened.wait();
            }
            {
                const std::lock_guard lock(mutex);
                ran.push_back(n);
            }
            --running;
            if (n == 3) {
                throw std::runtime_error("a step that fails");
            }
        });
    }
    // Another file's step runs while this one's first step is held.
    std::promise<void> elsewhere;
    m_store->vaultFile(m_base / "other.vornvault")->post([&] { elsewhere.set_value(); });
    EXPECT_EQ(elsewhere.get_future().wait_for(std::chrono::seconds(30)), std::future_status::ready);
    {
        const std::lock_guard lock(mutex);
        EXPECT_TRUE(ran.empty());
    }
    gate.set_value();
    file->waitForSteps();
    EXPECT_EQ(ran, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(mostAtOnce.load(), 1);
    EXPECT_FALSE(onCaller.load());
}

// Every name of one file hands its steps to the same order: a link, its target, a path through a linked folder. A
// step asked for under another name waits behind the step running under the first.
TEST_F(VaultFileOrderTest, EveryNameOfAFileSharesItsOrder)
{
    const Path real = createVaultBehindLink();
    fs::create_directory_symlink(m_base, m_base.parent_path() / "linked-folder");
    const std::vector<Path> names = {m_vault, real, m_base.parent_path() / "linked-folder" / m_vault.filename(),
                                     m_base / "." / real.filename()};
    const std::shared_ptr<VaultFile> first = m_store->vaultFile(names[0]);
    for (std::size_t second = 1; second < names.size(); ++second) {
        SCOPED_TRACE(names[second].string());
        std::promise<void> gate;
        std::shared_future<void> opened = gate.get_future().share();
        std::atomic<bool> started{false};
        std::atomic<bool> secondRan{false};
        first->post([&] {
            started = true;
            opened.wait();
        });
        ASSERT_TRUE(waitFor([&] { return started.load(); }));
        m_store->vaultFile(names[second])->post([&] { secondRan = true; });
        // Either it waits behind the first step, or (in an order of its own) it runs now.
        ASSERT_TRUE(waitFor([&] { return first->stepsWaiting() == 1 || secondRan.load(); }));
        EXPECT_FALSE(secondRan.load());
        gate.set_value();
        m_store->waitForFileWork();
        EXPECT_TRUE(secondRan.load());
    }
    EXPECT_TRUE(m_store->isFileWorkDone());
    // Another file has an order of its own.
    std::promise<void> gate;
    first->post([opened = gate.get_future().share()] { opened.wait(); });
    std::promise<void> elsewhere;
    m_store->vaultFile(m_base / "other.vornvault")->post([&] { elsewhere.set_value(); });
    elsewhere.get_future().wait();
    gate.set_value();
}

// A merge writes a document of a new basis. A save or a lock's write from the document the session held before
// the merge (a lock that came while the merge ran) never writes over it: the lock's write merges onto it, keeping
// the other program's item, and keeps no second copy of an item changed on both sides.
TEST_F(VaultFileOrderTest, NothingFromBeforeAMergeIsWrittenOverItUnmerged)
{
    createVault(false);
    const std::shared_ptr<VaultFile> file = m_store->vaultFile(m_vault);
    VaultCryptoEngine::DocumentOpenResult session = m_store->loadVaultWithSessionKey(m_vault, oldPassword);
    const VaultFile::Basis opened = file->newBasis();
    VaultDocumentChanges changes;
    add(session.document, "mine", changes);
    changes.recordItem(session.document.items.front().id, &session.document.items.front());
    session.document.items.front().notes = "changed here";
    otherSaves("theirs");

    // The session's save is refused; the merge carries the change onto the file and starts a new basis.
    EXPECT_THROW(m_store->saveVault(session.document, *session.sessionKey, m_vault, false, opened), VaultStoreError);
    // What the session's merges wrote, as the studio keeps it for the writes that follow them.
    VaultDocumentMerge::Ledger merges;
    VaultDocumentChanges carried = merges.rebase(changes);
    const VaultFile::MergeAnswer answer =
        file->merge(*m_store, session.document, carried, session.sessionKey, std::nullopt, " (my version)");
    ASSERT_FALSE(answer.needsAnotherPassword());
    static_cast<void>(merges.record(std::move(carried), session.document, answer.merged->merged));
    EXPECT_NE(answer.merged->basis, opened);
    EXPECT_EQ(file->basis(), answer.merged->basis);
    const Bytes merged = VornTestFiles::readBytes(m_vault);

    // The document from before the merge, with its old basis: refused though the file is as last written.
    EXPECT_FALSE(file->hasChangedOnDisk());
    EXPECT_THROW(m_store->saveVault(session.document, *session.sessionKey, m_vault, false, opened), VaultStoreError);
    EXPECT_EQ(VornTestFiles::readBytes(m_vault), merged);
    EXPECT_EQ(file->look(*m_store, *session.sessionKey, opened).found, VaultFile::Found::opensWithKey);
    EXPECT_EQ(file->look(*m_store, *session.sessionKey, answer.merged->basis).found, VaultFile::Found::unchanged);

    // The lock's write of the same held change, from the old basis, as it stands against what the merge wrote.
    const VaultFile::LockWrite written = file->writeBeforeLock(*m_store, session.document, merges.rebase(changes),
                                                               session.sessionKey, " (my version)", opened);
    EXPECT_EQ(written.where, VaultFile::LockWrite::Where::merged);
    EXPECT_EQ(written.report.carriedCount(), 0) << "all of it was in the vault already";
    const VaultDocument onDisk = m_store->loadVault(m_vault, oldPassword);
    EXPECT_EQ(count(onDisk, "theirs"), 1);
    EXPECT_EQ(count(onDisk, "mine"), 1);
    const std::string first = session.document.items.front().title;
    EXPECT_EQ(count(onDisk, first + " (my version)"), 1) << "kept once, not once per merge";
    session.sessionKey->zeroize();
}

namespace {

std::atomic<std::int64_t> s_fakeNanoseconds{0};
std::atomic<std::int64_t> s_waitedNanoseconds{0};

std::chrono::steady_clock::time_point fakeNow()
{
    return std::chrono::steady_clock::time_point(std::chrono::nanoseconds(s_fakeNanoseconds.load()));
}

void fakePause(std::chrono::microseconds pause)
{
    const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(pause).count();
    s_fakeNanoseconds += nanoseconds;
    s_waitedNanoseconds += nanoseconds;
}

} // namespace

// A new recovery key, a rotation and a reset while another process of the program holds the vault's folder
// (stopped mid-clean-up): every wait of the operation shares one bound, and the user reads that another process
// is writing there, not "Resource temporarily unavailable". Nothing was changed.
TEST_F(VaultFileOrderTest, APasswordChangeWaitsForAStoppedWriterOnceAndSaysWhy)
{
    createVault(true);
    const Bytes vaultBefore = VornTestFiles::readBytes(m_vault);
    const Bytes keyslotBefore = VornTestFiles::readBytes(VaultRecoveryKeyslot::recoveryKeyslotURL(m_vault));
    const std::vector<std::pair<const char*, std::function<void()>>> operations = {
        {"new recovery key", [&] { static_cast<void>(rotation().regenerateRecoveryKey(m_vault, oldPassword)); }},
        {"rotation",
         [&] {
             static_cast<void>(
                 rotation().rotateMasterPasswordAndRecoveryKey(m_vault, oldPassword, newPassword, false));
         }},
        {"reset", [&] {
             static_cast<void>(
                 rotation().recoverVaultAndResetMasterPassword(m_vault, m_oldRecoveryKey, newPassword, true));
         }}};
    for (const auto& [name, operation] : operations) {
        SCOPED_TRACE(name);
        const int other = ::open(m_base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(other, 0);
        ASSERT_EQ(::flock(other, LOCK_EX), 0);
        s_waitedNanoseconds = 0;
        VornPrivateFile::detail::setFolderWaitClockForTesting(fakeNow);
        VornPrivateFile::detail::setFolderWaitPauseForTesting(fakePause);
        try {
            operation();
            ADD_FAILURE() << "went through while another process held the folder";
        } catch (const VaultStoreError& error) {
            EXPECT_EQ(error.errorCase(), VaultStoreError::Case::folderBusy);
            EXPECT_EQ(error.description(VornLanguage::en),
                      "Another VornKelo process is still writing in “" + m_base.string() +
                          "”. Nothing was changed; try again when it has finished.");
        } catch (const std::exception& error) {
            ADD_FAILURE() << error.what();
        }
        VornPrivateFile::detail::setFolderWaitPauseForTesting(nullptr);
        VornPrivateFile::detail::setFolderWaitClockForTesting(nullptr);
        ::close(other);
        const auto waited = std::chrono::nanoseconds(s_waitedNanoseconds.load());
        EXPECT_GE(waited, VornPrivateFile::defaultFolderWait);
        EXPECT_LT(waited, VornPrivateFile::defaultFolderWait + std::chrono::milliseconds(100))
            << "one bound for the whole operation";
        EXPECT_EQ(VornTestFiles::readBytes(m_vault), vaultBefore);
        EXPECT_EQ(VornTestFiles::readBytes(VaultRecoveryKeyslot::recoveryKeyslotURL(m_vault)), keyslotBefore);
    }
}
