/*
 * Computes SHA digests, HMACs and hex text on top of OpenSSL. The free functions take the whole
 * input at once, while Sha256 keeps an OpenSSL context between calls so that input can arrive in
 * pieces: construct, update as often as needed, then finish once. digestSize sizes the output
 * buffers and engine picks the OpenSSL method from the same enum value, so their two switches have
 * to agree. A failure reported by OpenSSL is thrown as std::logic_error.
 */
#include "vornkit/security/VornHash.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <stdexcept>

namespace VornHash {
namespace {

const EVP_MD* engine(Algorithm algorithm)
{
    switch (algorithm) {
    case Algorithm::sha1: return EVP_sha1();
    case Algorithm::sha256: return EVP_sha256();
    case Algorithm::sha512: return EVP_sha512();
    }
    throw std::logic_error("unknown hash algorithm");
}

} // namespace

// A value outside the enum gives 0 here, since noexcept rules out a throw. In digest and hmac,
// engine then throws for that same value before OpenSSL is called with the empty buffer.
std::size_t digestSize(Algorithm algorithm) noexcept
{
    switch (algorithm) {
    case Algorithm::sha1: return sha1Size;
    case Algorithm::sha256: return sha256Size;
    case Algorithm::sha512: return sha512Size;
    }
    return 0;
}

std::vector<std::uint8_t> digest(Algorithm algorithm, std::span<const std::uint8_t> data)
{
    std::vector<std::uint8_t> out(digestSize(algorithm));
    unsigned int length = 0;
    // EVP_Digest is not told how large the buffer is and writes as many bytes as the method
    // produces, 64 for sha512, so the buffer must have its full size beforehand. The length
    // comparison confirms that digestSize and engine agree.
    if (EVP_Digest(data.data(), data.size(), out.data(), &length, engine(algorithm), nullptr) != 1 ||
        length != out.size()) {
        throw std::logic_error("digest failed");
    }
    return out;
}

std::array<std::uint8_t, sha256Size> sha256(std::span<const std::uint8_t> data)
{
    std::array<std::uint8_t, sha256Size> out{};
    unsigned int length = 0;
    if (EVP_Digest(data.data(), data.size(), out.data(), &length, EVP_sha256(), nullptr) != 1) {
        throw std::logic_error("sha256 failed");
    }
    return out;
}

std::array<std::uint8_t, sha256Size> sha256(std::string_view text)
{
    return sha256(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

std::vector<std::uint8_t> hmac(Algorithm algorithm, std::span<const std::uint8_t> key,
                               std::span<const std::uint8_t> data)
{
    std::vector<std::uint8_t> out(digestSize(algorithm));
    unsigned int length = 0;
    // An empty span may hold a null pointer. The address of this static byte gives OpenSSL a
    // non-null key pointer, and with a length of 0 the byte does not become part of the key.
    static const std::uint8_t empty = 0;
    const unsigned char* keyBytes = key.empty() ? &empty : key.data();
    if (HMAC(engine(algorithm), keyBytes, static_cast<int>(key.size()), data.data(), data.size(), out.data(),
             &length) == nullptr ||
        length != out.size()) {
        throw std::logic_error("hmac failed");
    }
    return out;
}

Sha256::Sha256() : m_context(EVP_MD_CTX_new())
{
    if (m_context == nullptr || EVP_DigestInit_ex(static_cast<EVP_MD_CTX*>(m_context), EVP_sha256(), nullptr) != 1) {
        // The destructor does not run when a constructor throws, so the context is released here.
        // EVP_MD_CTX_free accepts null, which covers a failed allocation too.
        EVP_MD_CTX_free(static_cast<EVP_MD_CTX*>(m_context));
        throw std::logic_error("sha256 init failed");
    }
}

Sha256::~Sha256()
{
    EVP_MD_CTX_free(static_cast<EVP_MD_CTX*>(m_context));
}

void Sha256::update(std::span<const std::uint8_t> data)
{
    if (EVP_DigestUpdate(static_cast<EVP_MD_CTX*>(m_context), data.data(), data.size()) != 1) {
        throw std::logic_error("sha256 update failed");
    }
}

// Finalising ends the context's computation and nothing here initialises it again, so an object
// yields one digest and takes no update afterwards.
std::array<std::uint8_t, sha256Size> Sha256::finish()
{
    std::array<std::uint8_t, sha256Size> out{};
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(static_cast<EVP_MD_CTX*>(m_context), out.data(), &length) != 1) {
        throw std::logic_error("sha256 final failed");
    }
    return out;
}

std::string hex(std::span<const std::uint8_t> bytes)
{
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (const std::uint8_t b : bytes) {
        // High nibble first, and a leading zero is kept: 0x0a becomes "0a", so the text is exactly
        // twice as long as the input.
        out.push_back(digits[b >> 4]);
        out.push_back(digits[b & 0x0f]);
    }
    return out;
}

} // namespace VornHash
