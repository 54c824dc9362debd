#include "KeloToolsViewFixture.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

#include "ScopedEnvironmentVariable.h"
#include "TestSSHAgent.h"
#include "SystemSources.h"
#include "kelo/app/views/tools/EnvRunnerAndSSHAgentView.h"
#include "kelo/app/views/tools/EnvRunnerTabView.h"
#include "kelo/app/views/tools/KeloToolsLookCapsuleBadge.h"
#include "kelo/app/views/tools/KeloToolsLookSegmented.h"
#include "kelo/app/views/tools/SSHStudioTabView.h"
#include "vornkit/desktop/design/VornGlassButton.h"
#include "vornkit/desktop/design/VornPrimaryButton.h"
#include "vornkit/process/VornProcessRunner.h"

namespace {

namespace fs = std::filesystem;

class EnvRunnerAndSSHAgentViewTest : public KeloToolsViewTest {
protected:
    VaultItem addBundle(KeloStudioViewModel& vm, const std::string& title, std::vector<EnvEntry> entries)
    {
        VaultItem item = VaultItem::makeNew(VaultItemKind::envSecret, title, SecretEnvironment::development,
                                            systemClock(), systemRandom());
        item.envEntries = std::move(entries);
        vm.items().upsertItem(item);
        return item;
    }

