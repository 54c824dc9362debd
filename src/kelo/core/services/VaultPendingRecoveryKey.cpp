/*
 * Keeps recovery keys that were issued but not yet confirmed, sealed under the vault key in a
 * small file beside the keyslot, and reconciles that file with the keyslot on disk. lookUp() tries
 * the decoded entries in order against the keyslot, finishes an interrupted keyslot write where
 * one matches, and leaves the winner alone in the file. confirm() later takes the digest lookUp()
 * returned, removes the confirmed entry and reports whether the key still yields the vault's
 * password. The state shared by the two calls is on disk; the object itself holds just a reference
 * to the store.
 */
#include "kelo/core/services/VaultPendingRecoveryKey.h"

#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <exception>
#include <memory>
#include <string>
#include <system_error>
#include <utility>

#include "kelo/core/crypto/RecoveryKeyCodec.h"
#include "kelo/core/crypto/VaultCryptoEngine.h"
#include "kelo/core/crypto/VaultCryptoError.h"
#include "kelo/core/crypto/VaultHeader.h"
#include "kelo/core/services/VaultRecoveryKeyslot.h"
#include "kelo/core/services/VaultStore.h"
#include "vornkit/files/VornFileDescriptor.h"
#include "vornkit/files/VornPrivateFile.h"
#include "vornkit/security/VornHash.h"
#include "vornkit/core/VornSecureBuffer.h"

namespace {

using Path = std::filesystem::path;
using Entry = VaultPendingRecoveryKey::Entry;
using Digest = VaultPendingRecoveryKey::Digest;

constexpr unsigned privateFileMode = 0600;

[[nodiscard]] Path hiddenBesideKeyslot(const Path& vault, std::string_view suffix)
{
    const Path keyslot = VaultRecoveryKeyslot::recoveryKeyslotURL(vault);
    // A keyslot named "v.key" with the suffix ".pending" gives ".v.key.pending" in the keyslot's
    // own folder.
    return keyslot.parent_path() / ("." + keyslot.filename().string() + std::string(suffix));
}

// Reads front to back; every read is checked against what is left.
class Reader {
public:
    explicit Reader(std::span<const std::uint8_t> bytes) : m_rest(bytes) {}

