#include <fcntl.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "VaultRecoveryTestSupport.h"
#include "kelo/core/services/VaultFile.h"
#include "kelo/core/services/VaultFileOrders.h"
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

// A step that holds its order until let go (at the latest when it goes out of scope), and counts what waits behind
// it there, whatever the store knows of that order by then.
class HeldStep {
public:
    HeldStep() = default;
    HeldStep(const HeldStep&) = delete;
    HeldStep& operator=(const HeldStep&) = delete;
    ~HeldStep() { release(); }

    [[nodiscard]] VaultFileSequence::Step step()
    {
        return [in = m_in, opened = m_opened] {
            in->store(VaultFileSequence::running());
            opened.wait();
        };
    }
    [[nodiscard]] bool started() const
    {
        return waitFor([this] { return m_in->load() != nullptr; });
    }
    // How many steps wait in its order; only while it is held.
    [[nodiscard]] std::size_t waitingBehind() const { return m_in->load()->waitingCount(); }
    void release()
    {
        if (!m_released.exchange(true)) {
            m_gate.set_value();
        }
    }

private:
    std::promise<void> m_gate;
    std::shared_future<void> m_opened = m_gate.get_future().share();
    std::shared_ptr<std::atomic<const VaultFileSequence*>> m_in =
        std::make_shared<std::atomic<const VaultFileSequence*>>(nullptr);
    std::atomic<bool> m_released{false};
};

// Steps posted in turn under `first` and `second`, the first of them held until let go: empty when none of the
// others started while it was held and all ran one at a time in the order they were posted; else what went wrong.
// Without assertions, so a child process can run it too.
[[nodiscard]] std::string stepsRunInOneOrder(const VaultStore& store, const std::filesystem::path& first,
                                             const std::filesystem::path& second)
{
    const std::shared_ptr<VaultFile> a = store.vaultFile(first);
    const std::shared_ptr<VaultFile> b = store.vaultFile(second);
    HeldStep held;
    std::mutex mutex;
    std::vector<int> ran;
    std::atomic<int> running{0};
    std::atomic<int> mostAtOnce{0};
    const auto step = [&](int n) {
        return [&, n] {
            const int now = ++running;
            int most = mostAtOnce.load();
            while (now > most && !mostAtOnce.compare_exchange_weak(most, now)) {
            }
            {
                const std::lock_guard lock(mutex);
                ran.push_back(n);
            }
            --running;
        };
    };
    const auto anyRan = [&] {
        const std::lock_guard lock(mutex);
        return !ran.empty();
    };
    a->post(held.step());
    if (!held.started()) {
        return "the held step never started";
    }
    b->post(step(1));
    a->post(step(2));
    b->post(step(3));
    std::string failure;
    // Either all three wait behind the held step, or (in an order of their own) some run now.
    if (!waitFor([&] { return held.waitingBehind() == 3 || anyRan(); })) {
        failure = "the steps neither waited nor ran";
    } else if (anyRan()) {
        failure = "a step under " + second.string() + " ran while a step under " + first.string() + " was held";
    }
    held.release();
    store.waitForFileWork();
    if (failure.empty() && ran != std::vector<int>{1, 2, 3}) {
        failure = "the steps did not run in the order they were posted";
    }
    if (failure.empty() && mostAtOnce.load() > 1) {
        failure = "two steps ran at once";
    }
    return failure;
}

// Whether a step posted under `name` waits behind `held` and runs once it is released; else what went wrong.
// Releases `held`.
[[nodiscard]] std::string waitsBehind(HeldStep& held, const VaultStore& store, const std::filesystem::path& name)
{
    std::atomic<bool> ran{false};
    store.vaultFile(name)->post([&] { ran = true; });
    std::string failure;
    if (!waitFor([&] { return held.waitingBehind() == 1 || ran.load(); })) {
        failure = "the step neither waited nor ran";
    } else if (ran.load()) {
        failure = "a step under another name of the vault ran while one was held";
    }
    held.release();
    store.waitForFileWork();
    if (failure.empty() && !ran.load()) {
        failure = "the step never ran once the held one was released";
    }
    return failure;
}

