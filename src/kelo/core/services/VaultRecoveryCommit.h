#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string_view>

#include "kelo/core/crypto/VaultSessionKey.h"

// Replaces a vault file and its recovery keyslot as one change that survives a crash at any point. Two renames
// cannot happen at once, so the order carries the safety:
// 1. Both new files are written, synced, as hidden temporary files beside their targets.
// 2. With a previous keyslot: it is kept aside (VaultRecoveryKeyslot::previousKeyslotURL, recording the salt of
//    the vault key it belongs to, so a later change picks the right one even after two crashes), the keyslot is
//    replaced, then the vault (the commit point), then the kept keyslot is dropped. Until the vault is replaced,
//    the old vault still opens with the old password and the kept keyslot with the recovery key the user holds;
//    from then on the new vault and the new keyslot belong together.
// 3. Without one: the vault is replaced first, then the keyslot is added, so a crash in between leaves the new
//    vault without a keyslot, as it had none before.
// A failure before the commit point undoes what was done (the kept keyslot goes back) and removes the temporary
// files, leaving both targets as they were; a kept copy that is the only one opening the vault stays.
namespace VaultRecoveryCommit {

// The points between steps, where a test can make the change fail or crash.
enum class Step {
    beforeStagingKeyslot,
    beforeKeepingPreviousKeyslot,
    beforeReplacingKeyslot,
    beforeReplacingVault,
    beforeDroppingPreviousKeyslot,
};
using StepHook = std::function<void(Step)>;

[[nodiscard]] std::string_view rawValue(Step step) noexcept;

// The keyslot that opens the vault now (not necessarily the file in the keyslot's place: see
// VaultRecoveryKeyslot::keyslotOpeningVault) and the salt of the vault key whose password it holds.
struct CurrentKeyslot {
    std::span<const std::uint8_t> bytes;
    VaultSessionKey::Salt vaultSalt{};
};

// The keyslot is the vault's (VaultRecoveryKeyslot::recoveryKeyslotURL). `currentKeyslot`: none when the vault
// has no keyslot. Failures are the platform's file errors (VornPrivateFile::FileError) or whatever the hook
// throws; once the vault is replaced nothing fails any more (a kept keyslot that cannot be dropped stays behind
// as a harmless fallback).
void replaceVaultAndKeyslot(const std::filesystem::path& vault, std::span<const std::uint8_t> vaultBytes,
                            std::span<const std::uint8_t> keyslotBytes,
                            const std::optional<CurrentKeyslot>& currentKeyslot, const StepHook& hook = {});

} // namespace VaultRecoveryCommit
