#include "KeloStudioViewModelFixture.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SystemSources.h"
#include "kelo/app/viewmodels/KeloStudioDiskChanges.h"
#include "kelo/core/services/VaultFile.h"
#include "kelo/core/services/VaultMasterPasswordRotation.h"
#include "vornkit/files/VornPrivateFile.h"

namespace {

namespace fs = std::filesystem;

// The ways that end a session or replace its document with one the file was re-sealed with (the session's own
// rotation, a sleep that must finish before it returns, a reset through the recovery key that meets a lock's late
// write), each against every kind of change the session may hold: afterwards the change is in the vault under
// the password it has now, in a copy beside it, or named at the vault's next unlock in a new process.
class KeloStudioHeldChangeEndingsTest : public KeloStudioCreatedVaultFixture {
protected:
    void SetUp() override
    {
        KeloStudioCreatedVaultFixture::SetUp();
        flushSaves();
        other = std::make_shared<VaultStore>(vaultFolder, testRounds, VaultStore::defaultMaxBackups,
                                             VaultStore::Ports{systemClock(), systemRandom()});
    }

    void TearDown() override
    {
        VaultFile::setStepHookForTesting(nullptr);
        VornPrivateFile::detail::setFileWriteForTesting(nullptr);
        KeloStudioCreatedVaultFixture::TearDown();
    }

    [[nodiscard]] fs::path vault() const { return model->vaultFiles().activeVaultURL(); }

    void otherInstanceAdds(const std::string& title)
    {
        VaultCryptoEngine::DocumentOpenResult opened = other->loadVaultWithSessionKey(vault(), "correct horse");
        opened.document.items.push_back(item(VaultItemKind::login, title));
        other->saveVault(opened.document, *opened.sessionKey, vault());
        opened.sessionKey->zeroize();
    }

    void otherInstanceRotates()
    {
        const VaultBiometricUnlock biometric(*keychain, *presence);
        static_cast<void>(VaultMasterPasswordRotation(*other, biometric)
                              .rotateMasterPasswordAndRecoveryKey(vault(), "correct horse", "new horse", false));
    }

    [[nodiscard]] static bool holdsMine(const VaultDocument& document)
    {
        return std::any_of(document.items.begin(), document.items.end(),
                           [](const VaultItem& entry) { return entry.title == "Mine"; });
    }

    // Whether a file opens with `password` and holds the change.
    [[nodiscard]] bool carriedIn(const fs::path& file, const std::string& password) const
    {
        try {
            return holdsMine(store->loadVault(file, password));
        } catch (const std::exception&) {
            return false;
        }
    }

    [[nodiscard]] bool opens(const fs::path& file, const std::string& password) const
    {
        try {
            static_cast<void>(store->loadVault(file, password));
            return true;
        } catch (const std::exception&) {
            return false;
        }
    }

    std::shared_ptr<VaultStore> other;
};

// How the change comes to be held.
enum class Kind {
    otherSaved,        // refused: another program saved with the same password
    passwordElsewhere, // refused: the file's password was changed elsewhere
    writeFailure,      // the write failed (a full disk)
};
// What ends the session or replaces its document.
enum class Way { rotation, sleep, resetAfterLock };

} // namespace

