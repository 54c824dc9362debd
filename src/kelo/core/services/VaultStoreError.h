#pragma once

#include <filesystem>
#include <string>

#include "vornkit/core/VornError.h"
#include "vornkit/language/VornLanguage.h"

// The one error of the vault store. A file the store cannot read or write is `fileAccessFailed`, with the
// system's reason kept in `detail` for the log.
class VaultStoreError final : public VornError {
public:
    enum class Case {
        vaultNotFound,
        recoveryKeyslotNotFound,
        biometricUnavailable,
        biometricFailed,
        permissionHardeningFailed,
        biometricNotEnrolledForVault,
        keychainReadFailed,
        fileAccessFailed,
        vaultChangedOnDisk,
        vaultPathLinkLoop,
        folderBusy,
    };

    // The vault file's path.
    [[nodiscard]] static VaultStoreError vaultNotFound(const std::filesystem::path& vault)
    {
        return {Case::vaultNotFound, vault, {}};
    }
    // The vault file's path (its message names the vault file, not the keyslot).
    [[nodiscard]] static VaultStoreError recoveryKeyslotNotFound(const std::filesystem::path& vault)
    {
        return {Case::recoveryKeyslotNotFound, vault, {}};
    }
    [[nodiscard]] static VaultStoreError biometricUnavailable(std::string detail)
    {
        return {Case::biometricUnavailable, {}, std::move(detail)};
    }
    [[nodiscard]] static VaultStoreError biometricFailed(std::string detail)
    {
        return {Case::biometricFailed, {}, std::move(detail)};
    }
    [[nodiscard]] static VaultStoreError permissionHardeningFailed(const std::filesystem::path& file)
    {
        return {Case::permissionHardeningFailed, file, {}};
    }
    [[nodiscard]] static VaultStoreError biometricNotEnrolledForVault() { return {Case::biometricNotEnrolledForVault, {}, {}}; }
    // The keyring's own message.
    [[nodiscard]] static VaultStoreError keychainReadFailed(std::string detail)
    {
        return {Case::keychainReadFailed, {}, std::move(detail)};
    }

    // The file's path and the system's reason.
    [[nodiscard]] static VaultStoreError fileAccessFailed(const std::filesystem::path& file, std::string reason)
    {
        return {Case::fileAccessFailed, file, std::move(reason)};
    }

    // The vault file's path: it is no longer what this program last read or wrote, and was left as it is.
    [[nodiscard]] static VaultStoreError vaultChangedOnDisk(const std::filesystem::path& vault)
    {
        return {Case::vaultChangedOnDisk, vault, {}};
    }

    // The vault's path: its symbolic links lead round in a loop, or through more links than the system follows.
    [[nodiscard]] static VaultStoreError vaultPathLinkLoop(const std::filesystem::path& vault)
    {
        return {Case::vaultPathLinkLoop, vault, {}};
    }

    // The folder: another process of the program kept writing in it past the bound of the wait for it; nothing was
    // changed.
    [[nodiscard]] static VaultStoreError folderBusy(const std::filesystem::path& folder)
    {
        return {Case::folderBusy, folder, {}};
    }

    [[nodiscard]] Case errorCase() const noexcept { return m_case; }
    [[nodiscard]] const std::filesystem::path& path() const noexcept { return m_path; }
    [[nodiscard]] const std::string& detail() const noexcept { return m_detail; }
    [[nodiscard]] std::string description() const override;
    [[nodiscard]] std::string description(VornLanguage language) const;

    bool operator==(const VaultStoreError& other) const
    {
        return m_case == other.m_case && m_path == other.m_path && m_detail == other.m_detail;
    }

private:
    VaultStoreError(Case errorCase, std::filesystem::path path, std::string detail);

    Case m_case;
    std::filesystem::path m_path;
    std::string m_detail;
};
