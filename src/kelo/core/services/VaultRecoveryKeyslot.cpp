#include "kelo/core/services/VaultRecoveryKeyslot.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <exception>
#include <span>
#include <stdexcept>
#include <system_error>
#include <tuple>
#include <utility>

#include "kelo/core/crypto/RecoveryKeyCodec.h"
#include "kelo/core/crypto/VaultCryptoEngine.h"
#include "kelo/core/crypto/VaultCryptoError.h"
#include "kelo/core/services/VaultStoreError.h"
#include "kelo/core/services/VaultStoreFileErrors.h"
#include "vornkit/files/VornPrivateFile.h"

namespace {

using Path = std::filesystem::path;

[[nodiscard]] bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

[[nodiscard]] bool fileExists(const Path& path)
{
    std::error_code error;
    return std::filesystem::exists(path, error);
}

[[nodiscard]] std::vector<std::uint8_t> readKeyslotFile(const Path& path)
{
    std::optional<std::vector<std::uint8_t>> bytes = VaultStoreFileErrors::translated(
        [&] { return VornPrivateFile::readRegularFile(path, VaultRecoveryKeyslot::maximumKeyslotFileSize); });
    if (!bytes.has_value()) {
        throw VaultCryptoError::corruptedPayload();
    }
    return std::move(*bytes);
}

} // namespace

namespace {

constexpr std::size_t saltSize = std::tuple_size_v<VaultSessionKey::Salt>;
constexpr std::size_t lengthSize = 4;

[[nodiscard]] bool startsWith(std::span<const std::uint8_t> bytes, std::string_view magic)
{
    return bytes.size() >= magic.size() && std::equal(magic.begin(), magic.end(), bytes.begin(), [](char a, std::uint8_t b) {
               return static_cast<std::uint8_t>(a) == b;
           });
}

void appendText(std::vector<std::uint8_t>& out, std::string_view text)
{
    for (const char c : text) {
        out.push_back(static_cast<std::uint8_t>(c));
    }
}

void appendBlock(std::vector<std::uint8_t>& out, std::span<const std::uint8_t> block)
{
    const auto size = static_cast<std::uint32_t>(block.size());
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<std::uint8_t>(size >> shift));
    }
    out.insert(out.end(), block.begin(), block.end());
}

// Reads the "VKK2" layout front to back; every read is checked against what is left.
class ChainReader {
public:
    explicit ChainReader(std::span<const std::uint8_t> bytes) : m_rest(bytes) {}

    [[nodiscard]] bool take(std::size_t count, std::span<const std::uint8_t>& out)
    {
        if (count > m_rest.size()) {
            return false;
        }
        out = m_rest.first(count);
        m_rest = m_rest.subspan(count);
        return true;
    }
    [[nodiscard]] bool byte(std::uint8_t& out)
    {
        std::span<const std::uint8_t> one;
        if (!take(1, one)) {
            return false;
        }
        out = one[0];
        return true;
    }
    [[nodiscard]] bool block(std::vector<std::uint8_t>& out)
    {
        std::span<const std::uint8_t> length;
        if (!take(lengthSize, length)) {
            return false;
        }
        std::size_t size = 0;
        for (const std::uint8_t b : length) {
            size = (size << 8) | b;
        }
        std::span<const std::uint8_t> body;
        if (!take(size, body)) {
            return false;
        }
        out.assign(body.begin(), body.end());
        return true;
    }
    [[nodiscard]] bool atEnd() const { return m_rest.empty(); }

private:
    std::span<const std::uint8_t> m_rest;
};

[[nodiscard]] std::optional<VaultRecoveryKeyslot::KeptKeyslot> decodeChain(std::span<const std::uint8_t> bytes)
{
    ChainReader reader(bytes.subspan(VaultRecoveryKeyslot::keptChainMagic.size()));
    VaultRecoveryKeyslot::KeptKeyslot kept;
    std::span<const std::uint8_t> salt;
    std::uint8_t bridgeCount = 0;
    std::uint8_t hasPending = 0;
    if (!reader.take(saltSize, salt) || !reader.block(kept.keyslot) || !reader.byte(bridgeCount) ||
        bridgeCount > VaultRecoveryKeyslot::maximumBridges) {
        return std::nullopt;
    }
    kept.vaultSalt.emplace();
    std::copy(salt.begin(), salt.end(), kept.vaultSalt->begin());
    kept.bridges.resize(bridgeCount);
    for (std::vector<std::uint8_t>& bridge : kept.bridges) {
        if (!reader.block(bridge)) {
            return std::nullopt;
        }
    }
    if (!reader.byte(hasPending) || hasPending > 1) {
        return std::nullopt;
    }
    if (hasPending == 1) {
        kept.pendingRecoveryKey.emplace();
        if (!reader.block(*kept.pendingRecoveryKey)) {
            return std::nullopt;
        }
    }
    if (!reader.atEnd()) {
        return std::nullopt;
    }
    return kept;
}

} // namespace

