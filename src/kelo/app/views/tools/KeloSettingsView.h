#pragma once

#include <array>
#include <memory>

#include <QPointer>
#include <QWidget>

#include "kelo/app/views/kit/KeloStudioURLOpener.h"
#include "kelo/app/views/tools/KeloSettingsUIState.h"

class KeloDeveloperCLICard;
class KeloSettingsConfirmationSheet;
class KeloStudioContext;
class KeloStudioSession;
class KeloStudioVaultFiles;
class KeloStudioSettingsAndLinks;
class QCheckBox;
class QComboBox;
class QLabel;
class QStackedWidget;
class QVBoxLayout;
class VornGlassButton;
class VornLanguagePicker;
class VornLogRevealer;
class VornPrimaryButton;
class VornVersionAndLogsView;
namespace KeloToolsLook {
class Segmented;
}

// The settings page: a security tab that edits the persisted settings (each change saved at once through the
// view model) and starts the security actions, and a tab with the version, release history and runtime log.
// It presents its two confirmation sheets itself while their flags are set.
class KeloSettingsView : public QWidget {
public:
    static constexpr std::array<int, 5> autoLockChoices{1, 5, 15, 30, 0};
    static constexpr std::array<int, 5> clipboardChoices{10, 20, 30, 60, 120};

    KeloSettingsView(KeloStudioContext& context, KeloStudioSession& session, KeloStudioVaultFiles& vaultFiles,
                     KeloStudioSettingsAndLinks& settingsAndLinks, QWidget* parent = nullptr);
    ~KeloSettingsView() override;

    // Shows the vault file in the file manager; the desktop's by default (tests give a recording one).
    void setFileRevealer(std::shared_ptr<VornLogRevealer> revealer);

    [[nodiscard]] KeloSettingsUIState& uiState() noexcept { return *m_state; }
    [[nodiscard]] KeloToolsLook::Segmented* tabPicker() const noexcept { return m_tabs; }
    [[nodiscard]] QComboBox* autoLockPicker() const noexcept { return m_autoLock; }
    [[nodiscard]] QComboBox* clipboardPicker() const noexcept { return m_clipboard; }
    [[nodiscard]] QCheckBox* lockOnSleepToggle() const noexcept { return m_lockOnSleep; }
    [[nodiscard]] QCheckBox* hideDockIconToggle() const noexcept { return m_hideDock; }
    [[nodiscard]] QCheckBox* startInMenuBarToggle() const noexcept { return m_menuBarOnly; }
    [[nodiscard]] VornLanguagePicker* languagePicker() const noexcept { return m_languagePicker; }
    [[nodiscard]] QLabel* touchIDStatusLine() const noexcept { return m_touchIDStatus; }
    [[nodiscard]] VornGlassButton* touchIDButton() const noexcept { return m_touchIDButton; }
    [[nodiscard]] VornPrimaryButton* rotateButton() const noexcept { return m_rotate; }
    [[nodiscard]] VornGlassButton* recoveryButton() const noexcept { return m_recovery; }
    [[nodiscard]] VornGlassButton* backupButton() const noexcept { return m_backup; }
    [[nodiscard]] VornGlassButton* revealButton() const noexcept { return m_reveal; }
    [[nodiscard]] KeloDeveloperCLICard* cliCard() const noexcept { return m_cliCard; }
    [[nodiscard]] VornVersionAndLogsView* versionView() const noexcept { return m_versionView; }
    // Out of line: the sheet's type is complete only there.
    [[nodiscard]] KeloSettingsConfirmationSheet* openSheet() const noexcept;

private:
    void build();
    [[nodiscard]] QWidget* securityTab(QWidget* parent);
    [[nodiscard]] QWidget* encryptionCard(QWidget* parent);
    [[nodiscard]] QWidget* clipboardCard(QWidget* parent);
    [[nodiscard]] QWidget* interfaceCard(QWidget* parent);
    [[nodiscard]] QCheckBox* toggleRow(QVBoxLayout* column, const QString& text, QWidget* parent);
    void showTab();
    // Takes the view model's and the state's values into the controls.
    void refresh();
    void presentSheets();
    void revealVault();
    KeloStudioContext& m_context;
    KeloStudioSession& m_session;
    KeloStudioVaultFiles& m_vaultFiles;
    KeloStudioSettingsAndLinks& m_settingsAndLinks;
    // Owned by the page; a QObject so a sheet's late answer can tell whether the page is still there.
    KeloSettingsUIState* m_state;
    std::shared_ptr<VornLogRevealer> m_revealer;
    // The feedback page of Version & Logs opens through the studio, which reports a failure.
    KeloStudioURLOpener m_urlOpener{m_settingsAndLinks};

    KeloToolsLook::Segmented* m_tabs = nullptr;
    QWidget* m_content = nullptr;
    QStackedWidget* m_stack = nullptr;
    VornVersionAndLogsView* m_versionView = nullptr;
    QComboBox* m_autoLock = nullptr;
    QComboBox* m_clipboard = nullptr;
    QCheckBox* m_lockOnSleep = nullptr;
    QCheckBox* m_hideDock = nullptr;
    QCheckBox* m_menuBarOnly = nullptr;
    VornLanguagePicker* m_languagePicker = nullptr;
    QLabel* m_touchIDStatus = nullptr;
    VornGlassButton* m_touchIDButton = nullptr;
    VornPrimaryButton* m_rotate = nullptr;
    VornGlassButton* m_recovery = nullptr;
    VornGlassButton* m_backup = nullptr;
    VornGlassButton* m_reveal = nullptr;
    KeloDeveloperCLICard* m_cliCard = nullptr;
    QPointer<KeloSettingsConfirmationSheet> m_sheet;
};
