#pragma once

#include <QDialog>

class KeloStudioContext;
class KeloStudioSession;
class KeloStudioSettingsAndLinks;
class QLabel;
class QLineEdit;
class QPushButton;
class VaultCurrentPasswordField;

// Asks, before a lock or quit the user asked for, about a change the session holds that no write can take: the
// vault file's master password was changed elsewhere. The user gives the file's current password (the change is
// merged into the file under it, then the vault locks; nothing is written under the old one), discards the change
// knowingly and locks, or stays (Cancel, Esc, closing the sheet): the vault stays open and the change held.
class VaultLockQuestionSheet : public QDialog {
public:
    static constexpr int sheetWidth = 560;

    VaultLockQuestionSheet(KeloStudioContext& context, KeloStudioSession& session,
                           KeloStudioSettingsAndLinks& settingsAndLinks, QWidget* parent = nullptr);

    [[nodiscard]] QLabel* messageLabel() const noexcept { return m_message; }
    [[nodiscard]] QLabel* explanationLabel() const noexcept { return m_explanation; }
    [[nodiscard]] QLineEdit* passwordField() const noexcept;
    [[nodiscard]] QPushButton* mergeButton() const noexcept { return m_merge; }
    [[nodiscard]] QPushButton* discardButton() const noexcept { return m_discard; }
    [[nodiscard]] QPushButton* cancelButton() const noexcept { return m_cancel; }
    // What went wrong with the last password given; hidden while there is nothing to say.
    [[nodiscard]] QLabel* errorLabel() const noexcept;

private:
    void applyWords(KeloStudioSettingsAndLinks& settingsAndLinks);

    KeloStudioSession& m_session;
    QLabel* m_message = nullptr;
    QLabel* m_explanation = nullptr;
    VaultCurrentPasswordField* m_currentPassword = nullptr;
    QPushButton* m_merge = nullptr;
    QPushButton* m_discard = nullptr;
    QPushButton* m_cancel = nullptr;
};
