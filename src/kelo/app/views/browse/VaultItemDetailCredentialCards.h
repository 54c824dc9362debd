#pragma once

#include <QWidget>

#include "kelo/core/models/VaultItem.h"
#include "vornkit/desktop/design/VornGlassCard.h"

class KeloStudioViewModel;
class VaultItemDetailUIState;

// The kind cards of the credentials: login, API token, payment card, passkey and secure note. They show the stored
// item read-only; copies go through the view model (secrets concealed), reveals through the pane's flags.

// Username, password block, and the URL with its QR code and an Open button (web addresses only).
class VaultLoginDetailCard final : public VornGlassCard {
public:
    VaultLoginDetailCard(const VaultItem& item, KeloStudioViewModel& viewModel, VaultItemDetailUIState& uiState,
                         QWidget* parent = nullptr);
};

// Key ID (when set) and the token in a password block.
class VaultAPITokenDetailCard final : public VornGlassCard {
public:
    VaultAPITokenDetailCard(const VaultItem& item, KeloStudioViewModel& viewModel, VaultItemDetailUIState& uiState,
                            QWidget* parent = nullptr);
};

// The card face with the masked or revealed number and CVV, and the reveal and copy buttons.
class VaultPaymentCardDetailView final : public QWidget {
public:
    VaultPaymentCardDetailView(const VaultItem& item, KeloStudioViewModel& viewModel, VaultItemDetailUIState& uiState,
                               QWidget* parent = nullptr);
};

// RP ID, account user name and credential ID of a stored passkey description.
class VaultPasskeyDetailCard final : public VornGlassCard {
public:
    VaultPasskeyDetailCard(const VaultItem& item, KeloStudioViewModel& viewModel, QWidget* parent = nullptr);
};

// The whole note, selectable, with one concealed copy.
class VaultSecureNoteDetailCard final : public VornGlassCard {
public:
    VaultSecureNoteDetailCard(const VaultItem& item, KeloStudioViewModel& viewModel, QWidget* parent = nullptr);
};