TEST_F(KeloStudioHeldChangeEndingsTest, EveryWayEndsTheHeldChangeInTheVaultACopyOrANamedNotice)
{
    struct Row {
        Way way;
        Kind kind;
    };
    std::vector<Row> rows;
    for (const Way way : {Way::rotation, Way::sleep, Way::resetAfterLock}) {
        for (const Kind kind : {Kind::otherSaved, Kind::passwordElsewhere, Kind::writeFailure}) {
            rows.push_back(Row{way, kind});
        }
    }
    for (const Row& row : rows) {
        SCOPED_TRACE("way " + std::to_string(static_cast<int>(row.way)) + " / kind " +
                     std::to_string(static_cast<int>(row.kind)));
        VaultFile::setStepHookForTesting(nullptr);
        model.reset();
        fs::remove_all(vaultFolder);
        fs::create_directories(vaultFolder);
        makeModel();
        createVault();
        ASSERT_TRUE(model->session().generatedRecoveryKey().has_value());
        const std::string recoveryKey(model->session().generatedRecoveryKey()->view());
        flushSaves();

        // The password the vault opens with once the way has run, as far as the session's own work goes.
        std::string password = "correct horse";
        switch (row.kind) {
        case Kind::otherSaved:
            otherInstanceAdds("Theirs");
            model->items().upsertItem(item(VaultItemKind::login, "Mine"));
            flushSaves();
            break;
        case Kind::passwordElsewhere:
            otherInstanceRotates();
            password = "new horse";
            model->items().upsertItem(item(VaultItemKind::login, "Mine"));
            flushSaves();
            ASSERT_TRUE(waitUntil([&] { return model->session().diskChanges().vaultConflict().has_value(); }));
            break;
        case Kind::writeFailure:
            VornPrivateFile::detail::setFileWriteForTesting([](int, const void*, std::size_t) -> ssize_t {
                errno = ENOSPC;
                return -1;
            });
            model->items().upsertItem(item(VaultItemKind::login, "Mine"));
            flushSaves();
            VornPrivateFile::detail::setFileWriteForTesting(nullptr);
            break;
        }
        QCoreApplication::processEvents();
        ASSERT_TRUE(holdsMine(model->items().document()));
        if (row.kind != Kind::otherSaved) {
            // A refusal after another program's save may already be merged as it happens.
            ASSERT_TRUE(model->session().diskChanges().holdsUnsavedChange());
        }

        switch (row.way) {
        case Way::rotation: {
            model->session().rotateMasterPassword("correct horse", "rotated horse");
            ASSERT_TRUE(waitUntil([&] { return !model->session().isRotatingMasterPassword(); }));
            settleBackground();
            ASSERT_TRUE(model->session().isUnlocked());
            // Whatever the rotation did, the session still shows the change, and holds it unsaved only while it
            // is not in the vault.
            EXPECT_TRUE(holdsMine(model->items().document())) << "the rotation took the change out of the session";
            if (opens(vault(), "rotated horse")) {
                password = "rotated horse";
                EXPECT_TRUE(carriedIn(vault(), password)) << "carried onto the file under the new password";
                EXPECT_FALSE(model->session().diskChanges().holdsUnsavedChange());
            } else {
                // Refused: the file is not as the session last knew it, and the user is told why.
                EXPECT_TRUE(model->context().toastIsError());
                const std::string told = model->context().toastMessage().value_or("");
                EXPECT_NE(told.find("changed by another program"), std::string::npos) << told;
                EXPECT_TRUE(model->session().diskChanges().holdsUnsavedChange() || carriedIn(vault(), password));
            }
            // The session ends with nobody there to answer.
            model->session().lockVault(std::string("idle timeout"));
            settleBackground();
            break;
        }
        case Way::sleep: {
            bool maySleep = false;
            model->session().lockVaultBeforeSleep("system sleep", [&] { maySleep = true; });
            EXPECT_FALSE(model->session().isUnlocked());
            // The machine may sleep once the change is written and the key wiped.
            ASSERT_TRUE(waitUntil([&] { return maySleep; }));
            break;
        }
        case Way::resetAfterLock: {
            // The lock's write waits at its start until the reset is queued behind it.
            auto release = std::make_shared<std::promise<void>>();
            std::shared_future<void> released = release->get_future().share();
            VaultFile::setStepHookForTesting([released](const VaultFile::Path&, VaultFile::Step step,
                                                        VaultFile::Point point) {
                if (step == VaultFile::Step::lockWrite && point == VaultFile::Point::start) {
                    released.wait();
                }
            });
            model->session().lockVault(std::string("idle timeout"));
            std::optional<bool> recovered;
            model->session().recoverVaultWithRecoveryKey(
                recoveryKey, "reset horse", [&](bool ok, std::optional<std::string>) { recovered = ok; });
            release->set_value();
            ASSERT_TRUE(waitUntil([&] { return recovered.has_value(); }));
            VaultFile::setStepHookForTesting(nullptr);
            settleBackground();
            if (*recovered) {
                password = "reset horse";
                EXPECT_TRUE(model->session().isUnlocked());
                // The reset read what the lock wrote.
                EXPECT_TRUE(holdsMine(model->items().document()) || !copies().empty());
                model->session().lockVault(std::string("test"));
                settleBackground();
            } else {
                // Another program's rotation made the key it had retired: nothing changed.
                EXPECT_EQ(row.kind, Kind::passwordElsewhere);
            }
            break;
        }
        }
        EXPECT_FALSE(model->session().isUnlocked());

        const std::vector<fs::path> kept = copies();
        const bool inCopy = std::any_of(kept.begin(), kept.end(), [&](const fs::path& copy) {
            return carriedIn(copy, "correct horse") || carriedIn(copy, password);
        });
        const bool inVault = carriedIn(vault(), password);
        if (row.kind == Kind::otherSaved) {
            try {
                const VaultDocument onDisk = store->loadVault(vault(), password);
                EXPECT_TRUE(std::any_of(onDisk.items.begin(), onDisk.items.end(),
                                        [](const VaultItem& entry) { return entry.title == "Theirs"; }))
                    << "the other program's change stays";
            } catch (const std::exception& error) {
                ADD_FAILURE() << error.what();
            }
        }
        if (row.kind == Kind::passwordElsewhere) {
            EXPECT_FALSE(inVault || inCopy) << "nothing is written under the retired password";
            // The next start: only the note on disk is left.
            model.reset();
            makeModel();
            unlock(password);
            ASSERT_TRUE(model->session().isUnlocked());
            const std::string told = model->editorSheet().unsavedDraftNotice().value_or("");
            EXPECT_NE(told.find("Not saved: your changes to"), std::string::npos) << told;
            continue;
        }
        EXPECT_TRUE(inVault || inCopy) << "the change survives";
        // Nothing is named as lost when it was kept.
        model.reset();
        makeModel();
        unlock(password);
        ASSERT_TRUE(model->session().isUnlocked());
        EXPECT_FALSE(model->editorSheet().unsavedDraftNotice().has_value())
            << model->editorSheet().unsavedDraftNotice().value_or("");
    }
}

