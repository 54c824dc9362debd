#include "kelo/core/crypto/VaultKeyDerivation.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/sha.h>

#include <algorithm>
#include <climits>
#include <cstring>

#include "kelo/core/crypto/VaultCryptoError.h"
#include "vornkit/core/VornSecureBuffer.h"

namespace VaultCryptoEngine::detail {

std::int32_t libraryStatus() noexcept
{
    const unsigned long code = ERR_get_error();
    ERR_clear_error();
    return code == 0 ? -1 : static_cast<std::int32_t>(code & 0x7fffffffUL);
}

namespace {

constexpr std::size_t sha256BlockSize = 64;
constexpr std::size_t sha256Size = 32;
constexpr std::size_t sha256Words = 8;

// OpenSSL 3 marks the low-level SHA-256 calls deprecated; the block function is what makes precomputed HMAC
// states possible, and it is the same code the high-level calls run.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

void storeBigEndian(std::uint32_t word, std::uint8_t* out) noexcept
{
    out[0] = static_cast<std::uint8_t>(word >> 24);
    out[1] = static_cast<std::uint8_t>(word >> 16);
    out[2] = static_cast<std::uint8_t>(word >> 8);
    out[3] = static_cast<std::uint8_t>(word);
}

// HMAC-SHA256 with the key's inner and outer states computed once: after that, an HMAC of a 32-byte message is
// exactly two compressions, which is all each PBKDF2 round needs.
class PrecomputedHMAC {
public:
    explicit PrecomputedHMAC(std::span<const std::uint8_t> key)
    {
        std::uint8_t block[sha256BlockSize] = {};
        if (key.size() > sha256BlockSize) {
            SHA256(key.data(), key.size(), block);
        } else if (!key.empty()) {
            std::memcpy(block, key.data(), key.size());
        }
        std::uint8_t pad[sha256BlockSize];
        for (std::size_t i = 0; i < sha256BlockSize; ++i) {
            pad[i] = block[i] ^ 0x36;
        }
        SHA256_Init(&m_inner);
        SHA256_Update(&m_inner, pad, sha256BlockSize);
        for (std::size_t i = 0; i < sha256BlockSize; ++i) {
            pad[i] = block[i] ^ 0x5c;
        }
        SHA256_Init(&m_outer);
        SHA256_Update(&m_outer, pad, sha256BlockSize);
        vornSecureWipe(block, sizeof block);
        vornSecureWipe(pad, sizeof pad);
        // The one block of a 32-byte message after a key block: message, 0x80, zeros, length 768 bits.
        m_block[sha256Size] = 0x80;
        m_block[sha256BlockSize - 2] = 0x03;
    }
    ~PrecomputedHMAC()
    {
        vornSecureWipe(&m_inner, sizeof m_inner);
        vornSecureWipe(&m_outer, sizeof m_outer);
        vornSecureWipe(&m_work, sizeof m_work);
        vornSecureWipe(m_block, sizeof m_block);
    }
    PrecomputedHMAC(const PrecomputedHMAC&) = delete;
    PrecomputedHMAC& operator=(const PrecomputedHMAC&) = delete;

    // The HMAC of any message, the ordinary way (the first PBKDF2 round, over salt and block index).
    void mac(std::span<const std::uint8_t> message, std::uint8_t* out)
    {
        m_work = m_inner;
        SHA256_Update(&m_work, message.data(), message.size());
        SHA256_Final(out, &m_work);
        m_work = m_outer;
        SHA256_Update(&m_work, out, sha256Size);
        SHA256_Final(out, &m_work);
    }

    // The HMAC of a 32-byte message in place: two compressions.
    void macOfDigest(std::uint8_t* digest)
    {
        std::memcpy(m_block, digest, sha256Size);
        compressFrom(m_inner);
        compressFrom(m_outer);
        std::memcpy(digest, m_block, sha256Size);
    }

private:
    // One compression of m_block from `start`; the resulting digest replaces the message part of m_block.
    void compressFrom(const SHA256_CTX& start)
    {
        std::memcpy(m_work.h, start.h, sizeof m_work.h);
        SHA256_Transform(&m_work, m_block);
        for (std::size_t i = 0; i < sha256Words; ++i) {
            storeBigEndian(m_work.h[i], m_block + 4 * i);
        }
    }

    SHA256_CTX m_inner{};
    SHA256_CTX m_outer{};
    SHA256_CTX m_work{};
    std::uint8_t m_block[sha256BlockSize] = {};
};

#pragma GCC diagnostic pop

} // namespace

VornSecureBuffer deriveKeyPrecomputed(std::string_view password, std::span<const std::uint8_t> salt,
                                      std::uint32_t rounds, std::size_t outputSize)
{
    if (rounds == 0 || rounds > INT_MAX || salt.size() > INT_MAX || outputSize > INT_MAX) {
        throw VaultCryptoError::keyDerivationFailed(-1);
    }
    PrecomputedHMAC hmac(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(password.data()),
                                                       password.size()));
    VornSecureBuffer output(outputSize);
    // Salt then the block's 32-bit big-endian index, in a wiping buffer.
    VornSecureBuffer first(salt.size() + 4);
    std::copy(salt.begin(), salt.end(), first.data());
    std::uint8_t u[sha256Size];
    std::uint8_t t[sha256Size];
    std::uint32_t index = 1;
    for (std::size_t offset = 0; offset < outputSize; offset += sha256Size, ++index) {
        storeBigEndian(index, first.data() + salt.size());
        hmac.mac(first.bytes(), u);
        std::memcpy(t, u, sha256Size);
        for (std::uint32_t round = 1; round < rounds; ++round) {
            hmac.macOfDigest(u);
            for (std::size_t i = 0; i < sha256Size; ++i) {
                t[i] ^= u[i];
            }
        }
        std::memcpy(output.data() + offset, t, std::min(sha256Size, outputSize - offset));
    }
    vornSecureWipe(u, sizeof u);
    vornSecureWipe(t, sizeof t);
    return output;
}

VornSecureBuffer deriveKey(std::string_view password, std::span<const std::uint8_t> salt, std::uint32_t rounds,
                           std::size_t outputSize)
{
    if (rounds == 0 || rounds > INT_MAX || salt.size() > INT_MAX || outputSize > INT_MAX) {
        throw VaultCryptoError::keyDerivationFailed(-1);
    }
    // The password's UTF-8 bytes exactly as given, in a buffer wiped on every path.
    const VornSecureBuffer passwordCopy(password);
    VornSecureBuffer output(outputSize);
    static const std::uint8_t emptyInput = 0;
    const char* passwordBytes =
        passwordCopy.empty() ? reinterpret_cast<const char*>(&emptyInput) : reinterpret_cast<const char*>(passwordCopy.data());
    const std::uint8_t* saltBytes = salt.empty() ? &emptyInput : salt.data();
    if (PKCS5_PBKDF2_HMAC(passwordBytes, static_cast<int>(passwordCopy.size()), saltBytes, static_cast<int>(salt.size()),
                          static_cast<int>(rounds), EVP_sha256(), static_cast<int>(outputSize), output.data()) != 1) {
        output.wipe();
        throw VaultCryptoError::keyDerivationFailed(libraryStatus());
    }
    return output;
}

} // namespace VaultCryptoEngine::detail
