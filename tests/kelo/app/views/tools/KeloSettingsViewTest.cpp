#include "KeloToolsViewFixture.h"

#include <sys/stat.h>

#include <fstream>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "kelo/app/viewmodels/KeloStudioUnlockMethods.h"
#include "kelo/app/views/tools/KeloDeveloperCLICard.h"
#include "kelo/app/views/tools/KeloSettingsConfirmationSheet.h"
#include "kelo/app/views/tools/KeloSettingsView.h"
#include "kelo/app/views/tools/KeloToolsLookSegmented.h"
#include "vornkit/desktop/design/VornPrimaryButton.h"
#include "vornkit/desktop/version/VornVersionAndLogsView.h"
#include "vornkit/logging/VornLogRevealer.h"

namespace {

namespace fs = std::filesystem;

class RecordingRevealer final : public VornLogRevealer {
public:
    void revealFile(const fs::path& file) override
    {
        std::lock_guard lock(m_mutex);
        m_files.push_back(file);
    }
    void openFolder(const fs::path& folder) override { revealFile(folder); }
    std::vector<fs::path> files()
    {
        std::lock_guard lock(m_mutex);
        return m_files;
    }

private:
    std::mutex m_mutex;
    std::vector<fs::path> m_files;
};

class KeloSettingsViewTest : public KeloToolsViewTest {
protected:
    [[nodiscard]] KeloSettings storedSettings() const { return settingsStore->load(); }
};

TEST_F(KeloSettingsViewTest, EachSettingsChangeIsSavedToSettingsJson)
{
    KeloStudioViewModel& vm = openVault();
    std::vector<bool> dockCalls;
    vm.settingsAndLinks().setOnHideDockIconChanged([&](bool hidden) { dockCalls.push_back(hidden); });
    KeloSettingsView view(vm.context(), vm.session(), vm.vaultFiles(), vm.settingsAndLinks());
    view.show();
    VornQtTestSupport::settle();

    view.autoLockPicker()->setCurrentIndex(2);
    emit view.autoLockPicker()->activated(2);
    EXPECT_EQ(vm.settingsAndLinks().settings().autoLockMinutes, 15);
    ASSERT_TRUE(waitUntil([&] { return storedSettings().autoLockMinutes == 15; }));

    view.clipboardPicker()->setCurrentIndex(4);
    emit view.clipboardPicker()->activated(4);
    ASSERT_TRUE(waitUntil([&] { return storedSettings().clipboardClearSeconds == 120; }));

    click(view.lockOnSleepToggle());
    ASSERT_TRUE(waitUntil([&] { return !storedSettings().lockOnSleep; }));

    dockCalls.clear();
    click(view.hideDockIconToggle());
    click(view.hideDockIconToggle());
    EXPECT_EQ(dockCalls, (std::vector<bool>{true, false}));

    click(view.startInMenuBarToggle());
    ASSERT_TRUE(waitUntil([&] { return storedSettings().startInMenuBarOnly; }));

    // "Never" stops the idle check.
    EXPECT_TRUE(vm.session().hasAutoLockTimer());
    emit view.autoLockPicker()->activated(4);
    EXPECT_EQ(vm.settingsAndLinks().settings().autoLockMinutes, 0);
    EXPECT_FALSE(vm.session().hasAutoLockTimer());
    ASSERT_TRUE(waitUntil([&] { return storedSettings().autoLockMinutes == 0; }));
    shotAt(view, "settings-security", 760, 1250);
}

TEST_F(KeloSettingsViewTest, AStoredValueThePickerDoesNotOfferShowsNoEntryAndStays)
{
    KeloStudioViewModel& vm = openVault();
    KeloSettings odd = vm.settingsAndLinks().settings();
    odd.autoLockMinutes = 10;
    odd.clipboardClearSeconds = 45;
    vm.settingsAndLinks().setSettings(odd);
    KeloSettingsView view(vm.context(), vm.session(), vm.vaultFiles(), vm.settingsAndLinks());
    EXPECT_EQ(view.autoLockPicker()->currentIndex(), -1);
    EXPECT_EQ(view.clipboardPicker()->currentIndex(), -1);
    click(view.lockOnSleepToggle());
    EXPECT_EQ(vm.settingsAndLinks().settings().autoLockMinutes, 10);
    EXPECT_EQ(vm.settingsAndLinks().settings().clipboardClearSeconds, 45);
}

TEST_F(KeloSettingsViewTest, LanguageChangeRetranslatesThePageAndIsSaved)
{
    KeloStudioViewModel& vm = openVault();
    KeloSettingsView view(vm.context(), vm.session(), vm.vaultFiles(), vm.settingsAndLinks());
    view.show();
    VornQtTestSupport::settle();
    EXPECT_EQ(view.rotateButton()->accessibleName().toStdString(), "Rotate Master Password…");
    vm.settingsAndLinks().setLanguage(VornLanguage::tr);
    VornQtTestSupport::settle();
    EXPECT_EQ(view.rotateButton()->accessibleName().toStdString(), "Ana Parolayı Değiştir…");
    EXPECT_EQ(view.recoveryButton()->accessibleName().toStdString(), "Kurtarma Anahtarını Yenile…");
    vm.session().unlockMethods().setHasRecoveryKeyslot(false);
    EXPECT_EQ(view.recoveryButton()->accessibleName().toStdString(), "Kurtarma Anahtarı Oluştur…");
    ASSERT_TRUE(waitUntil([&] { return storedSettings().language == VornLanguage::tr; }));
    shotAt(view, "settings-security-tr", 760, 1250);
    click(view.recoveryButton());
    ASSERT_NE(view.openSheet(), nullptr);
    shot(*view.openSheet(), "settings-sheet-recovery-tr", KeloSettingsConfirmationSheet::recoveryWidth);
    click(view.openSheet()->cancelButton());
    shotAt(view, "settings-security-narrow-tr", 520, 1450);
    vm.settingsAndLinks().setLanguage(VornLanguage::en);
}

TEST_F(KeloSettingsViewTest, RevealShowsTheVaultFileAndTheSecondTabHostsTheLog)
{
    KeloStudioViewModel& vm = openVault();
    KeloSettingsView view(vm.context(), vm.session(), vm.vaultFiles(), vm.settingsAndLinks());
    auto revealer = std::make_shared<RecordingRevealer>();
    view.setFileRevealer(revealer);
    view.show();
    click(view.revealButton());
    ASSERT_TRUE(waitUntil([&] { return !revealer->files().empty(); }));
    EXPECT_EQ(revealer->files().front(), vm.vaultFiles().activeVaultURL());

    click(view.tabPicker()->segment(1));
    EXPECT_EQ(view.uiState().tab, KeloSettingsUIState::Tab::versionAndLogs);
    ASSERT_NE(view.versionView(), nullptr);
    EXPECT_TRUE(view.versionView()->isVisible());
    EXPECT_FALSE(view.versionView()->isSheet());
    shotAt(view, "settings-version", 760, 900);

    click(view.tabPicker()->segment(0));
    click(view.rotateButton());
    EXPECT_TRUE(vm.session().showRotatePasswordSheet());
}

TEST_F(KeloSettingsViewTest, FingerprintEnrolmentAsksForThePasswordAndReportsInTheSheet)
{
    KeloStudioViewModel& vm = openVault();
    vm.session().unlockMethods().setTouchIDAvailable(true);
    KeloSettingsView view(vm.context(), vm.session(), vm.vaultFiles(), vm.settingsAndLinks());
    view.show();
    EXPECT_EQ(view.touchIDStatusLine()->text().toStdString(), "Disabled by default — enroll explicitly with your master password");

    click(view.touchIDButton());
    ASSERT_NE(view.openSheet(), nullptr);
    KeloSettingsConfirmationSheet& sheet = *view.openSheet();
    EXPECT_EQ(sheet.kind(), KeloSettingsConfirmationSheet::Kind::touchIDEnroll);
    EXPECT_FALSE(sheet.confirmButton()->isEnabled());
    shot(sheet, "settings-sheet-touchid", KeloSettingsConfirmationSheet::touchIDWidth);

    // Return in the field submits nothing.
    sheet.passwordField()->setText("wrong password");
    QTest::keyClick(sheet.passwordField(), Qt::Key_Return);
    EXPECT_FALSE(view.uiState().isEnrolling);

    sheet.confirm();
    EXPECT_TRUE(sheet.passwordField()->text().isEmpty());
    EXPECT_TRUE(view.uiState().isEnrolling);
    EXPECT_FALSE(sheet.confirmButton()->isEnabled());
    ASSERT_TRUE(waitUntil([&] { return !view.uiState().isEnrolling; }));
    ASSERT_TRUE(view.uiState().enrollError);
    EXPECT_EQ(*view.uiState().enrollError, "Incorrect master password or vault integrity check failed.");
    EXPECT_TRUE(sheet.errorLine()->isVisible());
    EXPECT_EQ(view.openSheet(), &sheet);
    shot(sheet, "settings-sheet-touchid-error", KeloSettingsConfirmationSheet::touchIDWidth);

    sheet.passwordField()->setText("correct horse");
    click(sheet.confirmButton());
    ASSERT_TRUE(waitUntil([&] { return !view.uiState().isEnrolling; }));
    VornQtTestSupport::settle();
    EXPECT_FALSE(view.uiState().showTouchIDEnrollSheet);
    EXPECT_EQ(view.openSheet(), nullptr);
    EXPECT_EQ(view.touchIDStatusLine()->text().toStdString(), "Enrolled in the system keyring for this vault");
    EXPECT_EQ(view.touchIDButton()->accessibleName().toStdString(), "Disable Fingerprint Unlock");
    ASSERT_TRUE(waitUntil([&] { return storedSettings().enableTouchID; }));

    click(view.touchIDButton());
    EXPECT_FALSE(vm.settingsAndLinks().settings().enableTouchID);
    EXPECT_EQ(view.touchIDButton()->accessibleName().toStdString(), "Enable Fingerprint Unlock…");
    vm.session().unlockMethods().setTouchIDAvailable(false);
    EXPECT_FALSE(view.touchIDButton()->isEnabled());
}

TEST_F(KeloSettingsViewTest, ACancelledRecoverySheetStillLearnsItsAnswerAndThePageSurvivesALateOne)
{
    KeloStudioViewModel& vm = openVault();
    {
        KeloSettingsView view(vm.context(), vm.session(), vm.vaultFiles(), vm.settingsAndLinks());
        view.show();
        vm.session().unlockMethods().setHasRecoveryKeyslot(false);
        EXPECT_EQ(view.recoveryButton()->accessibleName().toStdString(), "Create Recovery Key…");
        click(view.recoveryButton());
        ASSERT_NE(view.openSheet(), nullptr);
        EXPECT_EQ(view.openSheet()->kind(), KeloSettingsConfirmationSheet::Kind::regenerateRecoveryKey);
        shot(*view.openSheet(), "settings-sheet-recovery", KeloSettingsConfirmationSheet::recoveryWidth);
        view.openSheet()->passwordField()->setText("correct horse");
        // No events between the steps: the answer cannot have come yet.
        view.openSheet()->confirm();
        view.openSheet()->cancelButton()->click();
        EXPECT_EQ(view.openSheet(), nullptr);
        EXPECT_TRUE(view.uiState().isRegeneratingRecovery);

        // Opened again while the first attempt runs: busy, and closed by that attempt's success.
        view.recoveryButton()->click();
        ASSERT_NE(view.openSheet(), nullptr);
        EXPECT_FALSE(view.openSheet()->confirmButton()->isEnabled());
        ASSERT_TRUE(waitUntil([&] { return !view.uiState().isRegeneratingRecovery; }));
        VornQtTestSupport::settle();
        EXPECT_EQ(view.openSheet(), nullptr);
        EXPECT_TRUE(vm.session().unlockMethods().hasRecoveryKeyslot());
        EXPECT_TRUE(vm.session().generatedRecoveryKey().has_value());
        EXPECT_EQ(view.recoveryButton()->accessibleName().toStdString(), "Regenerate Recovery Key…");

        // A second attempt whose page is gone before the answer comes.
        click(view.recoveryButton());
        view.openSheet()->passwordField()->setText("wrong");
        click(view.openSheet()->confirmButton());
    }
    vm.session().setGeneratedRecoveryKey(std::nullopt);
    // The wrong password's answer arrives with no page to tell: nothing changes.
    (void)waitUntil([] { return false; }, std::chrono::milliseconds(1500));
    EXPECT_FALSE(vm.session().generatedRecoveryKey().has_value());
    EXPECT_TRUE(vm.session().unlockMethods().hasRecoveryKeyslot());
}

TEST_F(KeloSettingsViewTest, CommandLineCardLinksTheToolAndCopiesExactTexts)
{
    KeloStudioViewModel& vm = openVault();
    const fs::path tool = makeFolder("bundle") / "vornkelo-cli";
    {
        std::ofstream(tool) << "#!/bin/sh\n";
    }
    ::chmod(tool.c_str(), 0755);
    KeloStudioToolPorts ports;
    ports.cliLinkPath = home() / ".local" / "bin" / "vornkelo";
    ports.cliToolCandidates = {tool};
    vm.setToolPorts(ports);

    KeloSettingsView view(vm.context(), vm.session(), vm.vaultFiles(), vm.settingsAndLinks());
    view.show();
    KeloDeveloperCLICard& card = *view.cliCard();
    EXPECT_FALSE(card.showsLinked());
    EXPECT_EQ(card.statusBadge()->text().toStdString(), "Not Linked");
    EXPECT_EQ(card.installButton()->accessibleName().toStdString(), "Install ~/.local/bin/vornkelo");

    click(card.installButton());
    EXPECT_TRUE(fs::is_symlink(ports.cliLinkPath));
    EXPECT_EQ(fs::read_symlink(ports.cliLinkPath), tool);
    EXPECT_TRUE(card.showsLinked());
    EXPECT_EQ(card.statusBadge()->text().toStdString(), "Installed · ~/.local/bin/vornkelo");
    EXPECT_EQ(card.installButton()->accessibleName().toStdString(), "Repair CLI Symlink");

    click(card.copyButton(0));
    EXPECT_EQ(clipboard->text(), R"(vornkelo run --bundle "SaaS API" -- npm run dev)");
    EXPECT_EQ(vm.context().toastMessage(), "Copied CLI Command");
    click(card.pathButton());
    EXPECT_EQ(clipboard->text(), R"(export PATH="$HOME/.local/bin:$PATH")");

    // A dead link reads as not linked.
    fs::remove(tool);
    view.uiState().announce();
    EXPECT_EQ(card.statusBadge()->text().toStdString(), "Not Linked");
}

} // namespace
