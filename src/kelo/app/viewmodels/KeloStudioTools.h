#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kelo/app/viewmodels/KeloStudioContext.h"
#include "kelo/app/viewmodels/KeloStudioToolsSupport.h"
#include "kelo/app/viewmodels/KeloTaskHandle.h"
#include "kelo/core/crypto/VaultDidezoriroAuditor.h"
#include "kelo/core/models/VaultDidezoriroReport.h"
#include "kelo/core/services/LocalSSHKeyFile.h"
#include "kelo/core/services/SSHAgentIdentity.h"
#include "vornkit/core/VornUUID.h"
#include "vornkit/process/VornProcessCancellation.h"

#include <QtCore/QObject>

class KeloStudioDocumentAccess;
class KeloStudioItems;
class KeloStudioSession;

// The studio's tool pages: the Didezoriro audit and the workspace scan, the SSH studio, the environment runner
// and the suite's live tile. The audit, the SSH lists and the tile follow the session: every unlock and save
// refreshes them, every lock calls their work off. Calls the session and the items, and listens to both.
class KeloStudioTools final : public QObject {
    Q_OBJECT

public:
    KeloStudioTools(KeloStudioContext& context, KeloStudioSession& session, KeloStudioItems& items,
                    KeloStudioDocumentAccess& documentAccess, QObject* parent = nullptr);
    ~KeloStudioTools() override;

    // ---- Published fields.
    [[nodiscard]] const std::optional<VaultDidezoriroReport>& didezoriroReport() const noexcept
    {
        return m_didezoriroReport;
    }
    void setDidezoriroReport(std::optional<VaultDidezoriroReport> report);
    [[nodiscard]] bool isScanningDidezoriro() const noexcept { return m_isScanningDidezoriro; }
    void setIsScanningDidezoriro(bool value);
    [[nodiscard]] const std::vector<SSHAgentIdentity>& agentIdentities() const noexcept { return m_agentIdentities; }
    void setAgentIdentities(std::vector<SSHAgentIdentity> identities);
    [[nodiscard]] const std::vector<LocalSSHKeyFile>& localSSHKeys() const noexcept { return m_localSSHKeys; }
    void setLocalSSHKeys(std::vector<LocalSSHKeyFile> keys);
    [[nodiscard]] const std::optional<VornUUID>& envRunnerItemID() const noexcept { return m_envRunnerItemID; }
    void setEnvRunnerItemID(std::optional<VornUUID> id);
    [[nodiscard]] const std::string& envRunnerWorkingDir() const noexcept { return m_envRunnerWorkingDir; }
    void setEnvRunnerWorkingDir(std::string folder);
    [[nodiscard]] const std::string& envRunnerCommand() const noexcept { return m_envRunnerCommand; }
    void setEnvRunnerCommand(std::string command);
    [[nodiscard]] const std::string& envRunnerOutput() const noexcept { return m_envRunnerOutput; }
    void setEnvRunnerOutput(std::string output);
    [[nodiscard]] const std::optional<std::int32_t>& envRunnerLastExitCode() const noexcept
    {
        return m_envRunnerLastExitCode;
    }
    void setEnvRunnerLastExitCode(std::optional<std::int32_t> code);
    [[nodiscard]] bool isRunningEnvCommand() const noexcept { return m_isRunningEnvCommand; }
    void setIsRunningEnvCommand(bool value);

    // ---- The audit and exposed .env files.
    void refreshDidezoriroAudit(bool scanWorkspaceEnv);
    void importExposedEnvFile(const ExposedEnvFileFinding& finding);

    // ---- SSH studio.
    void refreshSSHStudio();
    void generateAndSaveSSHKey(std::string title, SSHKeyType keyType, std::string comment);
    void loadSSHKeyIntoAgent(const VaultItem& item, long long lifetimeSeconds);
    void importLocalSSHKey(const LocalSSHKeyFile& key);

    // ---- Environment runner.
    void runSecretEnvCommand();
    void stopEnvCommand();
    // Returns once no runner command is going (tests).
    void waitForEnvCommand();

    // ---- The live tile: written in the background, newest last; withdrawn at termination.
    void publishLiveTile();
    void withdrawLiveTile();
    // Returns once every tile handed to the writer so far is on disk (tests, termination).
    void waitForLiveTileWrites();

signals:
    void didezoriroReportChanged();
    void isScanningDidezoriroChanged();
    void agentIdentitiesChanged();
    void localSSHKeysChanged();
    void envRunnerItemIDChanged();
    void envRunnerWorkingDirChanged();
    void envRunnerCommandChanged();
    void envRunnerOutputChanged();
    void envRunnerLastExitCodeChanged();
    void isRunningEnvCommandChanged();

private:
    template <typename T>
    void publish(T& field, T value, void (KeloStudioTools::*changed)())
    {
        m_context.publish(*this, field, std::move(value), changed);
    }

    // A session begins: the runner takes the first .env bundle, and the audit, the SSH lists and the tile refresh.
    void beginSession();
    // A session ends: the audit under way and the audit memory go, a running command is stopped, the report and
    // the console are cleared and the tile shows the lock.
    void endSession();
    // Hands the memory an unlock freed back to the system, once the session's first report is taken.
    void releaseUnlockScratch();
    [[nodiscard]] KeloLiveTilePublisher& liveTilePublisher();

    KeloStudioContext& m_context;
    KeloStudioSession& m_session;
    KeloStudioItems& m_items;
    KeloStudioDocumentAccess& m_documentAccess;
    std::optional<VaultDidezoriroReport> m_didezoriroReport;
    bool m_isScanningDidezoriro = false;
    std::vector<SSHAgentIdentity> m_agentIdentities;
    std::vector<LocalSSHKeyFile> m_localSSHKeys;
    std::optional<VornUUID> m_envRunnerItemID;
    std::string m_envRunnerWorkingDir;
    std::string m_envRunnerCommand = "env";
    std::string m_envRunnerOutput;
    std::optional<std::int32_t> m_envRunnerLastExitCode;
    bool m_isRunningEnvCommand = false;
    std::shared_ptr<VornProcessCancellation> m_activeEnvCancellation;
    std::shared_ptr<KeloTaskHandle> m_didezoriroTask;
    // The audit run that set `isScanningDidezoriro`; it clears the flag however it ends.
    std::shared_ptr<KeloTaskHandle> m_scanningAudit;
    // The audits of this unlocked session; remembers what it worked out so a save's audit redoes only the changes.
    std::shared_ptr<VaultDidezoriroAuditor::Session> m_auditSession;
    // Each waits for its own thread when destroyed.
    std::unique_ptr<KeloLiveTilePublisher> m_liveTilePublisher;
    std::unique_ptr<KeloRunnerSession> m_runnerSession;
};
