#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

#include "vornkit/localization/LoadedLanguageCatalog.h"

// Reading language pack files ("<code>.json" and "<code>.json.lzfse"). Pack files come from outside the program:
// the file and its decompressed content are both capped at `maximumBytes`.
namespace VornLocalizationPackFile {

inline constexpr std::uint64_t maximumBytes = 32U * 1024U * 1024U;

struct Entries {
    VornStringMap strings;
    VornStringMap templates;
};

// The file's JSON bytes, decompressed when its extension is "lzfse" (any case). Throws
// VornPrivateFile::FileError when it cannot be read or is too large, VornLZFSEError when decompression fails.
[[nodiscard]] std::vector<std::uint8_t> readJSONBytes(const std::filesystem::path& file);

// What one file gives a catalog: a pack with strings or templates, else a flat map of text to translation.
// Entries with empty values are left out. Nothing when the JSON is neither.
[[nodiscard]] std::optional<Entries> decodeCatalogEntries(std::span<const std::uint8_t> json);

// Custom overrides: a flat map of text to text, else a pack's strings (its templates are ignored). Throws the
// pack decoder's VornJson::Error when the JSON is neither.
[[nodiscard]] VornStringMap decodeOverrides(std::span<const std::uint8_t> json);

} // namespace VornLocalizationPackFile
