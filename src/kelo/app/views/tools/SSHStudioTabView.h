#pragma once

#include <string>
#include <vector>

#include <QWidget>

#include "kelo/core/services/SSHKeyType.h"

class KeloStudioContext;
class KeloStudioItems;
class KeloStudioTools;
class KeloStudioSettingsAndLinks;
class QComboBox;
class QLineEdit;
class QVBoxLayout;
class VornGlassButton;
class VornPrimaryButton;

// The SSH tab of the developer studio: a form that generates a key pair into the vault, the vault's SSH keys with
// copy and load actions, the identities ssh-agent holds, and the key pairs of ~/.ssh with an import action. The
// work is the view model's; the tab keeps only the form.
class SSHStudioTabView : public QWidget {
public:
    static constexpr const char* defaultKeyTitle = "Production Deploy Key";
    static constexpr const char* defaultKeyComment = "developer@vornkelo.dev";
    static constexpr long long agentLifetimeSeconds = 3600;

    SSHStudioTabView(KeloStudioContext& context, KeloStudioItems& items, KeloStudioTools& tools,
                     KeloStudioSettingsAndLinks& settingsAndLinks, QWidget* parent = nullptr);

    [[nodiscard]] QLineEdit* titleField() const noexcept { return m_title; }
    [[nodiscard]] QLineEdit* commentField() const noexcept { return m_comment; }
    [[nodiscard]] QComboBox* keyTypePicker() const noexcept { return m_keyType; }
    [[nodiscard]] VornPrimaryButton* generateButton() const noexcept { return m_generate; }
    [[nodiscard]] VornGlassButton* refreshButton() const noexcept { return m_refresh; }
    // The rows' buttons now shown, in list order.
    [[nodiscard]] const std::vector<VornGlassButton*>& copyButtons() const noexcept { return m_copyButtons; }
    [[nodiscard]] const std::vector<VornPrimaryButton*>& loadButtons() const noexcept { return m_loadButtons; }
    [[nodiscard]] const std::vector<VornGlassButton*>& importButtons() const noexcept { return m_importButtons; }
    [[nodiscard]] QString vaultKeysTitle() const;
    [[nodiscard]] QString agentTitle() const;
    [[nodiscard]] QString localKeysTitle() const;

private:
    void build();
    void rebuildVaultKeys();
    void rebuildAgent();
    void rebuildLocalKeys();
    KeloStudioContext& m_context;
    KeloStudioItems& m_items;
    KeloStudioTools& m_tools;
    KeloStudioSettingsAndLinks& m_settingsAndLinks;
    QLineEdit* m_title = nullptr;
    QLineEdit* m_comment = nullptr;
    QComboBox* m_keyType = nullptr;
    VornPrimaryButton* m_generate = nullptr;
    VornGlassButton* m_refresh = nullptr;
    class QLabel* m_vaultTitle = nullptr;
    class QLabel* m_agentTitle = nullptr;
    class QLabel* m_localTitle = nullptr;
    QVBoxLayout* m_vaultRows = nullptr;
    QVBoxLayout* m_agentRows = nullptr;
    QVBoxLayout* m_localRows = nullptr;
    std::vector<VornGlassButton*> m_copyButtons;
    std::vector<VornPrimaryButton*> m_loadButtons;
    std::vector<VornGlassButton*> m_importButtons;
};
