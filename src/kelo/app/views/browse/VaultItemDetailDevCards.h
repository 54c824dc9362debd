#pragma once

#include "kelo/core/models/VaultItem.h"
#include "vornkit/desktop/design/VornGlassCard.h"

class QPushButton;
class KeloStudioContext;
class KeloStudioItems;
class KeloStudioSettingsAndLinks;
class KeloStudioTools;
class KeloStudioVaultFiles;
class VaultItemDetailUIState;

// The kind cards of the developer secrets: database, SSH key and .env bundle.

// Engine header with "Open in VornQuery", host/port/database tiles, user name and password block.
class VaultDatabaseDetailCard final : public VornGlassCard {
public:
    VaultDatabaseDetailCard(const VaultItem& item, KeloStudioContext& context, KeloStudioSettingsAndLinks& settingsAndLinks,
                            VaultItemDetailUIState& uiState, QWidget* parent = nullptr);
};

// Key type, the actions (copy public key, its QR code, load into ssh-agent, open the terminal app), the
// fingerprint, the public key and the private key masked until revealed.
class VaultSSHKeyDetailCard final : public VornGlassCard {
public:
    VaultSSHKeyDetailCard(const VaultItem& item, KeloStudioContext& context, KeloStudioTools& tools,
                          KeloStudioSettingsAndLinks& settingsAndLinks, VaultItemDetailUIState& uiState,
                          QWidget* parent = nullptr);
};

// The bundle's variables (secret values masked until revealed), copy, export, run, and the comparison with a .env
// file on disk. The file is read off the main thread, only when it is a small regular file.
class VaultEnvBundleDetailCard final : public VornGlassCard {
public:
    VaultEnvBundleDetailCard(const VaultItem& item, KeloStudioContext& context, KeloStudioVaultFiles& vaultFiles,
                             KeloStudioItems& items, KeloStudioTools& tools, KeloStudioSettingsAndLinks& settingsAndLinks,
                             VaultItemDetailUIState& uiState, QWidget* parent = nullptr);

    // Asks for a file and stores the comparison in the pane's state when it comes back.
    static void compareWithDiskEnvFile(const VaultItem& item, KeloStudioContext& context, KeloStudioItems& items,
                                       KeloStudioSettingsAndLinks& settingsAndLinks, VaultItemDetailUIState& uiState);
};
