#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "kelo/core/models/VaultItem.h"
#include "vornkit/core/VornSecureBuffer.h"

// Export in the unencrypted JSON format of the Bitwarden password manager.
namespace ImportExportEngine {

// The UTF-8 bytes of one document with every item, in the given order: payment cards as type 3, secure notes as
// type 2, every other kind as a type 1 login (an env bundle's .env text joined to its notes). Pretty-printed
// with two-space indentation, keys in ascending order, "/" written as "\/", non-ASCII characters unescaped.
// Tags, environment, dates, history, attachments and SSH, database and passkey fields are not written.
// Cannot fail.
[[nodiscard]] VornSecureBuffer exportBitwardenJSON(const std::vector<VaultItem>& items);

// Writes exportBitwardenJSON(items) to `target` as a new owner-only (0600) file that replaces the target
// atomically; the folder keeps its mode. Throws VornPrivateFile::FileError when it cannot be written.
void exportBitwardenJSONFile(const std::vector<VaultItem>& items, const std::filesystem::path& target);

} // namespace ImportExportEngine
