#pragma once

#include <functional>
#include <string>

#include <QWidget>

#include "vornkit/language/VornLanguage.h"

class IsolatedPasswordStrengthPreview;
class QPushButton;
class QVBoxLayout;
class KeloStudioContext;
class KeloStudioSettingsAndLinks;
class VaultItemDetailUIState;

namespace VaultBrowseLook {
class WrappedText;
}

// A caption over one value, optionally hidden behind a fixed mask, with a copy button (only for a value that is
// not empty) whose action the card chooses: plain or concealed copy is the card's decision, not the row's.
class VaultFieldRow : public QWidget {
public:
    VaultFieldRow(const std::string& label, const std::string& value, bool concealed, VornLanguage language,
                  std::function<void()> onCopy, QWidget* parent = nullptr);

    [[nodiscard]] QString shownValue() const;
    // Null when the value is empty.
    [[nodiscard]] QPushButton* copyButton() const noexcept { return m_copy; }

private:
    VaultBrowseLook::WrappedText* m_value = nullptr;
    QPushButton* m_copy = nullptr;
};

// An item's main secret (a password or token), masked until the pane's shared reveal flag is set, with the
// reveal toggle, a concealed copy through the view model and the secret's strength bar below.
class VaultSecretPasswordBlock : public QWidget {
public:
    VaultSecretPasswordBlock(const std::string& label, const std::string& secret, const std::string& copyLabel,
                             KeloStudioContext& context, KeloStudioSettingsAndLinks& settingsAndLinks,
                             VaultItemDetailUIState& uiState, QWidget* parent = nullptr);

    [[nodiscard]] QString shownSecret() const;
    [[nodiscard]] QPushButton* revealButton() const noexcept { return m_reveal; }
    [[nodiscard]] QPushButton* copyButton() const noexcept { return m_copy; }

    // Shows and copies another secret in the same widgets, with its own strength; the reveal state and the copy's
    // label stay.
    void setSecret(const std::string& secret);

    // The object name of the block in a kind's card, where a new version's password is set in place.
    static constexpr const char* objectNameInCard = "detail-password";

private:
    // Everything but the shown line: the buttons, the copy and the strength.
    void takeSecret(const std::string& secret);

    KeloStudioContext& m_context;
    KeloStudioSettingsAndLinks& m_settingsAndLinks;
    VaultItemDetailUIState& m_uiState;
    std::string m_copyLabel;
    QVBoxLayout* m_block = nullptr;
    VaultBrowseLook::WrappedText* m_line = nullptr;
    QPushButton* m_reveal = nullptr;
    QPushButton* m_copy = nullptr;
    QMetaObject::Connection m_copied;
    IsolatedPasswordStrengthPreview* m_strength = nullptr;
};
