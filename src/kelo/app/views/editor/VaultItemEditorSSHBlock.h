#pragma once

#include <QtCore/QTimer>
#include <QtWidgets/QWidget>

class KeloStudioViewModel;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class VaultItemEditorUIState;

// The SSH key's card: host, key type, public and private key, and a button that makes a real Ed25519 pair with
// ssh-keygen in the background (disabled, with a spinner, while it runs). Editing the public key recomputes the
// fingerprint the draft stores.
class VaultItemEditorSSHBlock final : public QWidget {
public:
    static constexpr int keyTypeFieldWidth = 110;
    static constexpr int privateKeyHeight = 110;

    VaultItemEditorSSHBlock(VaultItemEditorUIState& state, KeloStudioViewModel& viewModel, QWidget* parent = nullptr);

    void refresh();
    // The generate button's action.
    void generate();

    [[nodiscard]] QPushButton* generateButton() const noexcept { return m_generateButton; }

private:
    class Spinner;

    VaultItemEditorUIState& m_state;
    KeloStudioViewModel& m_viewModel;
    QPushButton* m_generateButton;
    Spinner* m_spinner;
    QLineEdit* m_hostField;
    QLineEdit* m_keyTypeField;
    QLineEdit* m_publicKeyField;
    QPlainTextEdit* m_privateKeyEditor;
};
