#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "FakePresenceCheck.h"
#include "FakeRandomSource.h"
#include "ManualClock.h"
#include "SystemSources.h"
#include "VornTestEnvironment.h"
#include "kelo/core/crypto/RecoveryKeyCodec.h"
#include "kelo/core/crypto/VaultCryptoEngine.h"
#include "kelo/core/crypto/VaultCryptoError.h"
#include "kelo/core/crypto/VaultTestDocuments.h"
#include "kelo/core/services/VaultBiometricUnlock.h"
#include "kelo/core/services/VaultMasterPasswordRotation.h"
#include "kelo/core/services/VaultPendingRecoveryKey.h"
#include "kelo/core/services/VaultRecoveryKeyslot.h"
#include "kelo/core/services/VaultStore.h"
#include "vornkit/keychain/VornMemoryKeychain.h"

// A vault with its keyslot in a private data folder, and the questions the tests ask of them.
class VaultRecoveryFixture : public VornTempHomeTest {
protected:
    using Path = std::filesystem::path;
    using Bytes = std::vector<std::uint8_t>;
    static constexpr std::uint32_t testRounds = VaultCryptoEngine::minimumKDFRounds;
    static constexpr std::string_view oldPassword = "old pässword 1";
    static constexpr std::string_view newPassword = "new pässword 2";

    void SetUp() override
    {
        VornTempHomeTest::SetUp();
        m_base = root() / "data" / "ZarquelOn" / "VornKelo";
        m_vault = m_base / "work.vornvault";
        m_store = std::make_unique<VaultStore>(m_base, testRounds, 10, VaultStore::Ports{m_clock, systemRandom()});
    }

    // Writes the vault under the old password and, when asked, its keyslot under a fresh recovery key.
    void createVault(bool withKeyslot = true)
    {
        static_cast<void>(m_store->saveVault(VaultTestDocuments::sample(), oldPassword, m_vault));
        if (withKeyslot) {
            m_oldRecoveryKey = std::string(RecoveryKeyCodec::generate(systemRandom()).view());
            static_cast<void>(VaultRecoveryKeyslot(*m_store).saveRecoveryKeyslot(oldPassword, m_oldRecoveryKey, m_vault));
        }
    }

    [[nodiscard]] VaultMasterPasswordRotation rotation(VaultRecoveryCommit::StepHook hook = {}) const
    {
        return VaultMasterPasswordRotation(*m_store, m_biometric, std::move(hook));
    }

