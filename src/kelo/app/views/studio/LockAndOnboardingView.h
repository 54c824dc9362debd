#pragma once

#include <functional>
#include <vector>

#include <QPointer>
#include <QString>
#include <QWidget>

#include "kelo/app/views/studio/RecoveryKeyUnlockSheet.h"

class IsolatedPasswordStrengthPreview;
class KeloElidedLabel;
class KeloGlassFieldRow;
class KeloStudioSession;
class KeloStudioVaultFiles;
class KeloStudioSettingsAndLinks;
class KeloSymbolGlassButton;
class KeloSymbolPrimaryButton;
class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QToolButton;
class VornLanguageMenuButton;

// The studio window's content while no vault is open: a top bar (brand, version, language, vault switcher), a
// centre card that unlocks the active vault file or, when there is none, creates it, the last failure the view
// model reported, and a footer. Holds only form state, made fresh with the screen: the master password (one
// value shared by both forms), its confirmation, the new vault's name, plain-text display and demo seeding.
// Every submit is refused while the view model is busy unlocking or creating, Return included.
class LockAndOnboardingView : public QWidget {
public:
    static constexpr int cardMaximumWidth = 510;
    static constexpr const char* defaultVaultName = "Personal & Dev Vault";

    LockAndOnboardingView(KeloStudioSession& session, KeloStudioVaultFiles& vaultFiles,
                          KeloStudioSettingsAndLinks& settingsAndLinks, QWidget* parent = nullptr);
    ~LockAndOnboardingView() override;

    // Actions of the forms (the buttons and Return call these).
    void submitUnlock();
    void submitCreate(bool demo);
    void suggestPassphrase();
    void createInstantDemoVault();
    void openRecoverySheet();
    void setRevealPassword(bool reveal);

    [[nodiscard]] bool revealPassword() const noexcept { return m_revealPassword; }
    // The create form's rule: a non-empty password equal to its confirmation.
    [[nodiscard]] bool passwordsMatch() const;
    [[nodiscard]] bool showsUnlockForm() const;
    [[nodiscard]] QString cardTitle() const;

    [[nodiscard]] QLineEdit* unlockPasswordField() const;
    [[nodiscard]] KeloSymbolPrimaryButton* unlockButton() const noexcept { return m_unlockButton; }
    [[nodiscard]] KeloSymbolGlassButton* fingerprintButton() const noexcept { return m_fingerprintButton; }
    [[nodiscard]] QPushButton* recoveryLink() const noexcept { return m_recoveryLink; }
    [[nodiscard]] QLineEdit* vaultNameField() const;
    [[nodiscard]] QLineEdit* createPasswordField() const;
    [[nodiscard]] QLineEdit* confirmPasswordField() const;
    [[nodiscard]] KeloGlassFieldRow* confirmFieldRow() const noexcept { return m_confirmRow; }
    [[nodiscard]] QCheckBox* demoToggle() const noexcept { return m_demoToggle; }
    [[nodiscard]] KeloSymbolPrimaryButton* createButton() const noexcept { return m_createButton; }
    [[nodiscard]] KeloSymbolGlassButton* instantDemoButton() const noexcept { return m_instantDemoButton; }
    [[nodiscard]] QWidget* errorRow() const noexcept { return m_errorRow; }
    [[nodiscard]] QLabel* folderWaitLabel() const noexcept { return m_folderWaitLabel; }
    [[nodiscard]] QLabel* errorLabel() const noexcept { return m_errorLabel; }
    [[nodiscard]] QToolButton* vaultSwitcher() const noexcept { return m_vaultSwitcher; }
    [[nodiscard]] QMenu* vaultMenu() const noexcept { return m_vaultMenu; }
    // Fills the vault menu from the view model (done each time it opens).
    void refreshVaultMenu();
    [[nodiscard]] RecoveryKeyUnlockSheet* recoverySheet() const noexcept { return m_recoverySheet; }
    [[nodiscard]] QPushButton* suggestLink() const noexcept { return m_suggestLink; }
    // The field typing goes to: the master password when unlocking, the vault's name when creating one.
    void focusFirstField();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void orderSetupTabs();
    QWidget* buildTopBar();
    QWidget* buildCard();
    QWidget* buildUnlockFields();
    QWidget* buildSetupFields();
    QWidget* buildFooter();
    // Sets a text now and again whenever the language changes.
    void translated(std::function<void(const QString&)> apply, const char* en, const char* tr);
    void retranslate();
    void refresh();
    void chooseLanguage(VornLanguage language);
    KeloStudioSession& m_session;
    KeloStudioVaultFiles& m_vaultFiles;
    KeloStudioSettingsAndLinks& m_settingsAndLinks;
    std::vector<std::function<void()>> m_translations;
    bool m_revealPassword = false;

    VornLanguageMenuButton* m_languageButton = nullptr;
    QToolButton* m_vaultSwitcher = nullptr;
    QMenu* m_vaultMenu = nullptr;
    QLabel* m_cardTitle = nullptr;
    KeloElidedLabel* m_cardFileName = nullptr;
    QWidget* m_unlockForm = nullptr;
    QWidget* m_setupForm = nullptr;
    QWidget* m_errorRow = nullptr;
    QLabel* m_errorLabel = nullptr;
    QLabel* m_folderWaitLabel = nullptr;

    KeloGlassFieldRow* m_unlockRow = nullptr;
    KeloSymbolPrimaryButton* m_unlockButton = nullptr;
    KeloSymbolGlassButton* m_fingerprintButton = nullptr;
    QPushButton* m_recoveryLink = nullptr;

    KeloGlassFieldRow* m_nameRow = nullptr;
    KeloGlassFieldRow* m_passwordRow = nullptr;
    KeloGlassFieldRow* m_confirmRow = nullptr;
    IsolatedPasswordStrengthPreview* m_preview = nullptr;
    // The "Offline" badge under the setup form, retold on a change of language.
    QPointer<QWidget> m_offlineBadge;
    QPushButton* m_suggestLink = nullptr;
    QCheckBox* m_demoToggle = nullptr;
    KeloSymbolPrimaryButton* m_createButton = nullptr;
    KeloSymbolGlassButton* m_instantDemoButton = nullptr;

    QPointer<RecoveryKeyUnlockSheet> m_recoverySheet;
};
