#pragma once

#include <string>
#include <vector>

#include <QtWidgets/QWidget>

class KeloStudioContext;
class KeloStudioSettingsAndLinks;
class QComboBox;
class QLabel;
class QLineEdit;
class VaultItemEditorEnvBlock;
class VaultItemEditorPasswordRow;
class VaultItemEditorSSHBlock;
class VaultItemEditorUIState;
class VornGlassCard;
struct VaultItem;

// The card of the fields only the draft's kind has: account and URL of a login or API token, a .env bundle's
// variables, an SSH key pair, a database connection, a payment card, a passkey; nothing for a secure note. The
// card follows the kind at once; fields of other kinds stay in the draft, hidden.
class VaultItemEditorKindSection final : public QWidget {
public:
    // Database engines the picker offers: shown text and stored value.
    struct Engine {
        const char* title;
        const char* value;
    };
    static const std::vector<Engine>& engines();
    // Where a bound field's text is kept in the draft: read without touching it, written in place.
    struct DraftText {
        const std::string& (*read)(const VaultItem&);
        std::string& (*write)(VaultItem&);
    };

    VaultItemEditorKindSection(VaultItemEditorUIState& state, KeloStudioContext& context,
                               KeloStudioSettingsAndLinks& settingsAndLinks, QWidget* parent = nullptr);

    void refresh();

    [[nodiscard]] VaultItemEditorSSHBlock* sshBlock() const noexcept { return m_ssh; }

private:
    // A one-line field bound to one text field of the draft.
    struct Binding {
        QLineEdit* field;
        DraftText text;
    };

    QLineEdit* boundField(const QString& objectName, const QString& placeholder, DraftText text,
                          double monospacedPoints = 0, QWidget* parent = nullptr);
    void buildCredentialCard();
    void buildDatabaseCard();
    void buildPaymentCard();
    void buildPasskeyCard();
    void commitPort(const QString& text);

    VaultItemEditorUIState& m_state;
    KeloStudioContext& m_context;
    KeloStudioSettingsAndLinks& m_settingsAndLinks;
    std::vector<Binding> m_bindings;

    VornGlassCard* m_credential = nullptr;
    QLabel* m_credentialUserLabel = nullptr;
    QLabel* m_credentialURLLabel = nullptr;
    VaultItemEditorPasswordRow* m_credentialPassword = nullptr;

    VaultItemEditorEnvBlock* m_env = nullptr;
    VaultItemEditorSSHBlock* m_ssh = nullptr;

    VornGlassCard* m_database = nullptr;
    QComboBox* m_enginePicker = nullptr;
    QLineEdit* m_portField = nullptr;
    VaultItemEditorPasswordRow* m_databasePassword = nullptr;

    VornGlassCard* m_card = nullptr;
    QLabel* m_holderLabel = nullptr;
    QLabel* m_numberLabel = nullptr;

    VornGlassCard* m_passkey = nullptr;
};