// A reset asked for while a session is open over the vault (an unlock finished while the reset's sheet was still
// shown): the session goes on under the new password, and the change it held that no write took is written under
// it, not dropped for the file as the reset read it.
TEST_F(KeloStudioHeldChangeEndingsTest, AResetOverAnOpenSessionWritesItsHeldChangeUnderTheNewPassword)
{
    ASSERT_TRUE(model->session().generatedRecoveryKey().has_value());
    const std::string recoveryKey(model->session().generatedRecoveryKey()->view());
    VornPrivateFile::detail::setFileWriteForTesting([](int, const void*, std::size_t) -> ssize_t {
        errno = ENOSPC;
        return -1;
    });
    model->items().upsertItem(item(VaultItemKind::login, "Mine"));
    flushSaves();
    VornPrivateFile::detail::setFileWriteForTesting(nullptr);
    QCoreApplication::processEvents();
    ASSERT_TRUE(model->session().diskChanges().holdsUnsavedChange());

    std::optional<bool> recovered;
    model->session().recoverVaultWithRecoveryKey(recoveryKey, "reset horse",
                                                 [&](bool ok, std::optional<std::string>) { recovered = ok; });
    ASSERT_TRUE(waitUntil([&] { return recovered.has_value(); }));
    ASSERT_TRUE(*recovered);
    settleBackground();
    EXPECT_TRUE(model->session().isUnlocked());
    EXPECT_TRUE(holdsMine(model->items().document()));
    EXPECT_FALSE(model->session().diskChanges().holdsUnsavedChange());
    EXPECT_TRUE(carriedIn(vault(), "reset horse"));
    EXPECT_FALSE(opens(vault(), "correct horse"));
}
