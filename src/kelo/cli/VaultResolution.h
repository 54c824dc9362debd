#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "kelo/cli/VornKeloCLIContext.h"
#include "kelo/core/models/VaultDocument.h"
#include "vornkit/core/VornSecureBuffer.h"

class VaultStore;

// The one unlock path of every vault command: which file (--vault, else the application's active vault, else
// the default vault), which password (--password-stdin, else VORNKELO_MASTER_PASSWORD, else a prompt with echo
// off) and the read-only open through the vault store. Reads the vault and settings files; writes nothing.
class VaultResolution {
public:
    // The round count the application gives its store; opening uses the count in the file's header.
    static constexpr std::uint32_t storeKDFRounds = 310'000;
    static constexpr int storeMaxBackups = 10;
    // More than any password anyone types; a larger input is refused rather than read without end.
    static constexpr std::size_t maximumPasswordBytes = 64 * 1024;

    explicit VaultResolution(const VornKeloCLIContext& context) : m_context(context) {}

    // An explicit path that is not blank, with a leading "~" expanded; else the settings' `activeVaultPath` as
    // stored; else the default vault. Relative paths are taken against the current folder. Never fails.
    [[nodiscard]] std::filesystem::path resolveVaultURL(const std::optional<std::string>& explicitPath) const;

    struct MasterPassword {
        std::optional<VornSecureBuffer> password;
        // The input held more than `maximumPasswordBytes`; `password` is then empty.
        bool tooLong = false;
    };

    // The master password from the first source that applies, or nothing. Writes only the prompt and the line
    // feed after it.
    [[nodiscard]] MasterPassword readMasterPassword(bool fromStdinFlag, const std::filesystem::path& vaultURL) const;

    // The opened document, or nothing after one "vornkelo: " line on the error stream.
    // With `visitItem`, each item goes to it as it is decoded and the document keeps none.
    [[nodiscard]] std::optional<VaultDocument> loadUnlockedVault(const std::optional<std::string>& vaultPath,
                                                                 bool passwordStdin,
                                                                 const VaultItemVisitor* visitItem = nullptr) const;

    // "~" or "~/..." to the home folder, "~name/..." to that user's home; other paths unchanged.
    [[nodiscard]] static std::string expandTilde(const std::string& path);
    // Line-break characters (LF, VT, FF, CR, NEL, U+2028, U+2029) removed from both ends.
    [[nodiscard]] static VornSecureBuffer trimmingLineBreaks(const VornSecureBuffer& bytes);

private:
    // The store as the application sets it up, reading time and randomness from the context.
    [[nodiscard]] VaultStore store() const;

    const VornKeloCLIContext& m_context;
};
