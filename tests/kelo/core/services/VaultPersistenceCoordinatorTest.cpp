/*
 * Queues saves on a VaultPersistenceCoordinator and then loads the vault back through a VaultStore
 * in a temporary folder to see what reached the disk. The fixture writes a first vault and keeps
 * its session key, which the tests pass to the saves and sometimes clear halfway. Outcomes come
 * back through a future or a completion callback. Before reading results, a test lets the queue
 * settle: by waiting for idle, by getting a future, or by destroying the coordinator.
 */
#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "ManualClock.h"
#include "SystemSources.h"
#include "VornTestEnvironment.h"
#include "kelo/core/crypto/VaultCryptoEngine.h"
#include "kelo/core/crypto/VaultCryptoError.h"
#include "kelo/core/crypto/VaultTestDocuments.h"
#include "kelo/core/services/VaultPersistenceCoordinator.h"
#include "kelo/core/services/VaultStore.h"

namespace {

namespace fs = std::filesystem;
constexpr std::uint32_t testRounds = VaultCryptoEngine::minimumKDFRounds;
constexpr std::string_view password = "correct horse battery staple";

class VaultPersistenceCoordinatorTest : public VornTempHomeTest {
protected:
    void SetUp() override
    {
        VornTempHomeTest::SetUp();
        m_store = std::make_shared<VaultStore>(root() / "vaults", testRounds, 10, VaultStore::Ports{m_clock, systemRandom()});
        // A file saved with this session key opens with `password`, which is how the tests read
        // their saves back.
        m_key = m_store->createAndSaveVault(VaultTestDocuments::sample("Created"), password).sessionKey;
    }

    // Declared before the store that is given it, so this member is destroyed after m_store.
    ManualClock m_clock;
    std::shared_ptr<VaultStore> m_store;
    std::shared_ptr<VaultSessionKey> m_key;
};

} // namespace

TEST_F(VaultPersistenceCoordinatorTest, SavesRunInOrderAndCountOnlyWrittenFiles)
{
    VaultPersistenceCoordinator coordinator;
    EXPECT_EQ(coordinator.totalSavedCount(), 0);
    coordinator.waitForIdle(); // idle: returns at once
    EXPECT_EQ(coordinator.totalSavedCount(), 0);

    std::vector<std::future<void>> saves;
    for (int i = 0; i < 5; ++i) {
        // The futures are kept in queue order. Save 4 runs last and finds Save 3 on disk, which is
        // why the backup checked below holds Save 3.
        saves.push_back(coordinator.save(VaultTestDocuments::sample("Save " + std::to_string(i)), m_key,
                                         m_store->defaultVaultURL(), m_store, true));
    }
    // A target whose folder cannot be made: a regular file stands where the folder belongs.
    VornTestFiles::writeText(root() / "blocker", "x");
    // The call itself does not throw; the error is stored and comes out of get() below. This sixth
    // request is the one missing from the count of 5.
    auto failing = coordinator.save(VaultTestDocuments::sample(), m_key, root() / "blocker" / "v.vornvault", m_store, false);
    coordinator.waitForIdle();

    for (auto& save : saves) {
        // A zero timeout only polls, so the check fails if waitForIdle() came back with a save
        // unfinished. A longer one would hide that.
        EXPECT_EQ(save.wait_for(std::chrono::seconds(0)), std::future_status::ready);
        EXPECT_NO_THROW(save.get());
    }
    EXPECT_THROW(failing.get(), std::exception);
    EXPECT_EQ(coordinator.totalSavedCount(), 5);
    EXPECT_EQ(m_store->loadVault(std::nullopt, password).vaultName, "Save 4");
    // Each save backed up the file the previous one wrote; the clock stands still, so the single backup name
    // holds the content just before the last save.
    ASSERT_EQ(m_store->listBackups().size(), 1u);
    EXPECT_EQ(m_store->loadVault(m_store->listBackups()[0], password).vaultName, "Save 3");
    EXPECT_FALSE(m_key->isZeroized()) << "the coordinator never clears the caller's key";
}

TEST_F(VaultPersistenceCoordinatorTest, LockWaitsForThePendingSaveThenLaterSavesFail)
{
    VaultPersistenceCoordinator coordinator;
    auto hold = coordinator.holdSaves();
    // Queued behind the hold, so it is certainly pending when the lock starts.
    auto pending = coordinator.save(VaultTestDocuments::sample("Pending"), m_key, m_store->defaultVaultURL(), m_store, false);
    EXPECT_EQ(pending.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);
    // The hold has to go before the wait below, because the pending save cannot finish while it
    // stands.
    hold.release();

    coordinator.waitForIdle();
    // The queue shares this key object with the caller instead of owning a copy, so clearing it is
    // only right once the pending save is done. Cleared earlier, it would fail that save, as
    // happens to "During" in the next test.
    m_key->zeroize();
    EXPECT_NO_THROW(pending.get());
    EXPECT_EQ(m_store->loadVault(std::nullopt, password).vaultName, "Pending");

    // Asks for a backup, unlike the pending save, so a backup found at the end could only come
    // from this refused save.
    auto late = coordinator.save(VaultTestDocuments::sample("Late"), m_key, m_store->defaultVaultURL(), m_store, true);
    try {
        late.get();
        ADD_FAILURE() << "a save with a cleared key succeeded";
    } catch (const VaultCryptoError& error) {
        EXPECT_EQ(error, VaultCryptoError::sessionKeyZeroized());
    }
    EXPECT_EQ(coordinator.totalSavedCount(), 1);
    EXPECT_EQ(m_store->loadVault(std::nullopt, password).vaultName, "Pending");
    EXPECT_TRUE(m_store->listBackups().empty()) << "a save that cannot seal leaves the backups alone";
}

