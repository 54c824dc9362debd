#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "kelo/core/models/VaultItem.h"
#include "kelo/core/services/KeloURLCommand.h"
#include "vornkit/core/VornUUID.h"
#include "vornkit/suite/VornSuiteCommandEnvelope.h"

// What the application looks like to a command when it arrives.
struct KeloCommandState {
    bool isUnlocked = false;
    // The open vault's items in document order, trashed ones included; empty while locked.
    std::span<const VaultItem> items;
    // The .env bundles offered to the environment runner (never trashed); empty while locked.
    std::span<const VaultItem* const> envSecretItems;
};

// The studio pages a command can switch to.
enum class KeloCommandPage { allItems, generator, didezoriro, sshAndEnv };

// The effects of one URL or suite command. The caller carries them out in the order of the fields.
struct KeloCommandPlan {
    // Logged under "suite" (suite commands only).
    std::optional<std::string> logMessage;
    std::optional<std::string> lockReason;
    bool showStudio = false;
    std::optional<KeloCommandPage> page;
    std::optional<std::string> searchQuery;
    bool toggleQuickSearch = false;
    std::optional<VornUUID> copyTOTPItemID;
    std::optional<VaultItemKind> beginNewItemKind;
    bool refreshAuditWithWorkspaceScan = false;
    bool refreshSSHStudio = false;
    std::optional<VornUUID> envRunnerItemID;

    bool operator==(const KeloCommandPlan&) const = default;
};

// Turns the vornkelo: URL commands and the sibling apps' envelopes into plans. A one-time code leaves the vault
// only for the one item a command names: by its id, or by a text that only one item with a code answers (or
// whose title it is); never for an empty text, never from the trash, never "the first item with a code".
namespace KeloCommandRouter {

[[nodiscard]] KeloCommandPlan plan(const KeloURLCommand& command, const KeloCommandState& state);
[[nodiscard]] KeloCommandPlan plan(const VornSuiteCommandEnvelope& envelope, const KeloCommandState& state);

// An item not in the trash with a one-time code setup.
[[nodiscard]] bool offersTOTP(const VaultItem& item);

// The item named by `idOrQuery` among `items`, as described above, or nothing.
[[nodiscard]] std::optional<VornUUID> namedTOTPItem(std::span<const VaultItem> items, std::string_view idOrQuery);

} // namespace KeloCommandRouter
