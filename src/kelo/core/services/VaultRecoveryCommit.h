#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "kelo/core/services/VaultRecoveryKeyslot.h"

// Replaces a vault file and its recovery keyslot as one change that survives a crash at any point. Two renames
// cannot happen at once, so the order carries the safety:
// 1. Both new files are written, synced, as hidden temporary files beside their targets.
// 2. The kept companion (VaultRecoveryKeyslot::previousKeyslotURL) is written: the keyslot that opens the vault
//    now, a bridge to the new password, and the new recovery key sealed under the new vault key.
// 3. The keyslot is replaced (or added), then the vault: the commit point, the last step that can fail. Until it,
//    the old vault opens with the old password, reached by the recovery key the user holds through the kept
//    keyslot; from then on the new vault opens with the new password, reached by the new key through the new
//    keyslot and by the old key through the kept keyslot and its bridge.
// 4. The companion stays until the user confirms the new key (VaultRecoveryKeyslot::confirmRecoveryKey); a change
//    that made no new key (nothing to confirm) drops it at once.
// A failure before the commit point undoes what was done (the keyslot in place goes back, a keyslot added is
// removed) and removes the temporary files, leaving the vault as it was, and is reported.
namespace VaultRecoveryCommit {

// The points between steps, where a test can make the change fail or crash.
enum class Step {
    beforeStagingKeyslot,
    beforeKeepingPreviousKeyslot,
    beforeReplacingKeyslot,
    beforeReplacingVault,
    afterReplacingVault,
};
using StepHook = std::function<void(Step)>;

[[nodiscard]] std::string_view rawValue(Step step) noexcept;

struct Change {
    std::span<const std::uint8_t> vaultBytes;
    std::span<const std::uint8_t> keyslotBytes;
    // Written before either file is replaced; its `keyslot` is empty when the vault has no keyslot yet.
    VaultRecoveryKeyslot::KeptKeyslot kept;
    // The file in the keyslot's place now, put back when the change fails; none when there is none.
    std::optional<std::vector<std::uint8_t>> keyslotInPlace;
};

// The keyslot is the vault's (VaultRecoveryKeyslot::recoveryKeyslotURL). Failures are the store's
// VaultStoreError::fileAccessFailed for a file the system refused (its reason kept as the detail) or whatever the
// hook throws before the commit point; once the vault is replaced nothing fails any more (a sync or a hook
// failing then is ignored: the change has happened).
void replaceVaultAndKeyslot(const std::filesystem::path& vault, const Change& change, const StepHook& hook = {});

} // namespace VaultRecoveryCommit
