#pragma once

#include "kelo/app/views/editor/VaultItemEditorRows.h"
#include "kelo/app/views/editor/VaultItemEditorSection.h"
#include "kelo/core/models/CustomSecretField.h"

class QLabel;
class QPushButton;

// The custom fields card: label and value pairs, each with a conceal switch and a remove button. The editor
// shows every value in clear; the switch only decides how the other screens show and copy it.
class VaultItemEditorCustomFieldsSection final : public VaultItemEditorSection {
public:
    static constexpr int labelFieldWidth = 150;

    VaultItemEditorCustomFieldsSection(VaultItemEditorUIState& state, KeloStudioSettingsAndLinks& settingsAndLinks,
                                       QWidget* parent = nullptr);

    void refresh();

private:
    QLabel* m_header;
    QPushButton* m_addButton;
    VaultItemEditorPairRows<CustomSecretField> m_rows;
};
