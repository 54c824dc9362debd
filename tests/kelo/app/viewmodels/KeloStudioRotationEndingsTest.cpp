#include "KeloStudioFileOrderFixture.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "kelo/core/services/KeloUnsavedDraftNotes.h"

namespace {

using namespace std::chrono_literals;

// Every wait of the process for another writer's folder, held where the test says: a pause returns only once the
// test lets the waits go on, and the clock the bound is measured on moves only as the test says.
class FolderWaits {
public:
    FolderWaits()
    {
        s_now = std::chrono::steady_clock::time_point{} + 1h;
        s_paused = 0;
        s_goOn = false;
        s_pastTheBound = false;
        s_letGoByTheWatch = false;
        VornPrivateFile::detail::setFolderWaitClockForTesting(&FolderWaits::now);
        VornPrivateFile::detail::setFolderWaitPauseForTesting(&FolderWaits::pause);
        // A window's thread that waits for the held waits would never come back to let them go: the watch does,
        // late, and the test fails instead of hanging.
        m_watch = std::thread([] {
            std::unique_lock lock(s_mutex);
            if (!s_changed.wait_for(lock, 120s, [] { return s_goOn; })) {
                s_letGoByTheWatch = true;
                s_goOn = true;
                s_changed.notify_all();
            }
        });
    }
    FolderWaits(const FolderWaits&) = delete;
    FolderWaits& operator=(const FolderWaits&) = delete;
    ~FolderWaits()
    {
        goOn();
        m_watch.join();
        VornPrivateFile::detail::setFolderWaitPauseForTesting(nullptr);
        VornPrivateFile::detail::setFolderWaitClockForTesting(nullptr);
    }

    // Whether the waits had to be let go by the watch: something held the test's own thread meanwhile.
    [[nodiscard]] static bool letGoByTheWatch()
    {
        const std::lock_guard lock(s_mutex);
        return s_letGoByTheWatch;
    }

    // Some wait has paused at least once.
    [[nodiscard]] static bool someoneWaits()
    {
        const std::lock_guard lock(s_mutex);
        return s_paused > 0;
    }
    // Every pause returns from now on; with `pastTheBound`, each one moves the clock a second on, so every wait
    // for a folder still held gives up.
    static void goOn(bool pastTheBound = false)
    {
        {
            const std::lock_guard lock(s_mutex);
            s_goOn = true;
            s_pastTheBound = pastTheBound;
        }
        s_changed.notify_all();
    }

private:
    static std::chrono::steady_clock::time_point now()
    {
        const std::lock_guard lock(s_mutex);
        return s_now;
    }
    static void pause(std::chrono::microseconds)
    {
        std::unique_lock lock(s_mutex);
        ++s_paused;
        s_changed.wait(lock, [] { return s_goOn; });
        if (s_pastTheBound) {
            s_now += 1s;
        } else {
            // Still a pause, so a wait for a folder that stays held ends too.
            s_now += 1ms;
        }
    }

    static inline std::mutex s_mutex;
    static inline std::condition_variable s_changed;
    static inline std::chrono::steady_clock::time_point s_now;
    static inline int s_paused = 0;
    static inline bool s_goOn = false;
    static inline bool s_pastTheBound = false;
    static inline bool s_letGoByTheWatch = false;
    std::thread m_watch;
};

class KeloStudioRotationEndingsTest : public KeloFileOrder::KeloStudioFileOrderTest {};

} // namespace

