#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

// The binary public key of an OpenSSH key line (RFC 4253 section 6.6 and the OpenSSH extensions): a
// length-prefixed key type and the fields that type defines.
namespace SSHPublicKeyBlob {

// No public key of a known type comes near this (a 16384-bit RSA key is about 2 kB).
inline constexpr std::size_t maximumBytes = 16 * 1024;

// True when `blob` is one whole public key of a type this reader knows, its type string is `lineType` and every
// field is present, in range and in canonical form, with no byte left over: what `ssh-keygen -l` would also take
// as a key and hash byte for byte. Certificates and unknown types are refused.
[[nodiscard]] bool isWellFormed(std::string_view lineType, std::span<const std::uint8_t> blob);

} // namespace SSHPublicKeyBlob
