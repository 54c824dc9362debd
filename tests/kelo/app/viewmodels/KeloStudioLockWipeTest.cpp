#include "KeloStudioViewModelFixture.h"

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "VornHeapScan.h"

namespace {

using VornHeapScan::Canary;

// Lower-case where the field is searched, so the list's folded search text is found as well.
constexpr Canary lockCanaries[] = {
    {"title", "kcanary-title-", "q8wz3mxv"},
    {"user name", "kcanary-user-", "r5tb7nqa"},
    {"password", "kcanary-pass-", "t2hj6klm"},
    {"short password, stored inline", "kcpw", "9x7q2"},
    {"url", "https://kcanary-", "host-w9x4.example"},
    {"one-time code secret", "KCANARYTOTP", "SECRETQWZ"},
    {"notes", "kcanary-notes-", "p3vd8fgs"},
    {"tag", "kcanary-tag-", "m4nc1zxe"},
    {"custom field", "kcanary-field-", "b6yu2wio"},
    {"password history", "kcanary-old-pass-", "a1sd5fgh"},
    {".env value", "kcanary-env-", "c7vb9nmq"},
    {"SSH private key", "kcanary-ssh-key-", "d2fg6hjk"},
    {"card number", "4929318", "846275513"},
    {"card holder", "kcanary-holder-", "e8rt4yui"},
};

std::string lockCanaryText(const Canary& canary)
{
    std::string text = canary.first;
    text += canary.second;
    return text;
}

const Canary& lockCanary(std::string_view field)
{
    for (const Canary& c : lockCanaries) {
        if (c.field == field) {
            return c;
        }
    }
    throw std::logic_error("no such canary");
}

class KeloStudioLockWipeTest : public KeloStudioCreatedVaultFixture {
protected:
    void plantCanaries()
    {
        KeloStudioItems& items = model->items();
        {
            VaultItem login = item(VaultItemKind::login, lockCanaryText(lockCanary("title")));
            login.username = lockCanaryText(lockCanary("user name"));
            login.password = lockCanaryText(lockCanary("password"));
            login.url = lockCanaryText(lockCanary("url"));
            // Written where it lies: a concatenation's temporary would be the test's own leftover.
            const Canary& secret = lockCanary("one-time code secret");
            login.totpURI.reserve(64);
            login.totpURI = "otpauth://totp/a?secret=";
            login.totpURI += secret.first;
            login.totpURI += secret.second;
            login.notes = lockCanaryText(lockCanary("notes"));
            login.tags = {lockCanaryText(lockCanary("tag"))};
            login.customFields = {CustomSecretField{VornUUID::random(), "pin", lockCanaryText(lockCanary("custom field")), true}};
            login.passwordHistory = {PasswordHistoryEntry{VornUUID::random(), lockCanaryText(lockCanary("password history")),
                                                          login.createdAt}};
            items.upsertItem(login);
            m_selected = login.id;
        }
        {
            VaultItem shortPassword = item(VaultItemKind::login, "second");
            shortPassword.password = lockCanaryText(lockCanary("short password, stored inline"));
            items.upsertItem(shortPassword);
        }
        {
            VaultItem bundle = item(VaultItemKind::envSecret, "env");
            bundle.envEntries = {EnvEntry{VornUUID::random(), "TOKEN", lockCanaryText(lockCanary(".env value")), true, ""}};
            items.upsertItem(bundle);
        }
        {
            VaultItem key = item(VaultItemKind::sshKey, "key");
            key.ssh.edit().privateKey = lockCanaryText(lockCanary("SSH private key"));
            items.upsertItem(key);
        }
        {
            VaultItem card = item(VaultItemKind::paymentCard, "card");
            card.card.edit().number = lockCanaryText(lockCanary("card number"));
            card.card.edit().holder = lockCanaryText(lockCanary("card holder"));
            items.upsertItem(card);
        }
        flushSaves();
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

    std::optional<VornUUID> m_selected;
};

TEST_F(KeloStudioLockWipeTest, ALockLeavesNoSecretOfTheSessionInTheProcess)
{
    plantCanaries();
    KeloStudioViewModel& vm = *model;
    // A second session reads the items back from the file: the decoder, the search index and the audit all see them.
    vm.session().lockVault(std::nullopt);
    unlock();
    ASSERT_TRUE(vm.session().isUnlocked());
    vm.items().setSelectedItemID(m_selected);
    ASSERT_TRUE(vm.items().selectedItem().has_value());
    vm.items().setSearchQuery("kcanary");
    vm.items().setSearchQuery("");
    ASSERT_TRUE(waitUntil([&] { return vm.tools().didezoriroReport().has_value(); }));
    drainBackgroundWork();

    // The scan finds what the open session holds.
    for (const Canary& c : lockCanaries) {
        EXPECT_GT(VornHeapScan::find(c).total(), 0U) << c.field << " not seen while unlocked";
    }

    vm.session().lockVault(std::string("toolbar button"));
    drainBackgroundWork();

    for (const Canary& c : lockCanaries) {
        const VornHeapScan::Hits hits = VornHeapScan::find(c);
        EXPECT_EQ(hits.utf8, 0U) << c.field << " left in memory after the lock";
        EXPECT_EQ(hits.utf16, 0U) << c.field << " left in memory after the lock (UTF-16)";
    }
}

// A lock whose write has to wait for the vault's folder, which another process holds: the change is kept sealed on
// disk first, and then neither the save on its way nor the lock's write holds the vault in memory while it waits.
// Nothing of it is left in the process well before the folder is let go; the next unlock writes the change.
TEST_F(KeloStudioLockWipeTest, ALockWhoseWriteWaitsForTheFolderKeepsNothingOfTheVaultInMemory)
{
    plantCanaries();
    KeloStudioViewModel& vm = *model;
    vm.session().lockVault(std::nullopt);
    unlock();
    ASSERT_TRUE(vm.session().isUnlocked());
    ASSERT_TRUE(waitUntil([&] { return vm.tools().didezoriroReport().has_value(); }));
    drainBackgroundWork();
    for (const Canary& c : lockCanaries) {
        ASSERT_GT(VornHeapScan::find(c).total(), 0U) << c.field << " not seen while unlocked";
    }

    FolderHold hold(vaultFolder);
    ASSERT_TRUE(hold.held);
    vm.items().upsertItem(item(VaultItemKind::login, "saved while the folder was held"));
    vm.session().lockVault(std::string("toolbar button"));
    // Bounded far below the folder's own wait: the lock let go, it did not give up.
    ASSERT_TRUE(waitUntil([&] { return store->isFileWorkDone(); }, std::chrono::seconds(3)))
        << "the lock's write still holds the vault while another process holds its folder";
    drainBackgroundWork();
    for (const Canary& c : lockCanaries) {
        const VornHeapScan::Hits hits = VornHeapScan::find(c);
        EXPECT_EQ(hits.utf8, 0U) << c.field << " left in memory while the lock's write waits";
        EXPECT_EQ(hits.utf16, 0U) << c.field << " left in memory while the lock's write waits (UTF-16)";
    }
    hold.release();

    unlock();
    drainBackgroundWork();
    const VaultDocument onDisk = readVaultFile();
    EXPECT_TRUE(std::any_of(onDisk.items.begin(), onDisk.items.end(),
                            [](const VaultItem& entry) { return entry.title == "saved while the folder was held"; }));
}

} // namespace
