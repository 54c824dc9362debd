#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

#include <nlohmann/json_fwd.hpp>

// What stands for a security-scoped bookmark on this system, where no sandbox guards files: the file's
// standardised absolute path and its identity (device and inode) when the bookmark was made.
struct VornSecurityBookmark {
    std::filesystem::path path;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;

    // The file at `path` as it stands now; throws std::filesystem::filesystem_error when it cannot be examined.
    [[nodiscard]] static VornSecurityBookmark create(const std::filesystem::path& path);
    // Absolute, with "." and ".." segments resolved lexically (symbolic links are kept) and no trailing separator.
    [[nodiscard]] static std::filesystem::path standardizedPath(const std::filesystem::path& path);

    struct Resolution {
        std::filesystem::path path;
        // The path now names another file than the one bookmarked (replaced, or saved anew by an editor).
        bool isStale = false;
        bool operator==(const Resolution&) const = default;
    };
    // Nothing when nothing exists at the path any more.
    [[nodiscard]] std::optional<Resolution> resolve() const;

    bool operator==(const VornSecurityBookmark&) const = default;
};

// {"path": text, "device": whole number >= 0, "inode": whole number >= 0}; reading throws VornJson::Error for
// a missing key or any other shape.
void to_json(nlohmann::json& json, const VornSecurityBookmark& bookmark);
void from_json(const nlohmann::json& json, VornSecurityBookmark& bookmark);
