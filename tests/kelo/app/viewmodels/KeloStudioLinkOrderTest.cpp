#include "KeloStudioFileOrderFixture.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

using KeloFileOrder::KeloStudioFileOrderTest;

namespace {

namespace fs = std::filesystem;

// Every toast the studio shows while it lives.
class ToastsShown {
public:
    explicit ToastsShown(KeloStudioContext& context)
    {
        m_connection = QObject::connect(&context, &KeloStudioContext::toastMessageChanged, [this, &context] {
            if (context.toastMessage()) {
                m_shown.push_back(*context.toastMessage());
            }
        });
    }
    ~ToastsShown() { QObject::disconnect(m_connection); }
    ToastsShown(const ToastsShown&) = delete;
    ToastsShown& operator=(const ToastsShown&) = delete;

    [[nodiscard]] bool anyMentions(const std::string& text) const
    {
        return std::any_of(m_shown.begin(), m_shown.end(),
                           [&](const std::string& shown) { return shown.find(text) != std::string::npos; });
    }
    [[nodiscard]] std::string all() const
    {
        std::string joined;
        for (const std::string& shown : m_shown) {
            joined += "[" + shown + "] ";
        }
        return joined;
    }

private:
    std::vector<std::string> m_shown;
    QMetaObject::Connection m_connection;
};

} // namespace

// A session opened through a link L -> V; a save paused at its write; L re-pointed at a copy B of V; a lock, and at
// once an unlock through L. The lock's write runs after the save, in V's order, sees it refused and keeps the change
// beside V, and the next unlock says where; nothing of it is written into B. The new session opens B, in B's order,
// after the ended session's work.
TEST_F(KeloStudioFileOrderTest, ASaveCaughtByALinkRepointedBeforeALockIsKeptBesideTheFileTheSessionOpened)
{
    startAfresh();
    const fs::path real = vault();
    model->session().lockVault(std::nullopt);
    settleBackground();
    const fs::path link = vaultFolder / "through a link.vornvault";
    fs::create_symlink(real.filename(), link);
    model->vaultFiles().setActiveVaultURL(link);
    unlock();
    ASSERT_TRUE(model->session().isUnlocked());
    const ToastsShown toasts(model->context());
    const fs::path copy = vaultFolder / "copy.vornvault";
    std::vector<std::uint8_t> copyBefore;
    {
        KeloFileOrder::StepPause pause(KeloFileOrder::Step::save, KeloFileOrder::Point::write);
        model->items().upsertItem(item(VaultItemKind::login, "Saved at the lock"));
        ASSERT_TRUE(waitUntil([&] { return pause.reached(); }));
        fs::copy_file(real, copy);
        fs::remove(link);
        fs::create_symlink(copy.filename(), link);
        copyBefore = VornTestFiles::readBytes(copy);
        model->session().lockVault(std::string("idle timeout (5m)"));
        model->session().unlockVault("correct horse");
        // The lock's step and the open wait behind the save (counted in its order, which the vault's own name
        // finds), or, elsewhere, they run now.
        ASSERT_TRUE(waitUntil([&] {
            return store->vaultFile(real)->stepsWaiting() >= 2 || !model->session().isUnlocking();
        }));
        EXPECT_TRUE(model->session().isUnlocking()) << "opened before the ended session's lock had written";
        pause.release();
        ASSERT_TRUE(waitUntil([&] { return !model->session().isUnlocking(); }));
    }
    settleBackground();
    ASSERT_TRUE(model->session().isUnlocked());
    EXPECT_EQ(findIn(model->items().document(), "Saved at the lock"), nullptr) << "the new session shows the copy";
    EXPECT_EQ(VornTestFiles::readBytes(copy), copyBefore) << "nothing of the ended session is written into the copy";

    const bool inVault = findIn(store->loadVault(real, "correct horse"), "Saved at the lock") != nullptr;
    const int kept = copiesIn("Saved at the lock");
    EXPECT_TRUE(inVault || kept == 1) << "the item is in neither vault";
    if (!inVault) {
        EXPECT_TRUE(toasts.anyMentions("was kept as")) << toasts.all();
    }
}

// A session opened through a hard link of the vault; a save paused at its write; a lock, and at once an unlock under
// the vault's own name. One file, one order: the open waits for the save and the lock's step, and the save reached
// the file the session wrote it through (a save puts a new file at the name it writes).
TEST_F(KeloStudioFileOrderTest, AnUnlockUnderAnotherNameWaitsForTheWorkOfASessionOpenedThroughAHardLink)
{
    const fs::path hard = vaultFolder / "hard link.vornvault";
    unlockUnderTheVaultsNameWhileASaveThroughAnotherWaits(
        hard, [&] { fs::create_hard_link(vault(), hard); },
        "opened under the vault's own name before the work of the session opened through its hard link");
    if (HasFatalFailure()) {
        return;
    }
    settleBackground();
    ASSERT_TRUE(model->session().isUnlocked());
    EXPECT_EQ(count(store->loadVault(hard, "correct horse"), "Saved at the lock"), 1);
}