// A rotation (a new master password) that waits for the vault's folder, which another process holds, meets each end
// of the session: the idle lock, the sleep lock, a lock the user asks for, a quit and SIGTERM, with the folder let go
// within the rotation's bound or held past it. No end waits for the rotation on the window's thread: each returns
// (the session locked, the quit done, SIGTERM within its own bound) while the rotation still waits. Afterwards the
// rotation either went through (the vault opens with the new password) or said the folder was busy, and the edits
// made before and during it are in the vault, also after SIGTERM, once the next unlock has taken in what was kept.
TEST_F(KeloStudioRotationEndingsTest, NoEndOfTheSessionWaitsForARotationAndNoEditIsLost)
{
    enum class End { idle, sleep, user, quit, sigterm };
    const std::vector<std::pair<End, const char*>> ends = {
        {End::idle, "idle lock"}, {End::sleep, "sleep"}, {End::user, "lock asked for"},
        {End::quit, "quit"},      {End::sigterm, "SIGTERM"}};
    terminationWriteBound = 300ms;
    for (const auto& [end, name] : ends) {
        for (const bool pastTheBound : {false, true}) {
            SCOPED_TRACE(std::string(name) + (pastTheBound ? ", the folder held past the bound" : ", let go in time"));
            startAfresh();
            m_password = "correct horse";
            model->items().upsertItem(item(VaultItemKind::login, "Before"));
            flushSaves();
            const std::shared_ptr<VaultSessionKey> retiredKey = keyOfTheVault("correct horse");

            std::optional<FolderWaits> waits;
            waits.emplace();
            FolderHold hold(vaultFolder);
            ASSERT_TRUE(hold.held);
            model->session().rotateMasterPassword("correct horse", "rotated horse");
            ASSERT_TRUE(waitUntil([] { return FolderWaits::someoneWaits(); })) << "the rotation never waited";
            // The wait is said, as for every other change of the vault's password.
            EXPECT_TRUE(waitUntil([&] { return model->session().folderWaitMessage().has_value(); }));
            // Saved while the rotation waits: behind it in the file's order, under the key it retires.
            model->items().upsertItem(item(VaultItemKind::login, "During"));

            bool maySleep = false;
            bool quit = false;
            std::optional<FolderSnapshot> atExit;
            switch (end) {
            case End::idle: model->session().lockVault(std::string("idle timeout (5m)")); break;
            case End::sleep: model->session().lockVaultBeforeSleep("system sleep", [&] { maySleep = true; }); break;
            case End::user: model->session().requestLock(std::string("Ctrl+L menu")); break;
            case End::quit: model->requestQuit([&] { quit = true; }); break;
            case End::sigterm:
                EXPECT_FALSE(model->prepareForTermination()) << "done while the rotation still waits";
                atExit.emplace(vaultFolder);
                break;
            }
            // Whatever the end still asks of this thread (a lock asked for reads the file first) happens while the
            // rotation waits for the folder.
            ASSERT_TRUE(waitUntil([&] { return !model->session().isUnlocked(); }));
            if (end == End::quit) {
                ASSERT_TRUE(waitUntil([&] { return quit; }));
            }
            EXPECT_FALSE(FolderWaits::letGoByTheWatch()) << "the end waited for the rotation on this thread";
            EXPECT_FALSE(model->session().isRotatingMasterPassword());
            EXPECT_FALSE(maySleep) << "the machine may sleep only once the key is wiped";
            EXPECT_FALSE(store->isFileWorkDone()) << "the rotation is still waiting";

            if (!pastTheBound) {
                hold.release();
            }
            waits->goOn(pastTheBound);
            settleBackground();
            if (end == End::sleep) {
                EXPECT_TRUE(maySleep);
            }
            hold.release();
            waits.reset();

            const bool rotated = !pastTheBound;
            if (!rotated && end != End::sigterm) {
                // The rotation said why, after the lock.
                const std::string told = model->context().toastMessage().value_or("");
                EXPECT_NE(told.find("Another VornKelo process is still writing"), std::string::npos) << told;
            }
            if (atExit) {
                // The process ended where SIGTERM's bound was reached; the next one has stores of its own.
                model.reset();
                atExit->restore();
                store = std::make_shared<VaultStore>(vaultFolder, testRounds, VaultStore::defaultMaxBackups,
                                                     VaultStore::Ports{systemClock(), systemRandom()});
                makeModel();
            }
            // The next unlock takes in what the lock kept: every edit is in the vault, under the password it has.
            m_password = rotated && end != End::sigterm ? "rotated horse" : "correct horse";
            unlock(m_password);
            ASSERT_TRUE(model->session().isUnlocked()) << model->session().lockErrorMessage().value_or("");
            settleBackground();
            const VaultDocument onDisk = theVault();
            EXPECT_NE(findIn(onDisk, "Before"), nullptr);
            const std::string notice = model->editorSheet().unsavedDraftNotice().value_or("");
            // Saved while the rotation waited, also when the process then ended: kept sealed under the key that
            // opened the vault then, which the rotation takes in before it re-seals the file, or the next unlock.
            EXPECT_NE(findIn(onDisk, "During"), nullptr) << notice;
            EXPECT_EQ(notice.find("Perhaps not saved"), std::string::npos) << notice;
            // Nothing kept stays readable with the password the rotation retired.
            if (rotated && end != End::sigterm) {
                EXPECT_EQ(recordsOpeningWith(retiredKey), 0U);
            }
            model->session().lockVault(std::nullopt);
            settleBackground();
        }
    }
}
