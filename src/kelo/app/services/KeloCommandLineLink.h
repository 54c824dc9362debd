#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vornkit/language/VornLanguage.h"

// The link ~/.local/bin/vornkelo to the command-line tool that ships beside the application. Only a link this
// application made (a symbolic link to a program named vornkelo-cli, working or not) is ever replaced; a file,
// a folder or a link of the user's own at that path is left alone.
class KeloCommandLineLink {
public:
    static constexpr std::string_view toolName = "vornkelo-cli";

    enum class Status {
        linked,
        toolNotFound,
        occupiedByFile,
        occupiedByFolder,
        occupiedByOtherLink,
        failed,
    };

    struct Outcome {
        Status status = Status::failed;
        // The system's reason when `failed`.
        std::string systemReason;
        bool operator==(const Outcome&) const = default;
    };

    // `linkPath` is usually linkPathIn(home); `toolCandidates` in the order they are tried.
    KeloCommandLineLink(std::filesystem::path linkPath, std::vector<std::filesystem::path> toolCandidates);

    // home + ".local/bin/vornkelo".
    [[nodiscard]] static std::filesystem::path linkPathIn(const std::filesystem::path& home);
    // The tool beside the running program first, then the usual install folders.
    [[nodiscard]] static std::vector<std::filesystem::path> standardToolCandidates(const std::filesystem::path& home);

    [[nodiscard]] const std::filesystem::path& linkPath() const noexcept { return m_linkPath; }
    // The first candidate that is an executable regular file.
    [[nodiscard]] std::optional<std::filesystem::path> bundledTool() const;
    // The link path names an executable file, links followed.
    [[nodiscard]] bool isInstalled() const;
    // Makes or repairs the link, replacing an old link of ours in one step.
    [[nodiscard]] Outcome installOrRepair() const;

    // The toast for an outcome.
    [[nodiscard]] static std::string message(const Outcome& outcome, VornLanguage language);

private:
    std::filesystem::path m_linkPath;
    std::vector<std::filesystem::path> m_candidates;
};
