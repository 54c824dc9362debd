#include "KeloStudioViewModelFixture.h"

#include <sys/stat.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

class KeloStudioDocumentLoanTest : public KeloStudioCreatedVaultFixture {
protected:
    // The vault file's inode: each save writes a new file and renames it over the old one.
    [[nodiscard]] ino_t vaultInode() const
    {
        struct stat status {};
        return ::stat(model->vaultFiles().activeVaultURL().c_str(), &status) == 0 ? status.st_ino : 0;
    }

    // Waits for a save to replace the file without taking in an event, reading a file or asking the saver: under
    // ThreadSanitizer each of those may order this thread after the workers by another way than their loans.
    [[nodiscard]] bool waitForNewFile(ino_t before) const
    {
        for (int tries = 0; tries < 6'000; ++tries) {
            if (vaultInode() != before) {
                return true;
            }
            std::this_thread::sleep_for(10ms);
        }
        return false;
    }

    void editNotes(const VornUUID& id, const std::string& notes)
    {
        VaultItem edited = storedItem(model->items().document(), id);
        edited.notes = notes;
        model->items().upsertItem(edited);
    }

    static const VaultItem& storedItem(const VaultDocument& document, const VornUUID& id)
    {
        for (const VaultItem& candidate : document.items) {
            if (candidate.id == id) {
                return candidate;
            }
        }
        throw std::runtime_error("no such item");
    }
};

// Each edit is saved and audited on workers that read the document where it lies. Once both have let go of it,
// the next edit writes there again, and no queued result has been taken in between: only the workers' release
// of the document orders their reads before that write. Under ThreadSanitizer a check of the loans that orders
// nothing is a reported race here.
TEST_F(KeloStudioDocumentLoanTest, AnEditAfterTheWorkersLetGoIsOrderedAfterTheirReads)
{
    VaultItem login = item(VaultItemKind::login, "Login");
    login.password = "hunter22";
    model->items().upsertItem(login);
    flushSaves();

    bool editedInPlace = false;
    for (int attempt = 1; attempt <= 5 && !editedInPlace; ++attempt) {
        const ino_t before = vaultInode();
        editNotes(login.id, "saved " + std::to_string(attempt));
        ASSERT_TRUE(waitForNewFile(before));
        // The audit of one item ends long before this.
        std::this_thread::sleep_for(attempt * 100ms);
        const VaultItem* storage = model->items().document().items.data();
        editNotes(login.id, "edited " + std::to_string(attempt));
        editedInPlace = model->items().document().items.data() == storage;
    }
    EXPECT_TRUE(editedInPlace) << "every edit found the document still lent to a worker";
    flushSaves();
    EXPECT_EQ(storedItem(readVaultFile(), login.id).notes, storedItem(model->items().document(), login.id).notes);
}

} // namespace