// Whether this process may bind-mount (as root, or as the owner of a user namespace of its own) in a child, and
// what `check` said there, run with `source` bind-mounted on `point` in a mount namespace of the child's own, so
// nothing outlives it; else why not.
struct Mounted {
    bool permitted = false;
    std::string said;
};

#if defined(__SANITIZE_THREAD__)
constexpr bool underThreadSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
constexpr bool underThreadSanitizer = true;
#else
constexpr bool underThreadSanitizer = false;
#endif
#else
constexpr bool underThreadSanitizer = false;
#endif

[[nodiscard]] Mounted inBindMount(const std::filesystem::path& source, const std::filesystem::path& point,
                                  const std::function<std::string()>& check)
{
    if (underThreadSanitizer) {
        return {false, "ThreadSanitizer lets the forked child of a process with threads start none of its own"};
    }
    constexpr int notPermitted = 77;
    int pipeEnds[2] = {-1, -1};
    if (::pipe(pipeEnds) != 0) {
        return {false, std::string("pipe: ") + std::strerror(errno)};
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeEnds[0]);
        const auto say = [&](const std::string& text, int status) {
            static_cast<void>(::write(pipeEnds[1], text.data(), text.size()));
            ::_exit(status);
        };
        const uid_t uid = ::getuid();
        const gid_t gid = ::getgid();
        if (::unshare(CLONE_NEWNS) != 0) {
            if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) {
                say(std::string("no mount namespace: ") + std::strerror(errno), notPermitted);
            }
            std::ofstream("/proc/self/setgroups") << "deny";
            std::ofstream("/proc/self/uid_map") << "0 " << uid << " 1";
            std::ofstream("/proc/self/gid_map") << "0 " << gid << " 1";
        }
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount(source.c_str(), point.c_str(), nullptr, MS_BIND, nullptr) != 0) {
            say(std::string("no bind mount: ") + std::strerror(errno), notPermitted);
        }
        const std::string failure = check();
        say(failure, failure.empty() ? 0 : 1);
    }
    ::close(pipeEnds[1]);
    std::string said;
    char buffer[512];
    for (ssize_t n = 0; (n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;) {
        said.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(pipeEnds[0]);
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) {
        return {true, "the child did not finish: " + said};
    }
    if (WEXITSTATUS(status) == notPermitted) {
        return {false, said};
    }
    return {true, WEXITSTATUS(status) == 0 ? std::string() : said.empty() ? std::string("failed") : said};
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

// Every name of one file hands its steps to the one order of that file: the path itself, a link, a path through a
// linked folder, a hard link, paths with "." and ".." (also after a linked folder), a bind mount of its folder. A
// step asked for under another name waits behind the step running under the first, and all run in the order they
// were asked for. So do the names of a vault not written yet, which only its place tells apart.
TEST_F(VaultFileOrderTest, EveryNameOfAFileSharesItsOrder)
{
    const Path real = createVaultBehindLink();
    const Path missing = m_base / "not yet.vornvault";
    const Path linkedFolder = m_base.parent_path() / "linked-folder";
    fs::create_directory_symlink(m_base, linkedFolder);
    fs::create_hard_link(real, m_base / "hard.vornvault");
    fs::create_directory(m_base / "sub");
    // A ".." after a linked folder leads back from the link's target: here to the vault, while the same path read
    // as text leads to another file, of the vault's name, which the store already knows.
    const Path far = root() / "far";
    fs::create_directories(far);
    fs::create_directory_symlink(m_base / "sub", far / "down");
    VornTestFiles::writeBytes(far / real.filename(), {1, 2, 3});
    static_cast<void>(m_store->vaultFile(far / real.filename()));
    const Path mountPoint = root() / "mounted";
    fs::create_directory(mountPoint);
    struct Name {
        const char* what;
        Path toVault;
        // The same way to the vault not written yet, where there is one.
        std::optional<Path> toMissing;
    };
    const std::vector<Name> names = {
        {"the path itself", real, missing},
        {"a link", m_vault, std::nullopt},
        {"a linked folder", linkedFolder / real.filename(), linkedFolder / missing.filename()},
        {"a hard link", m_base / "hard.vornvault", std::nullopt},
        {"a path with . and ..", m_base / "sub" / ".." / "." / real.filename(),
         m_base / "sub" / ".." / "." / missing.filename()},
        {"a link and .. after a linked folder", linkedFolder / "sub" / ".." / m_vault.filename(), std::nullopt},
        {".. after a link to a folder elsewhere", far / "down" / ".." / real.filename(),
         far / "down" / ".." / missing.filename()},
    };
    for (const Name& name : names) {
        SCOPED_TRACE(name.what);
        EXPECT_EQ(stepsRunInOneOrder(*m_store, real, name.toVault), "");
        if (name.toMissing) {
            EXPECT_EQ(stepsRunInOneOrder(*m_store, missing, *name.toMissing), "") << "a vault not written yet";
        }
    }
    EXPECT_TRUE(m_store->isFileWorkDone());
    // Another file has an order of its own.
    HeldStep held;
    m_store->vaultFile(real)->post(held.step());
    ASSERT_TRUE(held.started());
    std::promise<void> elsewhere;
    m_store->vaultFile(m_base / "other.vornvault")->post([&] { elsewhere.set_value(); });
    EXPECT_EQ(elsewhere.get_future().wait_for(std::chrono::seconds(60)), std::future_status::ready);
    held.release();
    m_store->waitForFileWork();

    // Last, as it may be skipped: the vault's folder bind-mounted elsewhere, in a child with a store of its own.
    const Mounted mounted = inBindMount(m_base, mountPoint, [&] {
        const VaultStore store(m_base, testRounds, 10, VaultStore::Ports{m_clock, systemRandom()});
        std::string failure = stepsRunInOneOrder(store, real, mountPoint / real.filename());
        if (failure.empty()) {
            failure = stepsRunInOneOrder(store, missing, mountPoint / missing.filename());
        }
        return failure;
    });
    if (!mounted.permitted) {
        GTEST_SKIP() << "the bind-mount row cannot run here: " << mounted.said;
    }
    EXPECT_EQ(mounted.said, "") << "a bind mount of the vault's folder";
}

// While the file holds what a session read, its steps stay in the order of THAT file when its link is re-pointed
// at a copy: the next step waits behind the one running there, and the copy's own order is not joined. The open of
// a new session through the link goes to the copy's order, after every step the ended session asked for.
TEST_F(VaultFileOrderTest, ASessionsStepsStayInTheOrderOfTheFileItOpened)
{
    const Path real = createVaultBehindLink();
    const std::shared_ptr<VaultFile> session = m_store->vaultFile(m_vault);
    VaultCryptoEngine::DocumentOpenResult opened = m_store->loadVaultWithSessionKey(m_vault, oldPassword);
    opened.sessionKey->zeroize();
    HeldStep first;
    session->post(first.step());
    ASSERT_TRUE(first.started());

    const Path copy = m_base / "copy.vornvault";
    fs::copy_file(real, copy);
    fs::remove(m_vault);
    fs::create_symlink(copy.filename(), m_vault);
    std::atomic<bool> secondRan{false};
    session->post([&] { secondRan = true; });
    std::promise<void> elsewhere;
    m_store->vaultFile(copy)->post([&] { elsewhere.set_value(); });
    EXPECT_EQ(elsewhere.get_future().wait_for(std::chrono::seconds(60)), std::future_status::ready)
        << "the copy's work waited for another file";
    EXPECT_TRUE(waitFor([&] { return first.waitingBehind() == 1 || secondRan.load(); }));
    EXPECT_FALSE(secondRan.load()) << "the session's next step left the order of the file it opened";

    HeldStep copyHeld;
    m_store->vaultFile(copy)->post(copyHeld.step());
    ASSERT_TRUE(copyHeld.started());
    std::atomic<bool> openRan{false};
    std::atomic<bool> openRanFirst{false};
    session->postWhereThePathLeads([&] {
        openRanFirst = !secondRan.load();
        openRan = true;
    });
    first.release();
    ASSERT_TRUE(waitFor([&] { return secondRan.load(); }));
    EXPECT_TRUE(waitFor([&] { return copyHeld.waitingBehind() == 1 || openRan.load(); }));
    EXPECT_FALSE(openRan.load()) << "opened outside the order of the file the link leads to now";
    copyHeld.release();
    m_store->waitForFileWork();
    EXPECT_TRUE(openRan.load());
    EXPECT_FALSE(openRanFirst.load()) << "opened before the ended session's steps";
}

// An inode another file's order knew (that file renamed over the vault, or deleted and its number reused for the
// vault's new file) does not take the vault out of its order: its place decides.
TEST_F(VaultFileOrderTest, AnInodeAnotherFileHadDoesNotTakeTheVaultOutOfItsOrder)
{
    createVault(false);
    // A name with nothing remembered: its order is found from where it leads.
    const Path link = m_base / "link.vornvault";
    fs::create_symlink(m_vault.filename(), link);
    const Path other = m_base / "other.vornvault";
    for (const bool reused : {false, true}) {
        SCOPED_TRACE(reused ? "deleted, its inode reused" : "renamed over the vault");
        VornTestFiles::writeBytes(other, {1, 2, 3});
        // The other file's order learns its inode.
        m_store->vaultFile(other)->post([] {});
        m_store->waitForFileWork();
        struct stat info {};
        ASSERT_EQ(::stat(other.c_str(), &info), 0);
        HeldStep held;
        m_store->vaultFile(m_vault)->post(held.step());
        ASSERT_TRUE(held.started());
        if (!reused) {
            fs::rename(other, m_vault);
        } else {
            fs::remove(other);
            bool found = false;
            for (int attempt = 0; attempt < 200 && !found; ++attempt) {
                const Path candidate = m_base / ("candidate-" + std::to_string(attempt));
                VornTestFiles::writeBytes(candidate, {4, 5, 6});
                struct stat made {};
                ASSERT_EQ(::stat(candidate.c_str(), &made), 0);
                if (made.st_ino == info.st_ino) {
                    fs::rename(candidate, m_vault);
                    found = true;
                }
            }
            if (!found) {
                held.release();
                GTEST_SKIP() << "this file system gave no new file the inode of a deleted one; the renamed row "
                                "stands for it";
            }
        }
        EXPECT_EQ(waitsBehind(held, *m_store, link), "");
    }
}

// Every save leaves the vault with a new inode (here never one used before: a backup tool keeps each old version
// as a hard link), and the order remembers only so many: the one in use stays, so a hard link made after many
// saves still joins the vault's order.
TEST_F(VaultFileOrderTest, AVaultSavedManyTimesKeepsOneOrderForEveryNameOfIt)
{
    createVault(false);
    VaultCryptoEngine::DocumentOpenResult session = m_store->loadVaultWithSessionKey(m_vault, oldPassword);
    const std::shared_ptr<VaultFile> file = m_store->vaultFile(m_vault);
    const Path versions = root() / "versions";
    fs::create_directories(versions);
    for (std::size_t n = 0; n < 2 * VaultFileOrders::nodesPerOrder + 1; ++n) {
        file->post([&, n] {
            fs::create_hard_link(m_vault, versions / std::to_string(n));
            m_store->saveVault(session.document, *session.sessionKey, m_vault);
        });
    }
    file->waitForSteps();
    const Path hard = m_base / "hard.vornvault";
    fs::create_hard_link(m_vault, hard);
    // The new name first: only the vault's inode can lead it to the vault's order.
    EXPECT_EQ(stepsRunInOneOrder(*m_store, hard, m_vault), "");
    session.sessionKey->zeroize();
}

// Once the store knows many files it forgets the orders of those with nothing to run, never the order a file is
// busy in: after a hundred other files, another name of the vault still waits behind the vault's step.
TEST_F(VaultFileOrderTest, ManyOtherFilesNeverTakeABusyVaultOutOfItsOrder)
{
    createVault(false);
    const Path link = m_base / "link.vornvault";
    fs::create_symlink(m_vault.filename(), link);
    HeldStep held;
    m_store->vaultFile(m_vault)->post(held.step());
    ASSERT_TRUE(held.started());
    for (std::size_t n = 0; n < 2 * VaultFileOrders::idleOrdersKept; ++n) {
        m_store->vaultFile(m_base / ("other " + std::to_string(n) + ".vornvault"))->post([] {});
    }
    EXPECT_EQ(waitsBehind(held, *m_store, link), "");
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
