#pragma once

#include "kelo/app/views/editor/VaultItemEditorSection.h"

class QComboBox;
class QLabel;
class QLineEdit;

// The editor's first card: kind, environment, title and tags of the draft. Choosing a kind changes only the
// kind; the fields the other kinds show stay in the draft.
class VaultItemEditorCommonSection final : public VaultItemEditorSection {
public:
    static constexpr int pickerWidth = 190;

    VaultItemEditorCommonSection(VaultItemEditorUIState& state, KeloStudioSettingsAndLinks& settingsAndLinks,
                                 QWidget* parent = nullptr);

    void refresh();
    [[nodiscard]] QLineEdit* titleField() const noexcept { return m_titleField; }

private:
    QLabel* m_kindLabel;
    QComboBox* m_kindPicker;
    QLabel* m_environmentLabel;
    QComboBox* m_environmentPicker;
    QLabel* m_titleLabel;
    QLineEdit* m_titleField;
    QLabel* m_tagsLabel;
    QLineEdit* m_tagsField;
};
