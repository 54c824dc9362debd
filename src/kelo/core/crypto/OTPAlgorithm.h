#pragma once

#include <array>
#include <optional>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

// The HMAC hash of a one-time-password setup.
enum class OTPAlgorithm { sha1, sha256, sha512 };

inline constexpr std::array<OTPAlgorithm, 3> otpAlgorithmAllCases{OTPAlgorithm::sha1, OTPAlgorithm::sha256,
                                                                  OTPAlgorithm::sha512};

// "SHA1", "SHA256", "SHA512".
[[nodiscard]] std::string_view rawValue(OTPAlgorithm algorithm) noexcept;
namespace OTPAlgorithms {
// Exactly one of the three raw values, case-sensitively; nothing otherwise.
[[nodiscard]] std::optional<OTPAlgorithm> fromRaw(std::string_view raw) noexcept;
} // namespace OTPAlgorithms
// The lenient reader used for URI parameters: SHA256/SHA-256 and SHA512/SHA-512 in any case and with
// surrounding white space; everything else, and no text, is SHA-1.
[[nodiscard]] OTPAlgorithm otpAlgorithmFrom(std::optional<std::string_view> name);

void to_json(nlohmann::json& json, OTPAlgorithm algorithm);
// Throws VornJson::Error for anything but the three raw values.
void from_json(const nlohmann::json& json, OTPAlgorithm& algorithm);
