#include "KeloStudioViewModelFixture.h"

#include <string>

#include <gtest/gtest.h>

#include "VornHeapPeak.h"

namespace {

// What a session builds goes with its lock: a locked process holds no more than before the vault was opened,
// however large the vault was and however often it was opened.
class KeloStudioLockMemoryTest : public KeloStudioCreatedVaultFixture {
protected:
    static constexpr int largeVaultItems = 3'000;
    // Log lines and the like; far below what a session of the large vault builds.
    static constexpr std::int64_t allowedBytes = 48 * 1024;

    void SetUp() override
    {
        KeloStudioCreatedVaultFixture::SetUp();
        // One item of each kind, so the warm-up session reaches every lazy start-up (locale, name order, audit).
        for (const VaultItemKind kind : {VaultItemKind::login, VaultItemKind::apiToken, VaultItemKind::envSecret,
                                         VaultItemKind::sshKey, VaultItemKind::paymentCard}) {
            model->items().upsertItem(item(kind, "warm-up"));
        }
        flushSaves();
        model->session().lockVault(std::nullopt);
        openSession();
        model->session().lockVault(std::nullopt);
        drainBackgroundWork();

        VaultDocument large;
        large.vaultName = "Large";
        large.createdAt = std::chrono::floor<std::chrono::seconds>(clock->now());
        for (int i = 0; i < largeVaultItems; ++i) {
            VaultItem login = item(i % 3 == 0 ? VaultItemKind::envSecret : VaultItemKind::login,
                                   "service " + std::to_string(i));
            login.username = "user" + std::to_string(i) + "@example.org";
            login.password = "pw-" + std::to_string(i * 7919);
            login.notes = "note for item " + std::to_string(i);
            large.items.push_back(std::move(login));
        }
        const auto path = vaultFolder / "large.vornvault";
        (void)store->createAndSaveVault(large, "correct horse", path);
        model->vaultFiles().switchVaultFile(path);
        drainBackgroundWork();
    }

    void openSession()
    {
        unlock();
        ASSERT_TRUE(model->session().isUnlocked());
        ASSERT_TRUE(waitUntil([&] { return model->tools().didezoriroReport().has_value(); }));
        drainBackgroundWork();
    }

    // Every job of the session has ended and every result it posted has been taken (or dropped).
    void drainBackgroundWork()
    {
        for (int round = 0; round < 3; ++round) {
            model->context().waitForBackgroundWork();
            model->persistenceCoordinator().waitForIdle();
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents();
        }
    }

    // The heap still held after one session of the large vault, above what was held before it.
    std::int64_t heapLeftBySession()
    {
        const std::optional<VornHeapPeak::Usage> usage = VornHeapPeak::during([&] {
            openSession();
            EXPECT_EQ(model->items().document().items.size(), static_cast<std::size_t>(largeVaultItems));
            model->session().lockVault(std::string("toolbar button"));
            drainBackgroundWork();
        });
        return usage ? usage->end : 0;
    }
};

TEST_F(KeloStudioLockMemoryTest, ALockGivesBackWhatEachSessionBuilt)
{
    if (!VornHeapPeak::during([] {})) {
        GTEST_SKIP() << "the heap is counted only in the sanitizer build";
    }
    for (int session = 1; session <= 3; ++session) {
        EXPECT_LE(heapLeftBySession(), allowedBytes) << "session " << session;
    }
}

} // namespace
