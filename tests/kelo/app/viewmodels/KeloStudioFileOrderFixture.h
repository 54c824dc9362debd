#pragma once

#include "KeloStudioViewModelFixture.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <sys/types.h>

#include "SystemSources.h"
#include "kelo/app/viewmodels/KeloStudioDiskChanges.h"
#include "kelo/core/services/KeloUnwrittenChanges.h"
#include "kelo/core/services/VaultFile.h"
#include "kelo/core/services/VaultMasterPasswordRotation.h"
#include "vornkit/files/VornPrivateFile.h"

namespace KeloFileOrder {

namespace fs = std::filesystem;
using Step = VaultFile::Step;
using Point = VaultFile::Point;

// Set while the fixture itself puts the session where a test's step runs (holdARefusedChange): the steps it runs
// for that are not the ones the test stops.
inline std::atomic<bool> settingUp{false};

class StepPause;
// The pause that stands now, if any: a wait that runs out lets it go, so the test ends with a failure, not a hang.
inline std::atomic<StepPause*> standingPause{nullptr};

// Stops the first step of a kind that reaches a point, on whatever thread does it, until `release`.
class StepPause {
public:
    StepPause(Step step, Point point) : m_step(step), m_point(point)
    {
        standingPause = this;
        VaultFile::setStepHookForTesting([this](const fs::path&, Step reachedStep, Point reachedPoint) {
            if (settingUp.load()) {
                return;
            }
            if (reachedStep == m_step && reachedPoint == m_point && m_armed.exchange(false)) {
                m_reached = true;
                if (std::this_thread::get_id() == m_window) {
                    // Held here, the window would never come back to let it go: a fault, said, not a hang.
                    ADD_FAILURE() << "a step of the file's work ran on the window's thread";
                    return;
                }
                m_gate.wait();
            }
        });
    }
    ~StepPause()
    {
        release();
        VaultFile::setStepHookForTesting(nullptr);
        StepPause* self = this;
        standingPause.compare_exchange_strong(self, nullptr);
    }
    StepPause(const StepPause&) = delete;
    StepPause& operator=(const StepPause&) = delete;

    [[nodiscard]] bool reached() const { return m_reached; }
    void release() { m_gate.open(); }

private:
    Step m_step;
    Point m_point;
    std::thread::id m_window = std::this_thread::get_id();
    std::atomic<bool> m_armed{true};
    std::atomic<bool> m_reached{false};
    Gate m_gate;
};

// The studio with another instance of the program over the same vault file: the steps of the file's work paused
// where they read, decide, write or remember, with the events of a session run there.
class KeloStudioFileOrderTest : public KeloStudioViewModelFixture {
protected:
    void SetUp() override
    {
        KeloStudioViewModelFixture::SetUp();
        other = std::make_shared<VaultStore>(vaultFolder, testRounds, VaultStore::defaultMaxBackups,
                                             VaultStore::Ports{systemClock(), systemRandom()});
    }

    void TearDown() override
    {
        VaultFile::setStepHookForTesting(nullptr);
        KeloStudioViewModelFixture::TearDown();
    }

    // A new model over a new vault holding "Shared", on disk.
    void startAfresh()
    {
        model.reset();
        fs::remove_all(vaultFolder);
        fs::create_directories(vaultFolder);
        makeModel();
        createVault();
        model->items().upsertItem(item(VaultItemKind::login, "Shared"));
        flushSaves();
    }

    VaultItem item(VaultItemKind kind, const std::string& title)
    {
        return VaultItem::makeNew(kind, title, SecretEnvironment::personal, *clock, systemRandom());
    }

    [[nodiscard]] fs::path vault() const { return model->vaultFiles().activeVaultURL(); }