    [[nodiscard]] bool take(std::size_t count, std::span<const std::uint8_t>& out)
    {
        // Checking the size before slicing keeps first() and subspan() within bounds; on failure
        // neither `out` nor the position changes.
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
    template <std::size_t N>
    [[nodiscard]] bool fixed(std::array<std::uint8_t, N>& out)
    {
        std::span<const std::uint8_t> bytes;
        if (!take(N, bytes)) {
            return false;
        }
        std::copy(bytes.begin(), bytes.end(), out.begin());
        return true;
    }
    [[nodiscard]] bool block(std::vector<std::uint8_t>& out)
    {
        std::span<const std::uint8_t> length;
        if (!take(4, length)) {
            return false;
        }
        std::size_t size = 0;
        // Big-endian: the bytes 00 00 01 02 give 1, then (1 << 8) | 2 = 258. take() checks the
        // result against what is left, so an oversized length fails before assign() allocates
        // anything.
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

// Whether `recoveryKey` opens the keyslot and yields exactly `password`.
[[nodiscard]] bool keyslotYields(std::span<const std::uint8_t> keyslot, std::string_view recoveryKey,
                                 std::string_view password) noexcept
{
    try {
        // An exception here counts as "no", so lookUp() can go on to its digest test instead of
        // giving up the whole pass.
        return RecoveryKeyCodec::unwrapMasterPassword(keyslot, recoveryKey).view() == password;
    } catch (...) {
        return false;
    }
}

// Whether `password` derives `vaultKey`: the password of the vault that key opens.
[[nodiscard]] bool derivesKey(std::string_view password, const VaultSessionKey& vaultKey) noexcept
{
    try {
        // The salt and round count come from the key being compared with, as the same password
        // under other values would derive a different key.
        const std::shared_ptr<VaultSessionKey> derived =
            VaultCryptoEngine::deriveSessionKey(password, vaultKey.salt(), vaultKey.kdfRounds());
        const bool same = derived->withSymmetricKey([&vaultKey](VaultSessionKey::KeySpan mine) {
            return vaultKey.withSymmetricKey(
                [mine](VaultSessionKey::KeySpan theirs) { return vornConstantTimeEquals(mine, theirs); });
        });
        derived->zeroize();
        return same;
    } catch (...) {
        return false;
    }
}

// Whether nothing is at `path`, not following a link.
[[nodiscard]] bool nothingAt(const Path& path) noexcept
{
    struct stat info {};
    // lstat() looks at the link itself, so a dangling link still counts as something there. After
    // an error other than ENOENT, such as EACCES, absence is not shown and the answer is false.
    return ::lstat(path.c_str(), &info) != 0 && errno == ENOENT;
}

// Removes whatever is at `path` without following a link: a file, a link, a FIFO, a folder with its content.
// Whether it is gone.
bool removeWhateverIsAt(const Path& path) noexcept
{
    std::error_code error;
    // The error code is ignored because nothingAt() decides: a path that was already empty counts
    // as success, a partly removed folder does not.
    static_cast<void>(std::filesystem::remove_all(path, error));
    return nothingAt(path);
}

// Writes what is left of the file, or removes it when nothing is. Whether that happened: a failure (a full disk)
// leaves the file as it was, checked again at the next unlock.
[[nodiscard]] bool rewriteQuietly(const Path& vault, const std::vector<Entry>& entries) noexcept
{
    try {
        // An empty list is expressed by having no file: encoded, it would carry a count of 0,
        // which decode() refuses.
        if (entries.empty()) {
            VaultPendingRecoveryKey::drop(vault);
            return nothingAt(VaultPendingRecoveryKey::pendingURL(vault));
        }
        VornPrivateFile::atomicWrite(VaultPendingRecoveryKey::pendingURL(vault), VaultPendingRecoveryKey::encode(entries),
                                     privateFileMode);
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace

std::vector<std::uint8_t> VaultPendingRecoveryKey::encode(const std::vector<Entry>& entries)
{
    std::vector<std::uint8_t> bytes(magic.begin(), magic.end());
    // The count byte and the loop share one cap: of 6 entries the byte says 4 and the first 4 are
    // written. With the newest first, the oldest are the ones cut.
    bytes.push_back(static_cast<std::uint8_t>(std::min(entries.size(), maximumEntries)));
    for (std::size_t index = 0; index < entries.size() && index < maximumEntries; ++index) {
        const Entry& entry = entries[index];
        bytes.insert(bytes.end(), entry.vaultSalt.begin(), entry.vaultSalt.end());
        bytes.push_back(entry.replacedKeyslot.has_value() ? 1 : 0);
        if (entry.replacedKeyslot.has_value()) {
            bytes.insert(bytes.end(), entry.replacedKeyslot->begin(), entry.replacedKeyslot->end());
        }
        const auto size = static_cast<std::uint32_t>(entry.sealedKey.size());
        // Shifts of 24, 16, 8 and 0 put the high byte first: a size of 300 becomes 00 00 01 2C,
        // the order Reader::block() reads.
        for (int shift = 24; shift >= 0; shift -= 8) {
            bytes.push_back(static_cast<std::uint8_t>(size >> shift));
        }
        bytes.insert(bytes.end(), entry.sealedKey.begin(), entry.sealedKey.end());
    }
    return bytes;
}

std::optional<std::vector<Entry>> VaultPendingRecoveryKey::decode(std::span<const std::uint8_t> bytes)
{
    Reader reader(bytes);
    std::span<const std::uint8_t> prefix;
    std::uint8_t count = 0;
    // The order of the tests matters: `prefix` is compared only after take() has filled it, and
    // `count` only after byte() has read it. Bounding the count also bounds the allocation below.
    if (!reader.take(magic.size(), prefix) || !std::equal(prefix.begin(), prefix.end(), magic.begin(), magic.end(),
                                                          [](std::uint8_t a, char b) {
                                                              return a == static_cast<std::uint8_t>(b);
                                                          }) ||
        !reader.byte(count) || count == 0 || count > maximumEntries) {
        return std::nullopt;
    }
    std::vector<Entry> entries(count);
    for (Entry& entry : entries) {
        std::uint8_t hasDigest = 0;
        if (!reader.fixed(entry.vaultSalt) || !reader.byte(hasDigest) || hasDigest > 1) {
            return std::nullopt;
        }
        if (hasDigest == 1) {
            // emplace() has to come first, because fixed() writes into the contained array and an
            // empty optional has none.
            entry.replacedKeyslot.emplace();
            if (!reader.fixed(*entry.replacedKeyslot)) {
                return std::nullopt;
            }
        }
        if (!reader.block(entry.sealedKey)) {
            return std::nullopt;
        }
    }
    // Trailing bytes invalidate the whole file, so a truncated or extended entry list is not
    // partly accepted.
    if (!reader.atEnd()) {
        return std::nullopt;
    }
    return entries;
}

VaultPendingRecoveryKey::Path VaultPendingRecoveryKey::pendingURL(const Path& vault)
{
    return hiddenBesideKeyslot(vault, pendingSuffix);
}

VaultPendingRecoveryKey::Path VaultPendingRecoveryKey::legacyURL(const Path& vault)
{
    return hiddenBesideKeyslot(vault, legacySuffix);
}

std::optional<std::vector<std::uint8_t>> VaultPendingRecoveryKey::readQuietly(const Path& file,
                                                                                VornPrivateFile::Links links) noexcept
{
    try {
        std::error_code error;
        // symlink_status() does not follow links, so a dangling link passes this test and is left
        // to readRegularFile() and `links` to judge.
        if (!std::filesystem::exists(std::filesystem::symlink_status(file, error))) {
            return std::nullopt;
        }
        return VornPrivateFile::readRegularFile(file, maximumFileSize, links);
    } catch (...) {
        return std::nullopt;
    }
}

std::optional<std::vector<std::uint8_t>> VaultPendingRecoveryKey::readPendingFile(const Path& vault, bool& removed)
{
    const Path path = pendingURL(vault);
    std::error_code error;
    // readQuietly() gives the same empty answer for a missing and an unreadable file, so absence
    // is settled first; otherwise a missing file would be reported as removed.
    if (!std::filesystem::exists(std::filesystem::symlink_status(path, error))) {
        return std::nullopt;
    }
    std::optional<std::vector<std::uint8_t>> bytes = readQuietly(path);
    if (!bytes.has_value()) {
        removed = removeWhateverIsAt(path);
    }
    return bytes;
}

void VaultPendingRecoveryKey::removeLeftovers(const Path& vault) noexcept
{
    try {
        const Path keyslot = VaultRecoveryKeyslot::recoveryKeyslotURL(vault);
        const std::vector<std::string> ours = {vault.filename().string(), keyslot.filename().string(),
                                               pendingURL(vault).filename().string(),
                                               legacyURL(vault).filename().string()};
        // A bare file name such as "my.vault" has an empty parent path; "." names the working
        // directory it is in.
        const Path folder = vault.parent_path().empty() ? Path(".") : vault.parent_path();
        VornPrivateFile::removeTemporariesOf(folder, ours);
        // A vault or keyslot kept elsewhere through a link is staged beside its target.
        for (const Path& chosen : {vault, keyslot}) {
            // The inner try is per path, so a vault link that leads nowhere does not keep the
            // keyslot from its turn.
            try {
                const Path target = VornPrivateFile::followLinks(chosen);
                if (target != chosen) {
                    const std::vector<std::string> name = {target.filename().string()};
                    VornPrivateFile::removeTemporariesOf(target.parent_path().empty() ? Path(".") : target.parent_path(),
                                                         name);
                }
            } catch (const VornPrivateFile::FileError&) {
                // A link that leads nowhere has nothing staged beside its target.
            }
        }
    } catch (...) {
        // Looked at again at the next unlock or change.
    }
}

Digest VaultPendingRecoveryKey::digest(std::span<const std::uint8_t> bytes)
{
    return VornHash::sha256(bytes);
}

Entry VaultPendingRecoveryKey::makeEntry(std::string_view recoveryKey, const VaultSessionKey& vaultKey,
                                         std::optional<Digest> replacedKeyslot, VornRandomSource& random)
{
    const auto* text = reinterpret_cast<const std::uint8_t*>(recoveryKey.data());
    // The salt is stored in clear beside the sealed text, which lets lookUp() and confirm() pass
    // over entries of other vault keys without decrypting them.
    return Entry{vaultKey.salt(), replacedKeyslot,
                 VaultCryptoEngine::encryptRaw(std::span(text, recoveryKey.size()), vaultKey, random)};
}

// Only a reference is kept, so the store must outlive this object.
VaultPendingRecoveryKey::VaultPendingRecoveryKey(const VaultStore& store) noexcept : m_store(store) {}

VaultPendingRecoveryKey::Lookup VaultPendingRecoveryKey::lookUp(const Path& vault, const VaultSessionKey& vaultKey,
                                                                std::string_view password,
                                                                const CompletionHook& hook) const noexcept
{
    Lookup result;
    // This test must stay ahead of the cleanup below, which already removes files: under an
    // outdated session key nothing on disk may be touched.
    if (!isSealedUnder(vault, vaultKey)) {
        result.staleSession = true;
        return result;
    }
    try {
        removeLeftovers(vault);
        static_cast<void>(::unlink(legacyURL(vault).c_str()));
        const std::optional<std::vector<std::uint8_t>> bytes = readPendingFile(vault, result.removedUnreadable);
        if (!bytes.has_value()) {
            return result;
        }
        const std::optional<std::vector<Entry>> entries = decode(*bytes);
        const Path keyslotPath = VaultRecoveryKeyslot::recoveryKeyslotURL(vault);
        // The keyslot is read once before the loop, so the yield test and the digest test judge
        // each entry against the same bytes.
        const std::optional<std::vector<std::uint8_t>> keyslot = readQuietly(keyslotPath, VornPrivateFile::Links::follow);
        const std::optional<Digest> keyslotDigest =
            keyslot.has_value() ? std::optional<Digest>(digest(*keyslot)) : std::nullopt;
        std::optional<Entry> winner;
        // A file that does not decode becomes an empty list here: no winner is found and the
        // rewrite below removes the file.
        for (const Entry& entry : entries.value_or(std::vector<Entry>{})) {
            if (entry.vaultSalt != vaultKey.salt()) {
                continue; // another vault's, or a change that never took effect
            }
            VornSecureBuffer key;
            try {
                key = VaultCryptoEngine::decryptRaw(entry.sealedKey, vaultKey);
            } catch (const VaultCryptoError&) {
                continue; // tampered, or sealed under another key
            }
            // Opening the seal shows which key it was made with, not that the content is a valid
            // recovery key, so the text is checked too.
            if (!RecoveryKeyCodec::validate(key.view())) {
                continue;
            }
            // This comes before the digest test because a key that already opens the keyslot needs
            // no rewrite. The first match ends the search, so the newest usable entry wins.
            if (keyslot.has_value() && keyslotYields(*keyslot, key.view(), password)) {
                result.pending = CheckedKey{std::move(key), *keyslotDigest};
                winner = entry;
                break;
            }
            // Comparing the optionals covers both kinds of change: equal digests mean the old
            // keyslot is still in place, and two empty values mean there was none before and none
            // can be read now. One empty and one set never match.
            if (keyslotDigest == entry.replacedKeyslot) {
                // The change that made this key stopped before its keyslot was written: write it now, for the
                // password that opens the vault.
                const std::vector<std::uint8_t> written = RecoveryKeyCodec::wrapMasterPassword(
                    password, key.view(), m_store.kdfRounds(), m_store.randomSource());
                // The hook runs with the new keyslot wrapped but not written, so an exception from
                // it leaves the keyslot and the pending file as they were and ends in the outer
                // catch.
                if (hook) {
                    hook();
                }
                // Resolving the link first puts the new bytes at its target, so a keyslot kept
                // elsewhere stays there.
                VornPrivateFile::atomicWrite(VornPrivateFile::followLinks(keyslotPath), written, privateFileMode);
                result.completedKeyslot = true;
                // The digest is taken of the bytes just written, not of the keyslot read earlier,
                // so confirm() recognises the new file.
                result.pending = CheckedKey{std::move(key), digest(written)};
                winner = entry;
                break;
            }
        }
        // size() is evaluated only with a winner, which implies that `entries` is set. A winner
        // among 3 entries leads to a rewrite with 1, no winner to removal, and a winner that is
        // the sole entry to no write at all.
        if (!winner.has_value() || entries->size() > 1) {
            result.droppedStale =
                rewriteQuietly(vault, winner.has_value() ? std::vector<Entry>{*winner} : std::vector<Entry>{});
            result.keptForNextUnlock = !result.droppedStale;
        }
    } catch (...) {
        // Nothing was dropped: the file stays as it was for the next unlock (a keyslot that could not be completed
        // on a full disk is completed then).
        result.pending.reset();
        // The reset above withholds a key chosen before a later step threw. completedKeyslot keeps
        // its value, since a keyslot written by then stays written.
        result.keptForNextUnlock = true;
    }
    return result;
}

bool VaultPendingRecoveryKey::confirm(const Path& vault, const VaultSessionKey& vaultKey, std::string_view recoveryKey,
                                      const Digest& checkedKeyslot) const noexcept
{
    try {
        removeLeftovers(vault);
        bool removed = false;
        const std::optional<std::vector<std::uint8_t>> bytes = readPendingFile(vault, removed);
        const std::optional<std::vector<Entry>> entries =
            bytes.has_value() ? decode(*bytes) : std::optional<std::vector<Entry>>{};
        // Without a decodable file no key can be confirmed, so the remains are removed and the key
        // counts as stale.
        if (!entries.has_value()) {
            drop(vault);
            return false;
        }
        std::vector<Entry> rest;
        bool found = false;
        for (const Entry& entry : *entries) {
            bool same = false;
            // An entry with another salt, or one that fails to decrypt, leaves `same` false and is
            // carried over into `rest`.
            if (entry.vaultSalt == vaultKey.salt()) {
                try {
                    same = VaultCryptoEngine::decryptRaw(entry.sealedKey, vaultKey).view() == recoveryKey;
                } catch (const VaultCryptoError&) {
                }
            }
            // `found` accumulates over the whole list, because each entry holding this key is left
            // out of `rest`, not just the first.
            found = found || same;
            if (!same) {
                rest.push_back(entry);
            }
        }
        const std::optional<std::vector<std::uint8_t>> keyslot =
            readQuietly(VaultRecoveryKeyslot::recoveryKeyslotURL(vault), VornPrivateFile::Links::follow);
        // The entry goes before the verdict is reached, so a stale key loses its entry as well. A
        // failed write does not change the answer.
        static_cast<void>(rewriteQuietly(vault, rest));
        if (!found || !keyslot.has_value()) {
            return false;
        }
        if (digest(*keyslot) == checkedKeyslot) {
            return true; // the very keyslot the key was shown for, already known to yield the password
        }
        // Rewritten since (an unlock completed it for the same key): what counts is what it yields now.
        try {
            // The vault's password is not passed in, so the one the keyslot yields is tested by
            // deriving its key. This costs a full key derivation, hence the digest shortcut above.
            const VornSecureBuffer password = RecoveryKeyCodec::unwrapMasterPassword(*keyslot, recoveryKey);
            return derivesKey(password.view(), vaultKey);
        } catch (...) {
            return false;
        }
    } catch (...) {
        return false;
    }
}

bool VaultPendingRecoveryKey::isSealedUnder(const Path& vault, const VaultSessionKey& vaultKey) noexcept
{
    // O_NONBLOCK keeps open() from hanging on a FIFO that has no writer; O_CLOEXEC keeps the
    // descriptor out of programs started meanwhile.
    const VornFileDescriptor file(::open(vault.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    std::array<std::uint8_t, VaultHeader::minimumEnvelopeSize> start{};
    std::size_t filled = 0;
    // read() may return fewer bytes than asked for, so the loop goes on until the buffer is full.
    // An end of file before that means the file is too short for a header.
    while (file.isOpen() && filled < start.size()) {
        const ssize_t got = ::read(file.get(), start.data() + filled, start.size() - filled);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return false;
        }
        filled += static_cast<std::size_t>(got);
    }
    try {
        const VaultEnvelopeHeader header = VaultHeader::decode(std::span<const std::uint8_t>(start.data(), filled));
        // Both values have to match, since the same password and salt with another round count
        // derive a different key.
        return header.salt == vaultKey.salt() && header.kdfRounds == vaultKey.kdfRounds();
    } catch (...) {
        return false;
    }
}

void VaultPendingRecoveryKey::drop(const Path& vault) noexcept
{
    try {
        // The results are ignored because a missing file is a normal case. The surrounding try is
        // for building the paths, which can throw inside this noexcept function.
        static_cast<void>(::unlink(pendingURL(vault).c_str()));
        static_cast<void>(::unlink(legacyURL(vault).c_str()));
    } catch (...) {
    }
}