std::vector<std::uint8_t> VaultRecoveryKeyslot::encodeKeptKeyslot(const KeptKeyslot& kept)
{
    if (!kept.vaultSalt.has_value() || kept.bridges.size() > maximumBridges) {
        throw std::invalid_argument("A kept keyslot needs the vault salt and at most eight bridges");
    }
    std::vector<std::uint8_t> bytes;
    if (kept.bridges.empty() && !kept.pendingRecoveryKey.has_value()) {
        appendText(bytes, keptMagic);
        bytes.insert(bytes.end(), kept.vaultSalt->begin(), kept.vaultSalt->end());
        bytes.insert(bytes.end(), kept.keyslot.begin(), kept.keyslot.end());
        return bytes;
    }
    appendText(bytes, keptChainMagic);
    bytes.insert(bytes.end(), kept.vaultSalt->begin(), kept.vaultSalt->end());
    appendBlock(bytes, kept.keyslot);
    bytes.push_back(static_cast<std::uint8_t>(kept.bridges.size()));
    for (const std::vector<std::uint8_t>& bridge : kept.bridges) {
        appendBlock(bytes, bridge);
    }
    bytes.push_back(kept.pendingRecoveryKey.has_value() ? 1 : 0);
    if (kept.pendingRecoveryKey.has_value()) {
        appendBlock(bytes, *kept.pendingRecoveryKey);
    }
    return bytes;
}

VaultRecoveryKeyslot::KeptKeyslot VaultRecoveryKeyslot::decodeKeptKeyslot(std::span<const std::uint8_t> bytes)
{
    if (startsWith(bytes, keptChainMagic)) {
        if (std::optional<KeptKeyslot> chain = decodeChain(bytes)) {
            return std::move(*chain);
        }
    } else if (startsWith(bytes, keptMagic) && bytes.size() >= keptMagic.size() + saltSize) {
        VaultSessionKey::Salt salt{};
        std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(keptMagic.size()), salt.size(), salt.begin());
        return {salt, std::vector<std::uint8_t>(bytes.begin() + static_cast<std::ptrdiff_t>(keptMagic.size() + saltSize),
                                                bytes.end()),
                {}, std::nullopt};
    }
    return {std::nullopt, std::vector<std::uint8_t>(bytes.begin(), bytes.end()), {}, std::nullopt};
}

VaultRecoveryKeyslot::VaultRecoveryKeyslot(const VaultStore& store) noexcept : m_store(store) {}

VaultRecoveryKeyslot::Path VaultRecoveryKeyslot::recoveryKeyslotURL(const Path& vault)
{
    Path keyslot = vault;
    const std::string extension = vault.extension().string(); // ".vornvault" or empty
    if (extension.size() > 1 && equalsIgnoringCase(std::string_view(extension).substr(1), VaultStore::vaultExtension)) {
        keyslot.replace_extension(keyslotExtension);
    } else {
        keyslot += ".";
        keyslot += keyslotExtension;
    }
    return keyslot;
}

VaultRecoveryKeyslot::Path VaultRecoveryKeyslot::recoveryKeyslotURL(const std::optional<Path>& vault) const
{
    return recoveryKeyslotURL(m_store.resolve(vault));
}

VaultRecoveryKeyslot::Path VaultRecoveryKeyslot::previousKeyslotURL(const Path& vault)
{
    const Path keyslot = recoveryKeyslotURL(vault);
    return keyslot.parent_path() / ("." + keyslot.filename().string() + std::string(previousSuffix));
}

bool VaultRecoveryKeyslot::hasRecoveryKeyslot(const std::optional<Path>& vault) const
{
    return fileExists(recoveryKeyslotURL(vault));
}

VaultRecoveryKeyslot::Path VaultRecoveryKeyslot::saveRecoveryKeyslot(std::string_view masterPassword,
                                                                     std::string_view recoveryKey,
                                                                     const std::optional<Path>& vault) const
{
    const Path keyslot = recoveryKeyslotURL(vault);
    const std::vector<std::uint8_t> bytes =
        RecoveryKeyCodec::wrapMasterPassword(masterPassword, recoveryKey, m_store.kdfRounds(), m_store.randomSource());
    VaultStoreFileErrors::translated(
        [&] { VaultStore::atomicWritePrivate(bytes, keyslot, VornPrivateFile::FolderOwner::program); });
    return keyslot;
}

std::vector<VaultRecoveryKeyslot::Slot> VaultRecoveryKeyslot::readSlots(const Path& vault) const
{
    const Path keyslot = recoveryKeyslotURL(vault);
    if (!fileExists(keyslot)) {
        throw VaultStoreError::recoveryKeyslotNotFound(vault);
    }
    std::vector<Slot> slots;
    slots.push_back({keyslot, readKeyslotFile(keyslot), {}});
    const Path previous = previousKeyslotURL(vault);
    if (fileExists(previous)) {
        try {
            KeptKeyslot kept = decodeKeptKeyslot(readKeyslotFile(previous));
            if (!kept.keyslot.empty()) {
                slots.push_back({previous, std::move(kept.keyslot), std::move(kept.bridges)});
            }
        } catch (const std::exception&) {
            // Only a fallback: an unreadable leftover must not stop the current keyslot from working.
        }
    }
    return slots;
}