    // A session opened through `name` (another name of the vault, made by `makeName` once the vault is locked); a
    // save paused at its write; a lock, and at once an unlock under the vault's own name, which must wait for the
    // save and the lock's step (`openedFirst` says what went wrong when it does not). Ends unlocked again.
    void unlockUnderTheVaultsNameWhileASaveThroughAnotherWaits(const fs::path& name,
                                                                const std::function<void()>& makeName,
                                                                const char* openedFirst)
    {
        startAfresh();
        const fs::path real = vault();
        model->session().lockVault(std::nullopt);
        settleBackground();
        makeName();
        model->vaultFiles().setActiveVaultURL(name);
        unlock();
        ASSERT_TRUE(model->session().isUnlocked());
        KeloFileOrder::StepPause pause(KeloFileOrder::Step::save, KeloFileOrder::Point::write);
        model->items().upsertItem(item(VaultItemKind::login, "Saved at the lock"));
        ASSERT_TRUE(waitUntil([&] { return pause.reached(); }));
        model->session().lockVault(std::string("idle timeout (5m)"));
        model->vaultFiles().setActiveVaultURL(real);
        model->session().unlockVault("correct horse");
        // Either the open waits behind the save (one order for the file), or, in an order of its own, it runs now.
        ASSERT_TRUE(waitUntil([&] {
            return store->vaultFile(name)->stepsWaiting() >= 2 || !model->session().isUnlocking();
        }));
        EXPECT_TRUE(model->session().isUnlocking()) << openedFirst;
        pause.release();
        ASSERT_TRUE(waitUntil([&] { return !model->session().isUnlocking(); }));
    }

    // Another instance adds an item, and when asked changes the notes of "Shared".
    void otherInstanceSaves(const std::string& title, bool editShared = false)
    {
        VaultCryptoEngine::DocumentOpenResult opened = other->loadVaultWithSessionKey(vault(), m_password);
        opened.document.items.push_back(item(VaultItemKind::login, title));
        if (editShared) {
            for (VaultItem& entry : opened.document.items) {
                if (entry.title == "Shared") {
                    entry.notes = "changed there";
                }
            }
        }
        other->saveVault(opened.document, *opened.sessionKey, vault());
        opened.sessionKey->zeroize();
    }

    void otherInstanceRotates()
    {
        const VaultBiometricUnlock biometric(*keychain, *presence);
        static_cast<void>(VaultMasterPasswordRotation(*other, biometric)
                              .rotateMasterPasswordAndRecoveryKey(vault(), m_password, "new horse", false));
        m_password = "new horse";
    }

    // The user's edit of "Shared" and a new item, refused because the file changed: held, and the question up.
    // The merge that follows the refusal at once finds the disk full, so the change stays held.
    void holdARefusedChange(const std::string& title)
    {
        otherInstanceSaves("Theirs first", true);
        settingUp.store(true);
        VornPrivateFile::detail::setFileWriteForTesting([](int, const void*, std::size_t) -> ssize_t {
            errno = ENOSPC;
            return -1;
        });
        VaultItem shared = *findIn(model->items().document(), "Shared");
        shared.notes = "changed here";
        model->items().upsertItem(shared);
        model->items().upsertItem(item(VaultItemKind::login, title));
        flushSaves();
        const bool asked = waitUntil([&] { return model->session().diskChanges().vaultConflict().has_value(); });
        VornPrivateFile::detail::setFileWriteForTesting(nullptr);
        settingUp.store(false);
        ASSERT_TRUE(asked);
        ASSERT_TRUE(model->session().diskChanges().holdsUnsavedChange());
    }

    [[nodiscard]] static const VaultItem* findIn(const VaultDocument& document, const std::string& title)
    {
        const auto found = std::find_if(document.items.begin(), document.items.end(),
                                        [&](const VaultItem& entry) { return entry.title == title; });
        return found == document.items.end() ? nullptr : &*found;
    }

    [[nodiscard]] static long count(const VaultDocument& document, const std::string& title)
    {
        return std::count_if(document.items.begin(), document.items.end(),
                             [&](const VaultItem& entry) { return entry.title == title; });
    }