    static EnvEntry secretEntry(std::string key, std::string value)
    {
        EnvEntry entry;
        entry.key = std::move(key);
        entry.value = std::move(value);
        entry.isSecret = true;
        return entry;
    }
};

TEST_F(EnvRunnerAndSSHAgentViewTest, AKeyGeneratedOnTheSSHTabIsLoadedIntoATestAgent)
{
    const fs::path socket = makeFolder("agent") / "agent.sock";
    TestSSHAgent agent(socket);
    ASSERT_TRUE(agent.ready());
    setVariable("SSH_AUTH_SOCK", socket.c_str());
    KeloStudioViewModel& vm = openVault();
    const fs::path sshFolder = makeFolder("dot-ssh");
    KeloStudioToolPorts ports;
    ports.sshDirectory = sshFolder;
    vm.setToolPorts(ports);

    EnvRunnerAndSSHAgentView view(vm.context(), vm.items(), vm.tools(), vm.settingsAndLinks());
    EXPECT_EQ(view.tab(), EnvRunnerAndSSHAgentView::StudioTab::sshAgent);
    SSHStudioTabView& ssh = *view.sshTab();
    EXPECT_EQ(ssh.titleField()->text().toStdString(), "Production Deploy Key");
    EXPECT_EQ(ssh.keyTypePicker()->currentText().toStdString(), "Ed25519 (Modern, Recommended)");
    EXPECT_EQ(ssh.vaultKeysTitle().toStdString(), "Vault SSH Keys (0)");
    EXPECT_EQ(ssh.agentTitle().toStdString(), "Active ssh-agent Identities (0)");
    shotAt(view, "ssh-empty", 900, 760);

    ssh.titleField()->setText("Deploy");
    click(ssh.generateButton());
    ASSERT_TRUE(waitUntil([&] { return vm.items().sshKeyItems().size() == 1; }));
    VornQtTestSupport::settle();
    EXPECT_EQ(ssh.vaultKeysTitle().toStdString(), "Vault SSH Keys (1)");
    EXPECT_EQ(vm.items().sshKeyItems().front().title, "Deploy");
    EXPECT_EQ(vm.items().sshKeyItems().front().username, SSHStudioTabView::defaultKeyComment);
    EXPECT_EQ(ssh.titleField()->text().toStdString(), "Deploy");

    click(ssh.copyButtons().front());
    EXPECT_EQ(clipboard->text(), vm.items().sshKeyItems().front().ssh->publicKey);

    vm.context().setToastMessage(std::nullopt);
    click(ssh.loadButtons().front());
    ASSERT_TRUE(waitUntil([&] { return vm.tools().agentIdentities().size() == 1; }));
    VornQtTestSupport::settle();
    EXPECT_EQ(vm.context().toastMessage(), "Loaded 'Deploy' into ssh-agent (expires in 60m)");
    EXPECT_EQ(vm.tools().agentIdentities().front().fingerprint, vm.items().sshKeyItems().front().ssh->fingerprint);
    EXPECT_EQ(ssh.agentTitle().toStdString(), "Active ssh-agent Identities (1)");

    // A key pair of the SSH folder, listed after a refresh and imported into the vault.
    VornProcessRequest keygenRequest;
    keygenRequest.executable = "/usr/bin/ssh-keygen";
    keygenRequest.arguments = {"-q", "-t", "ed25519", "-N", "", "-C", "laptop", "-f", (sshFolder / "id_test").string()};
    const VornProcessResult keygen = VornProcessRunner::run(keygenRequest);
    ASSERT_EQ(keygen.exitCode, 0);
    click(ssh.refreshButton());
    ASSERT_TRUE(waitUntil([&] { return vm.tools().localSSHKeys().size() == 1; }));
    VornQtTestSupport::settle();
    ASSERT_EQ(ssh.importButtons().size(), 1U);
    click(ssh.importButtons().front());
    ASSERT_TRUE(waitUntil([&] { return vm.items().sshKeyItems().size() == 2; }));
    shotAt(view, "ssh-filled", 900, 900);

    vm.settingsAndLinks().setLanguage(VornLanguage::tr);
    VornQtTestSupport::settle();
    EXPECT_EQ(view.sshTab()->titleField()->text().toStdString(), "Deploy");
    shotAt(view, "ssh-filled-tr", 900, 900);
    shotAt(view, "ssh-narrow-tr", 560, 1000);
    vm.settingsAndLinks().setLanguage(VornLanguage::en);
}

TEST(EnvRunnerConsole, LongOutputKeepsTheStartLineAndTheNewestPart)
{
    EXPECT_EQ(EnvRunnerTabView::consoleText("short", 100), "short");
    std::string output = "$ env  [2 secrets injected]\n";
    output += std::string(500, 'a') + "ü" + std::string(100, 'z');
    const std::string shown = EnvRunnerTabView::consoleText(output, 200);
    EXPECT_TRUE(shown.starts_with("$ env  [2 secrets injected]\n[…]\n"));
    EXPECT_TRUE(shown.ends_with(std::string(100, 'z')));
    EXPECT_LE(shown.size(), 210U);
}

TEST_F(EnvRunnerAndSSHAgentViewTest, RunnerRunsEnvWithTheBundleRedactedAndRefusesASecondRun)
{
    KeloStudioViewModel& vm = openVault();
    vm.tools().setEnvRunnerItemID(std::nullopt);
    const VaultItem bundle = addBundle(vm, "SaaS API", {secretEntry("API_TOKEN", "tok_live_123456"),
                                                        secretEntry("DB_PASSWORD", "hunter2hunter2"),
                                                        EnvEntry{}});
    vm.tools().setEnvRunnerItemID(std::nullopt);
    EnvRunnerAndSSHAgentView view(vm.context(), vm.items(), vm.tools(), vm.settingsAndLinks());
    view.show();
    click(view.tabSwitch()->segment(1));
    EnvRunnerTabView& runner = *view.runnerTab();
    EXPECT_EQ(runner.bundlePicker()->currentText().toStdString(), "Select .env bundle…");
    EXPECT_EQ(runner.bundlePicker()->itemText(1).toStdString(), "SaaS API (3 keys)");
    EXPECT_FALSE(runner.runButton()->isEnabled());
    EXPECT_EQ(runner.commandField()->text().toStdString(), "env");
    EXPECT_EQ(runner.workingDirectoryField()->text().toStdString(), home().string());
    EXPECT_FALSE(runner.exitBadge()->isVisibleTo(&runner));
    shotAt(view, "runner-empty", 900, 640);

    emit runner.bundlePicker()->activated(1);
    EXPECT_EQ(vm.tools().envRunnerItemID(), bundle.id);
    EXPECT_TRUE(runner.runButton()->isEnabled());

    runner.commandField()->setText("/usr/bin/env");
    emit runner.commandField()->textEdited(runner.commandField()->text());
    click(runner.runButton());
    ASSERT_TRUE(waitUntil([&] { return vm.tools().envRunnerLastExitCode().has_value(); }));
    VornQtTestSupport::settle();
    const std::string console = runner.console()->toPlainText().toStdString();
    EXPECT_TRUE(console.starts_with("$ /usr/bin/env  [3 secrets injected · ")) << console;
    EXPECT_NE(console.find("API_TOKEN=[REDACTED:API_TOKEN]"), std::string::npos);
    EXPECT_EQ(console.find("tok_live_123456"), std::string::npos);
    EXPECT_EQ(runner.exitBadge()->text().toStdString(), "exit 0");
    EXPECT_TRUE(runner.exitBadge()->isVisibleTo(&runner));
    shotAt(view, "runner-done", 900, 640);

    // A long command: Return while it runs starts nothing, Stop brings Run back, the run ends cancelled.
    runner.commandField()->setText("/bin/sleep 30");
    emit runner.commandField()->textEdited(runner.commandField()->text());
    click(runner.runButton());
    EXPECT_TRUE(vm.tools().isRunningEnvCommand());
    EXPECT_TRUE(runner.stopButton()->isVisibleTo(&runner));
    vm.context().setToastMessage(std::nullopt);
    QTest::keyClick(runner.commandField(), Qt::Key_Return);
    EXPECT_FALSE(vm.context().toastMessage().has_value());
    click(runner.stopButton());
    EXPECT_FALSE(vm.tools().isRunningEnvCommand());
    EXPECT_TRUE(runner.runButton()->isVisibleTo(&runner));
    vm.tools().waitForEnvCommand();
    ASSERT_TRUE(waitUntil([&] { return runner.console()->toPlainText().contains("Error: "); }));
    EXPECT_FALSE(runner.exitBadge()->isVisibleTo(&runner));

    runner.commandField()->setText("/bin/sh -c 'exit 3'");
    emit runner.commandField()->textEdited(runner.commandField()->text());
    QTest::keyClick(runner.commandField(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return vm.tools().envRunnerLastExitCode() == 3; }));
    VornQtTestSupport::settle();
    EXPECT_EQ(runner.exitBadge()->text().toStdString(), "exit 3");

    click(runner.clearButton());
    EXPECT_TRUE(runner.console()->toPlainText().isEmpty());
    EXPECT_FALSE(runner.exitBadge()->isVisibleTo(&runner));

    // The folder button goes through the panels.
    dialogs->nextOpen = makeFolder("project");
    click(runner.folderButton());
    EXPECT_EQ(vm.tools().envRunnerWorkingDir(), (root() / "project").string());
    EXPECT_EQ(runner.workingDirectoryField()->text().toStdString(), (root() / "project").string());

    vm.settingsAndLinks().setLanguage(VornLanguage::tr);
    VornQtTestSupport::settle();
    EXPECT_EQ(view.tab(), EnvRunnerAndSSHAgentView::StudioTab::envRunner);
    shotAt(view, "runner-tr", 900, 640);
    shotAt(view, "runner-narrow-tr", 560, 700);
    vm.settingsAndLinks().setLanguage(VornLanguage::en);
}

} // namespace
