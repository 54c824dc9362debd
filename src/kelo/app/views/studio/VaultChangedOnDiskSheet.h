#pragma once

#include <QDialog>

class KeloStudioSession;
class KeloStudioSettingsAndLinks;
class QLabel;
class QPushButton;

// Asks what to do with a change the vault file refused because another program changed the file since it was
// opened: reload the file (and apply the change again) or keep this version as a separate copy beside it. When the
// file's password was changed elsewhere no copy is offered: the reload locks, and the user unlocks with the
// current password. Closing the sheet keeps the change in memory; the next save asks again.
class VaultChangedOnDiskSheet : public QDialog {
public:
    // Wide enough for the three choices side by side in the longest language.
    static constexpr int sheetWidth = 640;

    VaultChangedOnDiskSheet(KeloStudioSession& session, KeloStudioSettingsAndLinks& settingsAndLinks,
                            QWidget* parent = nullptr);

    [[nodiscard]] QLabel* messageLabel() const noexcept { return m_message; }
    [[nodiscard]] QPushButton* reloadButton() const noexcept { return m_reload; }
    // None when the file's password was changed elsewhere.
    [[nodiscard]] QPushButton* keepCopyButton() const noexcept { return m_keepCopy; }
    [[nodiscard]] QPushButton* laterButton() const noexcept { return m_later; }

private:
    KeloStudioSession& m_session;
    QLabel* m_message = nullptr;
    QPushButton* m_reload = nullptr;
    QPushButton* m_keepCopy = nullptr;
    QPushButton* m_later = nullptr;
};
