#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "kelo/core/models/VaultAttachmentError.h"
#include "kelo/core/models/VaultCoding.h"
#include "kelo/core/models/VaultField.h"
#include "kelo/core/models/VaultJsonWriter.h"
#include "vornkit/core/VornClock.h"
#include "vornkit/core/VornUUID.h"
#include "vornkit/core/VornRandomSource.h"

// One file held inline in an item, content included. Decoding requires all seven keys and applies none of
// the size or digest rules: what is stored is kept as stored.
struct VaultAttachment {
    static constexpr std::int64_t maxFileSizeBytes = 10 * 1024 * 1024;
    static constexpr std::string_view defaultMimeType = "application/octet-stream";

    VornUUID id;
    std::string filename;
    std::string mimeType;
    std::int64_t sizeBytes = 0;
    std::string sha256; // 64 lower-case hexadecimal digits of the content's SHA-256
    std::vector<std::uint8_t> data;
    std::chrono::sys_seconds addedAt;

    // Reads a regular file (never more than the limit plus one byte, so a FIFO or device cannot hang or
    // exhaust memory). Throws VornPrivateFile::FileError when the file cannot be read, VaultAttachmentError
    // when it is empty or larger than the limit. `filename` is the file's name with each invalid UTF-8
    // sequence replaced by U+FFFD; `addedAt` is the clock's whole second.
    [[nodiscard]] static VaultAttachment make(const std::filesystem::path& file,
                                              const VornClock& clock,
                                              VornRandomSource& random);

    // The full constructor: refuses empty content and content above the limit; derives `sizeBytes` and
    // `sha256` from `data` when they are not given (given ones are kept unchecked).
    [[nodiscard]] static VaultAttachment create(VornUUID id, std::string filename, std::string mimeType,
                                                std::optional<std::int64_t> sizeBytes,
                                                std::optional<std::string> sha256, std::vector<std::uint8_t> data,
                                                std::chrono::sys_seconds addedAt);

    [[nodiscard]] static std::string computeSHA256(std::span<const std::uint8_t> bytes);
    // MIME type for a file name's extension from a built-in table (case-insensitive); the default type for
    // a name without an extension or with an unknown one.
    [[nodiscard]] static std::string mimeTypeForFilename(std::string_view filename);

    [[nodiscard]] bool operator==(const VaultAttachment& other) const;

    [[nodiscard]] VaultCoding::Json toJson() const;
    // The same JSON as toJson(), written straight into the vault's text.
    void writeJson(VaultJsonWriter& writer) const;
    [[nodiscard]] static VaultAttachment fromJson(const VaultCoding::Json& json,
                                                  const std::string& path = "attachment");
};

void to_json(nlohmann::json& json, const VaultAttachment& attachment);
void from_json(const nlohmann::json& json, VaultAttachment& attachment);

// The stored keys, in the order decoding checks them (see VaultRecordFields in VaultField.h).
template <>
struct VaultRecordFields<VaultAttachment> {
    static constexpr bool lenient = false;
    static constexpr std::tuple fields{
        vaultField("id", &VaultAttachment::id),
        vaultField("filename", &VaultAttachment::filename),
        vaultField("mimeType", &VaultAttachment::mimeType),
        vaultField("sizeBytes", &VaultAttachment::sizeBytes),
        vaultField("sha256", &VaultAttachment::sha256),
        vaultField("data", &VaultAttachment::data),
        vaultField("addedAt", &VaultAttachment::addedAt),
    };
};
