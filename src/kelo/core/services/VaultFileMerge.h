#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>

#include "kelo/core/crypto/VaultSessionKey.h"
#include "kelo/core/models/VaultDocument.h"
#include "kelo/core/models/VaultDocumentChanges.h"
#include "kelo/core/models/VaultDocumentMerge.h"
#include "kelo/core/services/VaultStore.h"

// Carries a session's changes onto its vault file as another program left it and writes the result, sealed only
// under the secret the file uses now: with the session's key while the file still opens with it, else with a key
// from the password the user gave for the file as it is now. Nothing is ever written under a secret the file no
// longer uses.
namespace VaultFileMerge {

struct Outcome {
    // What was written and what the merge did, for telling the user.
    VaultDocumentMerge::Result merged;
    // The key the file is sealed with now: the session's, or the one derived from the given password (the
    // caller's from now on).
    std::shared_ptr<VaultSessionKey> sessionKey;
};

// Reads the file at `vault` as it is now, carries `changes` (the session's since its last read or write, of
// `session`) onto it and writes the result, checked against the file as it was read. Without `password` the file
// must open with `sessionKey` (VaultCryptoError::authenticationFailed otherwise); with it, the file is opened with
// the password and its key returned. `read`: the file as just read with `sessionKey`, taken instead of reading it
// again (ignored with `password`). The file's owner then holds the file as written; on any failure it holds what
// it held before, and the file is as it was.
[[nodiscard]] Outcome mergeOntoFile(const VaultStore& store, const std::filesystem::path& vault,
                                    const VaultDocument& session, const VaultDocumentChanges& changes,
                                    const std::shared_ptr<VaultSessionKey>& sessionKey,
                                    std::optional<std::string_view> password, std::string_view keptCopySuffix,
                                    std::optional<VaultStore::ReadBack> read = std::nullopt);

} // namespace VaultFileMerge
