/*
 * Declares one-shot digests and HMACs, an incremental SHA-256 and a hex encoder. Functions that
 * take an Algorithm return a vector because the size is known only at run time; the SHA-256 ones
 * return a fixed array.
 */
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Digests and HMACs over byte ranges. Callers never see the crypto library.
namespace VornHash {

enum class Algorithm { sha1, sha256, sha512 };

inline constexpr std::size_t sha1Size = 20;
inline constexpr std::size_t sha256Size = 32;
inline constexpr std::size_t sha512Size = 64;

[[nodiscard]] std::size_t digestSize(Algorithm algorithm) noexcept;
[[nodiscard]] std::vector<std::uint8_t> digest(Algorithm algorithm, std::span<const std::uint8_t> data);
[[nodiscard]] std::array<std::uint8_t, sha256Size> sha256(std::span<const std::uint8_t> data);
[[nodiscard]] std::array<std::uint8_t, sha256Size> sha256(std::string_view text);
[[nodiscard]] std::vector<std::uint8_t> hmac(Algorithm algorithm, std::span<const std::uint8_t> key,
                                             std::span<const std::uint8_t> data);

// Incremental SHA-256, for files read in chunks.
class Sha256 {
public:
    Sha256();
    ~Sha256();
    // Each object owns its context and frees it in the destructor, so a copy would free it twice.
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;
    void update(std::span<const std::uint8_t> data);
    [[nodiscard]] std::array<std::uint8_t, sha256Size> finish();

private:
    // Really an EVP_MD_CTX*, kept as void* so that this header needs no OpenSSL include.
    void* m_context;
};

// Lower-case hexadecimal.
[[nodiscard]] std::string hex(std::span<const std::uint8_t> bytes);

} // namespace VornHash