    // Runs `wait` (which blocks) off this thread, turning this thread's events meanwhile, for at most `limit`. When
    // it runs out, the test fails there, saying what it waited for, and the step held by a pause is let go so that
    // the work can end.
    // Once one wait has run out, the test is failing: later ones wait briefly and say nothing more.
    void waitBounded(const char* what, std::function<void()> wait, std::chrono::seconds limit = std::chrono::seconds(60))
    {
        std::atomic<bool> done{false};
        std::thread waiter([&] {
            wait();
            done = true;
        });
        const bool inTime = waitUntil([&] { return done.load(); }, m_waitRanOut ? std::chrono::seconds(1) : limit);
        if (!inTime) {
            if (!m_waitRanOut) {
                ADD_FAILURE() << "waited " << limit.count() << " s for " << what
                              << " (a step of the file's work ran outside its order, or one waits for another for "
                                 "ever)";
            }
            m_waitRanOut = true;
            if (StepPause* pause = standingPause.load()) {
                pause->release();
            }
        }
        waiter.join();
        QCoreApplication::processEvents();
    }
    bool m_waitRanOut = false;

    // Every save asked for so far has reached the disk.
    void flushSaves()
    {
        waitBounded("the saves asked for to end", [this] { model->persistenceCoordinator().waitForIdle(); });
    }

    void settleBackground()
    {
        flushSaves();
        for (int round = 0; round < 2; ++round) {
            waitBounded("the background work to end", [this] { model->context().waitForBackgroundWork(); });
        }
    }

    // Every vault in the folder (the vault, the kept copies) as each opens with any password it may have now.
    [[nodiscard]] std::vector<VaultDocument> everyVault() const
    {
        std::vector<VaultDocument> found;
        for (const auto& entry : fs::directory_iterator(vaultFolder)) {
            if (!entry.is_regular_file() || entry.path().extension() != ".vornvault") {
                continue;
            }
            for (const char* password : {"correct horse", "new horse", "rotated horse"}) {
                try {
                    found.push_back(store->loadVault(entry.path(), password));
                    break;
                } catch (const std::exception&) {
                }
            }
        }
        return found;
    }

    [[nodiscard]] VaultDocument theVault() const
    {
        for (const char* password : {"correct horse", "new horse", "rotated horse"}) {
            try {
                return store->loadVault(vault(), password);
            } catch (const std::exception&) {
            }
        }
        ADD_FAILURE() << "the vault opens with no password it may have";
        return {};
    }

    [[nodiscard]] int copiesIn(const std::string& title) const
    {
        int copies = 0;
        for (const auto& entry : fs::directory_iterator(vaultFolder)) {
            if (entry.path().filename().string().find("(my version)") == std::string::npos) {
                continue;
            }
            for (const char* password : {"correct horse", "new horse", "rotated horse"}) {
                try {
                    copies += findIn(store->loadVault(entry.path(), password), title) != nullptr ? 1 : 0;
                    break;
                } catch (const std::exception&) {
                }
            }
        }
        return copies;
    }

    // The key that opens the vault as it is now with `password`: what its records are sealed under.
    [[nodiscard]] std::shared_ptr<VaultSessionKey> keyOfTheVault(const std::string& password) const
    {
        return other->loadVaultWithSessionKey(vault(), password).sessionKey;
    }

    // Every record of a kept change, in every folder the program keeps them in.
    [[nodiscard]] std::vector<KeloUnwrittenChanges::Entry> keptRecordsEverywhere() const
    {
        return model->session().keptChanges()->entries(std::nullopt);
    }

    // How many kept records, in every folder, open with `key`.
    [[nodiscard]] std::size_t recordsOpeningWith(const std::shared_ptr<VaultSessionKey>& key) const
    {
        std::size_t opening = 0;
        for (const KeloUnwrittenChanges::Entry& entry : keptRecordsEverywhere()) {
            opening += KeloUnwrittenChanges::open(entry, *key).has_value() ? 1 : 0;
        }
        return opening;
    }

    std::shared_ptr<VaultStore> other;
    std::string m_password = "correct horse";
};

} // namespace KeloFileOrder
