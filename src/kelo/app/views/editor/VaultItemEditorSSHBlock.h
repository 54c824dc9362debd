#pragma once

#include "kelo/app/views/editor/VaultItemEditorSection.h"

class KeloStudioContext;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class VornArcSpinner;

// The SSH key's card: host, key type, public and private key, and a button that makes a real Ed25519 pair with
// ssh-keygen in the background (disabled, with a spinner, while it runs). Editing the public key recomputes the
// fingerprint the draft stores.
class VaultItemEditorSSHBlock final : public VaultItemEditorSection {
public:
    static constexpr int keyTypeFieldWidth = 110;
    static constexpr int privateKeyHeight = 110;
    static constexpr int spinnerSide = 12;

    VaultItemEditorSSHBlock(VaultItemEditorUIState& state, KeloStudioContext& context,
                            KeloStudioSettingsAndLinks& settingsAndLinks, QWidget* parent = nullptr);

    void refresh();
    // The generate button's action.
    void generate();

    [[nodiscard]] QPushButton* generateButton() const noexcept { return m_generateButton; }

private:
    KeloStudioContext& m_context;
    QPushButton* m_generateButton;
    VornArcSpinner* m_spinner;
    QLineEdit* m_hostField;
    QLineEdit* m_keyTypeField;
    QLineEdit* m_publicKeyField;
    QPlainTextEdit* m_privateKeyEditor;
};
