#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "vornkit/core/VornSecureBuffer.h"

// The framework's keyring operations on the session's Secret Service. Types that need a keyring take a
// `VornKeychain&` so tests can hand them an in-memory one; these functions are for the programs' wiring.
namespace VornKeychainStore {

void save(std::string_view secret, std::string_view service, std::string_view account);
[[nodiscard]] std::optional<VornSecureBuffer> load(std::string_view service, std::string_view account);
void remove(std::string_view service, std::string_view account) noexcept;

} // namespace VornKeychainStore
