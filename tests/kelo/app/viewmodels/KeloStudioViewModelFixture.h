#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <QtCore/QCoreApplication>

#include <gtest/gtest.h>

// The view model first: Qt's `emit` keyword must not reach the framework's log sink header.
#include "SystemSources.h"
#include "kelo/app/viewmodels/KeloStudioViewModel.h"

#include "KeloStudioTestSupport.h"
#include "ManualClock.h"
#include "ScopedEnvironmentVariable.h"
#include "VornTestEnvironment.h"
#include "vornkit/keychain/VornMemoryKeychain.h"

// A view model over real vault files (10000 rounds) in a temporary home, with a manual clock and timers, a
// recording clipboard, scripted panels and a keyring in memory.
class KeloStudioViewModelFixture : public VornTempHomeTest {
protected:
    static constexpr std::uint32_t testRounds = 10'000;

    void SetUp() override
    {
        VornTempHomeTest::SetUp();
        ensureCoreApplication();
        clock = std::make_shared<ManualClock>();
        random = std::shared_ptr<VornRandomSource>(&systemRandom(), [](VornRandomSource*) {});
        timers = std::make_shared<ManualTimers>();
        clipboard = std::make_shared<RecordingClipboard>();
        dialogs = std::make_shared<ScriptedFileDialogs>();
        keychain = std::make_shared<VornMemoryKeychain>();
        presence = std::make_shared<ScriptedPresence>();
        vaultFolder = makeFolder("vaults");
        store = std::make_shared<VaultStore>(vaultFolder, testRounds, VaultStore::defaultMaxBackups,
                                             VaultStore::Ports {systemClock(), systemRandom()});
        settingsStore = std::make_shared<KeloSettingsStore>(makeFolder("settings"), KeloSettingsStore::WarningSink {},
                                                            systemClock());
        logger = std::make_shared<VornAppLogger>("VornKelo", root() / "logs", 1 << 20, 1, systemClock());
    }

    void TearDown() override
    {
        model.reset();
        VornTempHomeTest::TearDown();
    }

    // The view model's workers start processes, which read the environment while they run: a variable is set
    // before the model exists and put back only after TearDown has ended the model and waited for its jobs.
    void setVariable(const char* name, const char* value)
    {
        m_scopedVariables.push_back(std::make_unique<ScopedEnvironmentVariable>(name, value));
    }

    KeloStudioPorts ports()
    {
        KeloStudioPorts p;
        p.clipboard = clipboard;
        p.timers = timers;
        p.clock = clock;
        p.random = random;
        p.fileDialogs = dialogs;
        p.keychain = keychain;
        p.presence = presence;
        p.logger = logger;
        p.telemetryBus = std::make_shared<VornSuiteTelemetryBus>(root() / "telemetry");
        p.homeDirectory = home();
        p.openVault = opener;
        p.passwordChangeStep = passwordChangeStep;
        p.folderWait = folderWait;
        p.terminationWriteBound = terminationWriteBound;
        return p;
    }

    KeloStudioViewModel& makeModel()
    {
        model = std::make_unique<KeloStudioViewModel>(store, settingsStore, ports());
        return *model;
    }

    // Waits for the background jobs of the model to come back.
    static void settle(KeloStudioViewModel& vm)
    {
        ASSERT_TRUE(waitUntil([&] { return !vm.session().isUnlocking(); }));
    }

    void createVault(const std::string& password = "correct horse")
    {
        model->session().createNewVault("Test Vault", password, false, std::nullopt);
        ASSERT_TRUE(waitUntil(
            [&] { return model->session().isUnlocked() || model->session().lockErrorMessage().has_value(); }));
        ASSERT_TRUE(model->session().isUnlocked()) << model->session().lockErrorMessage().value_or("");
    }

    void unlock(const std::string& password = "correct horse")
    {
        model->session().unlockVault(password);
        ASSERT_TRUE(waitUntil([&] { return !model->session().isUnlocking(); }));
    }

    // Every save asked for so far has reached the disk.
    void flushSaves() { model->persistenceCoordinator().waitForIdle(); QCoreApplication::processEvents(); }

    VaultDocument readVaultFile(const std::string& password = "correct horse")
    {
        return store->loadVault(model->vaultFiles().activeVaultURL(), password);
    }

    // The records of changes a lock kept unwritten, in a notes folder.
    [[nodiscard]] static std::size_t keptRecords(const std::filesystem::path& notes)
    {
        std::size_t count = 0;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(notes, error)) {
            count += entry.path().filename().string().starts_with("unwritten-") ? 1 : 0;
        }
        return count;
    }

    [[nodiscard]] std::vector<std::string> logMessages(const std::string& category) const
    {
        std::vector<std::string> messages;
        for (const auto& entry : logger->recentEntries(1000, VornLogLevel::debug)) {
            if (entry.category == category) {
                messages.push_back(entry.message);
            }
        }
        return messages;
    }

    std::shared_ptr<ManualClock> clock;
    // The system's generator unless a test puts a fake in before it makes the model.
    std::shared_ptr<VornRandomSource> random;
    std::shared_ptr<ManualTimers> timers;
    std::shared_ptr<RecordingClipboard> clipboard;
    std::shared_ptr<ScriptedFileDialogs> dialogs;
    std::shared_ptr<VornMemoryKeychain> keychain;
    std::shared_ptr<ScriptedPresence> presence;
    std::shared_ptr<VaultStore> store;
    std::shared_ptr<KeloSettingsStore> settingsStore;
    std::shared_ptr<VornAppLogger> logger;
    KeloStudioPorts::VaultOpener opener;
    VaultRecoveryCommit::StepHook passwordChangeStep;
    std::chrono::milliseconds folderWait = VornPrivateFile::defaultFolderWait;
    std::chrono::milliseconds terminationWriteBound = KeloStudioPorts{}.terminationWriteBound;
    std::filesystem::path vaultFolder;
    std::unique_ptr<KeloStudioViewModel> model;

private:
    std::vector<std::unique_ptr<ScopedEnvironmentVariable>> m_scopedVariables;
};

// The fixture with a model over a newly created, unlocked vault, and a maker of new items for it.
class KeloStudioCreatedVaultFixture : public KeloStudioViewModelFixture {
protected:
    void SetUp() override
    {
        KeloStudioViewModelFixture::SetUp();
        makeModel();
        createVault();
    }

    VaultItem item(VaultItemKind kind, const std::string& title)
    {
        return VaultItem::makeNew(kind, title, SecretEnvironment::personal, *clock, systemRandom());
    }

    // The "(my version)" copies beside the vault (or where it was).
    [[nodiscard]] std::vector<std::filesystem::path> copies() const
    {
        std::vector<std::filesystem::path> found;
        for (const auto& entry : std::filesystem::directory_iterator(vaultFolder)) {
            if (entry.path().filename().string().find("(my version)") != std::string::npos) {
                found.push_back(entry.path());
            }
        }
        return found;
    }

    // The saves asked for, the background work they led to, and what that work posted back.
    void settleBackground()
    {
        flushSaves();
        model->context().waitForBackgroundWork();
        QCoreApplication::processEvents();
    }
};
