#pragma once

#include <optional>

#include <QDialog>
#include <QString>

class IsolatedPasswordStrengthPreview;
class KeloStudioSession;
class KeloStudioVaultFiles;
class KeloStudioSettingsAndLinks;
class KeloSymbolPrimaryButton;
class QLabel;
class QLineEdit;
class QPushButton;

// The sheet that resets a forgotten master password with the printed recovery key: the key (its checksum
// checked while typed), a new master password twice, and the view model's recovery. Closes itself on success;
// shows the reported message on failure with the fields kept. A vault without a recovery keyslot gets a notice
// instead of the form. While a recovery runs the submit button is disabled; Return starts nothing.
class RecoveryKeyUnlockSheet : public QDialog {
public:
    static constexpr int sheetWidth = 490;

    RecoveryKeyUnlockSheet(KeloStudioSession& session, KeloStudioVaultFiles& vaultFiles,
                           KeloStudioSettingsAndLinks& settingsAndLinks, QWidget* parent = nullptr);

    [[nodiscard]] bool keyIsValid() const;
    [[nodiscard]] bool passwordsMatch() const;
    [[nodiscard]] bool canSubmit() const;
    [[nodiscard]] bool isRecovering() const noexcept { return m_recovering; }
    [[nodiscard]] const std::optional<QString>& errorMessage() const noexcept { return m_errorMessage; }

    // Null when the vault has no keyslot (the form is not built).
    [[nodiscard]] QLineEdit* recoveryKeyField() const noexcept { return m_key; }
    [[nodiscard]] QLineEdit* newPasswordField() const noexcept { return m_new; }
    [[nodiscard]] QLineEdit* confirmPasswordField() const noexcept { return m_confirm; }
    [[nodiscard]] QLabel* keyStatusLabel() const noexcept { return m_keyStatus; }
    [[nodiscard]] KeloSymbolPrimaryButton* submitButton() const noexcept { return m_submit; }
    [[nodiscard]] QPushButton* cancelButton() const noexcept { return m_cancel; }
    [[nodiscard]] QLabel* missingKeyslotNotice() const noexcept { return m_missing; }
    [[nodiscard]] QLabel* errorLabel() const noexcept { return m_error; }

private:
    void submit();
    void refresh();
    KeloStudioSession& m_session;
    KeloStudioSettingsAndLinks& m_settingsAndLinks;
    QLineEdit* m_key = nullptr;
    QLineEdit* m_new = nullptr;
    QLineEdit* m_confirm = nullptr;
    QLabel* m_keyStatus = nullptr;
    QLabel* m_missing = nullptr;
    QLabel* m_error = nullptr;
    IsolatedPasswordStrengthPreview* m_preview = nullptr;
    QPushButton* m_cancel = nullptr;
    KeloSymbolPrimaryButton* m_submit = nullptr;
    std::optional<QString> m_errorMessage;
    bool m_recovering = false;
};
