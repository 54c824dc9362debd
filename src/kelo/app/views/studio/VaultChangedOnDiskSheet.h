#pragma once

#include <QDialog>

class KeloStudioContext;
class KeloStudioSession;
class KeloStudioSettingsAndLinks;
class QLabel;
class QLineEdit;
class QPushButton;
class VaultCurrentPasswordField;

// Asks what to do with a change the vault file refused because another program changed the file since it was
// opened: merge it into the file as it is now (an item both sides changed is kept twice), or keep this version as
// a separate copy beside it. When the file's password was changed elsewhere, the current password is typed here:
// the file is opened with it and the change merged into it; nothing is written under the old one. Closing the
// sheet ("Decide Later") keeps the change in memory, and the window says it is not on disk. A password the file
// does not open with is said here, and the sheet stays for another; it goes once the change is merged.
class VaultChangedOnDiskSheet : public QDialog {
public:
    // Wide enough for the three choices side by side in the longest language.
    static constexpr int sheetWidth = 640;

    VaultChangedOnDiskSheet(KeloStudioContext& context, KeloStudioSession& session,
                            KeloStudioSettingsAndLinks& settingsAndLinks, QWidget* parent = nullptr);

    [[nodiscard]] QLabel* messageLabel() const noexcept { return m_message; }
    // Merges the change into the file as it is now (with the password typed, when the file needs another).
    [[nodiscard]] QPushButton* mergeButton() const noexcept { return m_merge; }
    // None when the file's password was changed elsewhere.
    [[nodiscard]] QPushButton* keepCopyButton() const noexcept { return m_keepCopy; }
    [[nodiscard]] QPushButton* laterButton() const noexcept { return m_later; }
    // Present only when the file's password was changed elsewhere.
    [[nodiscard]] QLineEdit* passwordField() const noexcept;
    // What went wrong with the last password given; hidden while there is nothing to say.
    [[nodiscard]] QLabel* errorLabel() const noexcept;

private:
    KeloStudioSession& m_session;
    QLabel* m_message = nullptr;
    // Present only when the file's password was changed elsewhere.
    VaultCurrentPasswordField* m_currentPassword = nullptr;
    QPushButton* m_merge = nullptr;
    QPushButton* m_keepCopy = nullptr;
    QPushButton* m_later = nullptr;
};
