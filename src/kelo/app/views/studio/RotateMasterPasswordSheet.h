#pragma once

#include <QDialog>

class IsolatedPasswordStrengthPreview;
class KeloStudioContext;
class KeloStudioSession;
class KeloStudioSettingsAndLinks;
class QLineEdit;
class QPushButton;

// The sheet that changes an open vault's master password: the current password, the new one with its live
// strength, and its confirmation. The work is the view model's; it closes the sheet when the rotation
// succeeds and reports a failure as an error toast, leaving the fields as typed. While a rotation runs the
// submit button is disabled, so one press starts one rotation.
class RotateMasterPasswordSheet : public QDialog {
public:
    static constexpr int sheetWidth = 440;

    RotateMasterPasswordSheet(KeloStudioContext& context, KeloStudioSession& session,
                              KeloStudioSettingsAndLinks& settingsAndLinks, QWidget* parent = nullptr);

    [[nodiscard]] bool canSubmit() const;
    [[nodiscard]] bool isRotating() const;
    [[nodiscard]] QLineEdit* currentPasswordField() const noexcept { return m_current; }
    [[nodiscard]] QLineEdit* newPasswordField() const noexcept { return m_new; }
    [[nodiscard]] QLineEdit* confirmPasswordField() const noexcept { return m_confirm; }
    [[nodiscard]] QPushButton* submitButton() const noexcept { return m_submit; }
    [[nodiscard]] QPushButton* cancelButton() const noexcept { return m_cancel; }
    [[nodiscard]] IsolatedPasswordStrengthPreview* strengthPreview() const noexcept { return m_preview; }

private:
    void submit();
    void refresh();
    KeloStudioContext& m_context;
    KeloStudioSession& m_session;
    QLineEdit* m_current;
    QLineEdit* m_new;
    QLineEdit* m_confirm;
    IsolatedPasswordStrengthPreview* m_preview;
    QPushButton* m_cancel;
    QPushButton* m_submit;
};