TEST_F(VaultPersistenceCoordinatorTest, HoldKeepsLaterSavesWaitingWhileTheKeyIsReplaced)
{
    VaultPersistenceCoordinator coordinator;
    auto before = coordinator.save(VaultTestDocuments::sample("Before"), m_key, m_store->defaultVaultURL(), m_store, false);
    std::shared_ptr<VaultSessionKey> replacement;
    {
        auto hold = coordinator.holdSaves();
        // Every earlier save has finished when the hold is granted.
        EXPECT_EQ(before.wait_for(std::chrono::seconds(0)), std::future_status::ready);
        auto during = coordinator.save(VaultTestDocuments::sample("During"), m_key, m_store->defaultVaultURL(), m_store, false);
        // The 20 ms give the worker time to run the save if the hold failed to stop it.
        EXPECT_EQ(during.wait_for(std::chrono::milliseconds(20)), std::future_status::timeout);
        // Goes straight to the store and not through the queue, so the hold does not block it. It
        // replaces the default vault with one under the new password.
        replacement = m_store->createAndSaveVault(VaultTestDocuments::sample("Rotated"), "new password").sessionKey;
        m_key->zeroize();
        hold.release();
        // The get() must follow the release or it would wait on a held save. "During" still
        // carries the old, cleared key, so it fails and leaves "Rotated" in place.
        EXPECT_THROW(during.get(), VaultCryptoError);
    }
    EXPECT_EQ(m_store->loadVault(std::nullopt, "new password").vaultName, "Rotated");
    auto after = coordinator.save(VaultTestDocuments::sample("After"), replacement, m_store->defaultVaultURL(), m_store, false);
    after.get();
    EXPECT_EQ(m_store->loadVault(std::nullopt, "new password").vaultName, "After");
}

TEST_F(VaultPersistenceCoordinatorTest, DestructionRunsTheSavesStillQueued)
{
    std::future<void> last;
    {
        VaultPersistenceCoordinator coordinator;
        for (int i = 0; i < 3; ++i) {
            last = coordinator.save(VaultTestDocuments::sample("Queued " + std::to_string(i)), m_key,
                                    m_store->defaultVaultURL(), m_store, false);
        }
    }
    // Had the destructor dropped the queued work, a promise left unfulfilled would make this throw
    // a broken_promise error.
    EXPECT_NO_THROW(last.get());
    EXPECT_EQ(m_store->loadVault(std::nullopt, password).vaultName, "Queued 2");
}

TEST_F(VaultPersistenceCoordinatorTest, CompletionHearsEachOutcomeOnTheWorkerAfterTheDocumentIsReleased)
{
    VaultPersistenceCoordinator coordinator;
    struct Outcome {
        std::string name;
        bool failed = false;
        bool documentReleased = false;
        std::string onDisk;
        bool onWorker = false;
    };
    // The callbacks fill `outcomes` on another thread. Both locals are declared after the
    // coordinator and so are destroyed before it: the test must wait for idle before it ends, or a
    // late callback would touch dead objects.
    std::mutex mutex;
    std::vector<Outcome> outcomes;
    const std::thread::id caller = std::this_thread::get_id();
    const auto save = [&](const std::string& name, const fs::path& target) {
        auto document = std::make_shared<const VaultDocument>(VaultTestDocuments::sample(name));
        const std::weak_ptr<const VaultDocument> watched = document;
        // Moving hands over the only strong reference, so `watched` expires just when the
        // coordinator lets the document go. A copy would keep it alive here and make the check
        // depend on timing.
        coordinator.save(std::move(document), m_key, target, m_store, false,
                         [&, name, watched](const std::exception_ptr& error) {
                             Outcome outcome{name, error != nullptr, watched.expired(), {},
                                             std::this_thread::get_id() != caller};
                             // Read inside the callback, before the next save can change the file:
                             // "Refused" must still see "First", while a read after the wait would
                             // show "Second" for all three.
                             outcome.onDisk = m_store->loadVault(std::nullopt, password).vaultName;
                             const std::lock_guard lock(mutex);
                             outcomes.push_back(std::move(outcome));
                         });
    };
    save("First", m_store->defaultVaultURL());
    // A target whose folder cannot be made: a regular file stands where the folder belongs.
    VornTestFiles::writeText(root() / "blocker", "x");
    save("Refused", root() / "blocker" / "v.vornvault");
    save("Second", m_store->defaultVaultURL());
    coordinator.waitForIdle();

    // Fatal on a mismatch, since the loop below indexes `outcomes` by the expected positions.
    ASSERT_EQ(outcomes.size(), 3u);
    const std::vector<std::tuple<std::string, bool, std::string>> expected = {
        {"First", false, "First"}, {"Refused", true, "First"}, {"Second", false, "Second"}};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const auto& [name, failed, onDisk] = expected[i];
        EXPECT_EQ(outcomes[i].name, name);
        EXPECT_EQ(outcomes[i].failed, failed) << name;
        // Heard only once the file is in place (or, on a failure, left as it was).
        EXPECT_EQ(outcomes[i].onDisk, onDisk) << name;
        EXPECT_TRUE(outcomes[i].documentReleased) << name;
        EXPECT_TRUE(outcomes[i].onWorker) << name;
    }
    EXPECT_EQ(coordinator.totalSavedCount(), 2);
}