    // A new recovery key made with a source that repeats `randomByte`, by a process killed at `step`.
    void regenerateAndKillAt(VaultRecoveryCommit::Step step, std::uint8_t randomByte,
                             std::string_view password = oldPassword) const
    {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            FakeRandomSource fixed({randomByte});
            const VaultStore store(m_base, testRounds, 10, {m_clock, fixed});
            try {
                static_cast<void>(VaultMasterPasswordRotation(store, m_biometric, [step](VaultRecoveryCommit::Step reached) {
                                      if (reached == step) {
                                          ::raise(SIGKILL);
                                      }
                                  }).regenerateRecoveryKey(m_vault, password));
            } catch (...) {
                ::_exit(3);
            }
            ::_exit(2);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status));
    }

    [[nodiscard]] Path keyslotPath() const { return VaultRecoveryKeyslot::recoveryKeyslotURL(m_vault); }
    [[nodiscard]] Path pendingPath() const { return VaultPendingRecoveryKey::pendingURL(m_vault); }

    [[nodiscard]] bool vaultOpensWith(std::string_view password) const
    {
        try {
            static_cast<void>(m_store->loadVault(m_vault, password));
            return true;
        } catch (const VaultCryptoError&) {
            return false;
        }
    }

    // What the keyslot file itself (not a kept previous one) yields for the key; nothing when it refuses it.
    [[nodiscard]] std::optional<std::string> keyslotPassword(std::string_view recoveryKey) const
    {
        try {
            const VornSecureBuffer password =
                RecoveryKeyCodec::unwrapMasterPassword(VornTestFiles::readBytes(keyslotPath()), recoveryKey);
            return std::string(password.view());
        } catch (const VaultCryptoError&) {
            return std::nullopt;
        }
    }

    // Whether the recovery key resets the vault as it lies now to a new password (tried on a copy of vault,
    // keyslot and pending key, so the files here stay as they are), the new key then confirmed leaving nothing
    // pending.
    [[nodiscard]] bool keyResetsVault(std::string_view recoveryKey) const
    {
        const Path copy = m_vault.parent_path() / "reset-copy";
        std::filesystem::remove_all(copy);
        std::filesystem::create_directories(copy);
        for (const Path& file : {m_vault, keyslotPath(), pendingPath()}) {
            if (std::filesystem::is_regular_file(file)) {
                std::filesystem::copy_file(file, copy / file.filename());
            }
        }
        const Path vault = copy / m_vault.filename();
        try {
            const VaultMasterPasswordRotation::ResealedVault reset =
                VaultMasterPasswordRotation(*m_store, m_biometric)
                    .recoverVaultAndResetMasterPassword(vault, recoveryKey, "reset pässword", true);
            const bool confirmed = VaultPendingRecoveryKey(*m_store).confirm(
                vault, *reset.sessionKey, reset.newRecoveryKey->view(), reset.newKeyslot.value());
            static_cast<void>(m_store->loadVault(vault, "reset pässword"));
            const bool pendingLeft = std::filesystem::exists(VaultPendingRecoveryKey::pendingURL(vault));
            std::filesystem::remove_all(copy);
            return confirmed && !pendingLeft;
        } catch (const std::exception&) {
            std::filesystem::remove_all(copy);
            return false;
        }
    }

    // What an unlock with the password finds pending (the keyslot completed when a change left it behind).
    [[nodiscard]] VaultPendingRecoveryKey::Lookup unlockLookUp(std::string_view password) const
    {
        const VaultCryptoEngine::DocumentOpenResult opened = m_store->loadVaultWithSessionKey(m_vault, password);
        VaultPendingRecoveryKey::Lookup lookup = VaultPendingRecoveryKey(*m_store).lookUp(m_vault, *opened.sessionKey, password);
        opened.sessionKey->zeroize();
        return lookup;
    }

    [[nodiscard]] std::vector<std::string> hiddenFilesBesideVault() const
    {
        std::vector<std::string> hidden;
        for (const auto& entry : std::filesystem::directory_iterator(m_vault.parent_path())) {
            const std::string name = entry.path().filename().string();
            if (name.starts_with(".")) {
                hidden.push_back(name);
            }
        }
        return hidden;
    }

    // The files in the vault's folder (or the given folders) that one of the recovery keys opens as a keyslot, or
    // one of the passwords opens as a vault: every regular file is tried with every secret, whatever its name; a
    // link and its target count once, as the target.
    [[nodiscard]] std::vector<std::string> filesOpenedBy(const std::vector<std::string>& keys,
                                                         const std::vector<std::string>& passwords = {},
                                                         std::vector<Path> folders = {}) const
    {
        if (folders.empty()) {
            folders.push_back(m_vault.parent_path());
        }
        std::vector<std::string> opened;
        for (const Path& folder : folders) {
            for (const auto& entry : std::filesystem::directory_iterator(folder)) {
                if (!entry.is_regular_file() || entry.is_symlink()) {
                    continue;
                }
                const Bytes bytes = VornTestFiles::readBytes(entry.path());
                for (const std::string& key : keys) {
                    try {
                        static_cast<void>(RecoveryKeyCodec::unwrapMasterPassword(bytes, key));
                        opened.push_back(entry.path().filename().string());
                    } catch (const std::exception&) {
                    }
                }
                for (const std::string& password : passwords) {
                    try {
                        static_cast<void>(VaultCryptoEngine::decrypt(bytes, password, m_clock, systemRandom()));
                        opened.push_back(entry.path().filename().string());
                    } catch (const std::exception&) {
                    }
                }
            }
        }
        return opened;
    }

    // Later than the sample documents' own dates, so a stamped `updatedAt` moves forward.
    ManualClock m_clock{ManualClock::TimePoint(std::chrono::seconds(1'790'000'000))};
    VornMemoryKeychain m_keychain;
    FakePresenceCheck m_presence;
    VaultBiometricUnlock m_biometric{m_keychain, m_presence};
    std::unique_ptr<VaultStore> m_store;
    Path m_base;
    Path m_vault;
    std::string m_oldRecoveryKey;
};

template <typename Error, typename Body>
[[nodiscard]] typename Error::Case caseThrownBy(Body&& body)
{
    try {
        body();
    } catch (const Error& error) {
        return error.errorCase();
    }
    ADD_FAILURE() << "nothing was thrown";
    return {};
}
