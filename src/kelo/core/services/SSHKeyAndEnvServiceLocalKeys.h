#pragma once

#include <filesystem>
#include <optional>
#include <vector>

#include "kelo/core/services/LocalSSHKeyFile.h"

// The key pairs in the user's SSH folder, read from their public halves; private keys are never opened.
namespace SSHKeyAndEnvService {

// The visible ".pub" files (any letter case) of `sshDirectory` (nothing: ~/.ssh), sorted by name ignoring
// letter case under the current locale. Never throws: what cannot be listed or read is left out.
[[nodiscard]] std::vector<LocalSSHKeyFile> listLocalSSHKeys(const std::optional<std::filesystem::path>& sshDirectory);

} // namespace SSHKeyAndEnvService
