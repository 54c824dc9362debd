#pragma once

#include <functional>

#include <QtWidgets/QWidget>

class IsolatedPasswordStrengthPreview;
class KeloStudioContext;
class KeloStudioSettingsAndLinks;
class QLabel;
class QLineEdit;
class QPushButton;
class VaultItemEditorUIState;

// The editor's row for an item's main secret: a clear-text field bound to the draft's password, a one-click
// 22-character generator, and a strength bar that follows every keystroke (hidden while the field is empty).
class VaultItemEditorPasswordRow final : public QWidget {
public:
    static constexpr std::int64_t generatedLength = 22;
    // The caption, resolved by the calling section in the current language.
    using LabelText = std::function<QString()>;

    VaultItemEditorPasswordRow(VaultItemEditorUIState& state, KeloStudioContext& context,
                               KeloStudioSettingsAndLinks& settingsAndLinks, LabelText label,
                               QWidget* parent = nullptr);

    void refresh();
    // Replaces the password with a fresh one: 22 characters from every set, ambiguous ones left out.
    void generate();

    [[nodiscard]] QLineEdit* field() const noexcept { return m_field; }
    [[nodiscard]] IsolatedPasswordStrengthPreview* strength() const noexcept { return m_strength; }

private:
    VaultItemEditorUIState& m_state;
    KeloStudioContext& m_context;
    KeloStudioSettingsAndLinks& m_settingsAndLinks;
    LabelText m_labelText;
    QLabel* m_label;
    QPushButton* m_generateButton;
    QLineEdit* m_field;
    IsolatedPasswordStrengthPreview* m_strength;
};