std::optional<VaultRecoveryKeyslot::Slot> VaultRecoveryKeyslot::keyslotOpeningVault(
    const Path& vault, const VaultSessionKey::Salt& vaultSalt) const
{
    const Path previous = previousKeyslotURL(vault);
    if (fileExists(previous)) {
        try {
            KeptKeyslot kept = decodeKeptKeyslot(readKeyslotFile(previous));
            if (kept.vaultSalt == vaultSalt) {
                if (kept.keyslot.empty()) {
                    // The vault had no keyslot; one in place now was added by a change that never completed.
                    return std::nullopt;
                }
                return Slot{previous, std::move(kept.keyslot), std::move(kept.bridges)};
            }
        } catch (const std::exception&) {
            // An unreadable kept copy cannot be the one to keep; the keyslot in place is.
        }
    }
    const Path keyslot = recoveryKeyslotURL(vault);
    if (!fileExists(keyslot)) {
        return std::nullopt;
    }
    return Slot{keyslot, readKeyslotFile(keyslot), {}};
}

std::optional<std::vector<std::uint8_t>> VaultRecoveryKeyslot::keyslotInPlace(const Path& vault) const
{
    const Path keyslot = recoveryKeyslotURL(vault);
    std::error_code error;
    if (!std::filesystem::exists(std::filesystem::symlink_status(keyslot, error))) {
        return std::nullopt;
    }
    return readKeyslotFile(keyslot);
}

std::vector<VornSecureBuffer> VaultRecoveryKeyslot::passwordsThrough(const Slot& slot, std::string_view recoveryKey)
{
    std::vector<VornSecureBuffer> passwords;
    passwords.push_back(RecoveryKeyCodec::unwrapMasterPassword(slot.bytes, recoveryKey));
    // In order: each bridge was sealed under a key of a password reached before it.
    for (const std::vector<std::uint8_t>& bridge : slot.bridges) {
        const std::size_t known = passwords.size();
        for (std::size_t index = 0; index < known; ++index) {
            try {
                VornSecureBuffer next = VaultCryptoEngine::decryptRaw(bridge, passwords[index].view());
                if (!next.view().empty()) {
                    passwords.push_back(std::move(next));
                }
                break;
            } catch (const VaultCryptoError&) {
                // Sealed under another password of the chain.
            }
        }
    }
    return passwords;
}

std::optional<VornSecureBuffer> VaultRecoveryKeyslot::pendingRecoveryKey(const Path& vault,
                                                                         const VaultSessionKey& vaultKey) const noexcept
{
    try {
        const Path previous = previousKeyslotURL(vault);
        if (!fileExists(previous)) {
            return std::nullopt;
        }
        const KeptKeyslot kept = decodeKeptKeyslot(readKeyslotFile(previous));
        if (!kept.pendingRecoveryKey.has_value()) {
            return std::nullopt;
        }
        VornSecureBuffer key = VaultCryptoEngine::decryptRaw(*kept.pendingRecoveryKey, vaultKey);
        if (!RecoveryKeyCodec::validate(key.view())) {
            return std::nullopt;
        }
        return key;
    } catch (...) {
        return std::nullopt;
    }
}

bool VaultRecoveryKeyslot::confirmRecoveryKey(const Path& vault, const VaultSessionKey& vaultKey,
                                              std::string_view recoveryKey) const noexcept
{
    const std::optional<VornSecureBuffer> pending = pendingRecoveryKey(vault, vaultKey);
    if (!pending.has_value() || pending->view() != recoveryKey) {
        return false;
    }
    dropPreviousKeyslot(vault);
    return true;
}

VornSecureBuffer VaultRecoveryKeyslot::unwrapMasterPasswordFromRecoveryKeyslot(std::string_view recoveryKey,
                                                                               const std::optional<Path>& vault) const
{
    const std::vector<Slot> slots = readSlots(m_store.resolve(vault));
    std::exception_ptr firstError;
    for (const Slot& slot : slots) {
        try {
            return RecoveryKeyCodec::unwrapMasterPassword(slot.bytes, recoveryKey);
        } catch (const VaultCryptoError& error) {
            if (error.errorCase() == VaultCryptoError::Case::invalidRecoveryKey) {
                throw; // malformed: no keyslot can take it
            }
            if (!firstError) {
                firstError = std::current_exception();
            }
        }
    }
    rethrowKeyslotError(firstError);
}

void VaultRecoveryKeyslot::rethrowKeyslotError(std::exception_ptr error)
{
    if (!error) {
        throw std::logic_error("rethrowKeyslotError without an error");
    }
    try {
        std::rethrow_exception(error);
    } catch (const VaultCryptoError& cryptoError) {
        if (cryptoError.errorCase() == VaultCryptoError::Case::authenticationFailed) {
            throw VaultCryptoError::invalidRecoveryKey();
        }
        throw;
    }
}

void VaultRecoveryKeyslot::dropPreviousKeyslot(const Path& vault) noexcept
{
    // Best effort: a leftover is only a fallback whose password no longer opens the vault.
    try {
        static_cast<void>(::unlink(previousKeyslotURL(vault).c_str()));
    } catch (...) {
    }
}
