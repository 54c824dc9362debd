/*
 * Finds the command-line tool in an ordered candidate list and keeps a symbolic link to it at one
 * path. The object holds only the paths given at construction, so each query reads the disk
 * afresh. installOrRepair takes its target from bundledTool, checks what occupies the link path,
 * then stages a new link and renames it into place. File system errors come back in an Outcome,
 * which message turns into the user's text.
 */
#include "kelo/app/services/KeloCommandLineLink.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "vornkit/core/VornUUID.h"
#include "vornkit/files/VornPaths.h"
#include "vornkit/language/VornText.h"

namespace {

bool isExecutableFile(const std::filesystem::path& path)
{
    struct stat info {};
    // stat follows links, so a dangling one fails here. The regular-file test is needed because
    // X_OK also succeeds on a folder that may be searched.
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

std::filesystem::path runningProgramFolder()
{
    return VornPaths::runningProgram().parent_path();
}

} // namespace

KeloCommandLineLink::KeloCommandLineLink(std::filesystem::path linkPath,
                                         std::vector<std::filesystem::path> toolCandidates)
    : m_linkPath(std::move(linkPath)), m_candidates(std::move(toolCandidates))
{
}

std::filesystem::path KeloCommandLineLink::linkPathIn(const std::filesystem::path& home)
{
    return home / ".local/bin/vornkelo";
}

std::vector<std::filesystem::path> KeloCommandLineLink::standardToolCandidates(const std::filesystem::path& home)
{
    std::vector<std::filesystem::path> candidates;
    // An empty folder would leave a bare relative name, looked up in whatever the current
    // directory is.
    if (const auto folder = runningProgramFolder(); !folder.empty()) {
        candidates.push_back(folder / toolName);
    }
    candidates.push_back(home / ".local/lib/vornkelo" / toolName);
    candidates.push_back(std::filesystem::path("/usr/local/bin") / toolName);
    candidates.push_back(std::filesystem::path("/usr/bin") / toolName);
    return candidates;
}

std::optional<std::filesystem::path> KeloCommandLineLink::bundledTool() const
{
    for (const auto& candidate : m_candidates) {
        if (isExecutableFile(candidate)) {
            return candidate;
        }
    }
    return std::nullopt;
}

bool KeloCommandLineLink::isInstalled() const { return isExecutableFile(m_linkPath); }

KeloCommandLineLink::Outcome KeloCommandLineLink::installOrRepair() const
{
    // Looked up before anything is written, so toolNotFound leaves the disk as it was.
    const std::optional<std::filesystem::path> tool = bundledTool();
    if (!tool) {
        return {Status::toolNotFound, {}};
    }
    std::error_code error;
    // A relative link target is resolved from the link's own folder, not the current directory, so
    // the path is made absolute first.
    const std::filesystem::path target = std::filesystem::absolute(*tool, error);
    if (error) {
        return {Status::failed, error.message()};
    }
    const std::filesystem::path folder = m_linkPath.parent_path();
    std::filesystem::create_directories(folder, error);
    if (error) {
        return {Status::failed, error.message()};
    }

    struct stat info {};
    // lstat sees the link itself; stat would report a dangling link as ENOENT, and the path would
    // seem free.
    if (::lstat(m_linkPath.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode)) {
            return {Status::occupiedByFolder, {}};
        }
        if (!S_ISLNK(info.st_mode)) {
            return {Status::occupiedByFile, {}};
        }
        // Reads the stored target without following it, so a link to a deleted
        // /opt/old/vornkelo-cli still counts as ours and is repaired, while one to /usr/bin/vim
        // gives occupiedByOtherLink.
        const std::filesystem::path old = std::filesystem::read_symlink(m_linkPath, error);
        if (error) {
            return {Status::failed, error.message()};
        }
        if (old.filename() != toolName) {
            return {Status::occupiedByOtherLink, {}};
        }
    } else if (errno != ENOENT) {
        // ENOENT means the path is free and the work goes on; another error, such as EACCES,
        // leaves its state unknown, so nothing is replaced.
        return {Status::failed, std::error_code(errno, std::generic_category()).message()};
    }

    // A new link under a private name, renamed over the path: an old link of ours is replaced in one step. The
    // path is checked once more just before, since a rename would also replace a user's file.
    const std::string suffix = VornUUID::random().lowercaseString();
    // Staged in the link's own folder, since rename cannot cross file systems. For bin/vornkelo
    // the name is bin/.vornkelo.link- plus the UUID.
    const std::filesystem::path staged = folder / ("." + m_linkPath.filename().string() + ".link-" + suffix);
    std::filesystem::create_symlink(target, staged, error);
    if (error) {
        return {Status::failed, error.message()};
    }
    if (::lstat(m_linkPath.c_str(), &info) == 0 && !S_ISLNK(info.st_mode)) {
        std::filesystem::remove(staged, error);
        return {S_ISDIR(info.st_mode) ? Status::occupiedByFolder : Status::occupiedByFile, {}};
    }
    std::filesystem::rename(staged, m_linkPath, error);
    if (error) {
        // The text is taken first because remove overwrites error, and a successful cleanup would
        // clear the reason.
        const std::string reason = error.message();
        std::filesystem::remove(staged, error);
        return {Status::failed, reason};
    }
    return {Status::linked, {}};
}

std::string KeloCommandLineLink::message(const Outcome& outcome, VornLanguage language)
{
    switch (outcome.status) {
    case Status::linked:
        return vornText("Linked ~/.local/bin/vornkelo -> VornKelo", "~/.local/bin/vornkelo bağlantısı kuruldu",
                        language);
    case Status::toolNotFound:
        return vornText("Bundled vornkelo CLI binary not found. Run build-local first.",
                        "Dahili vornkelo CLI ikilisi bulunamadı. Önce build-local çalıştırın.", language);
    case Status::occupiedByFile:
    case Status::occupiedByOtherLink:
        return vornText("~/.local/bin/vornkelo already exists and was not made by VornKelo; it was left as it is. "
                        "Move it away to link the command-line tool.",
                        "~/.local/bin/vornkelo zaten var ve VornKelo tarafından oluşturulmadı; olduğu gibi bırakıldı. "
                        "Komut satırı aracını bağlamak için onu başka bir yere taşıyın.",
                        language);
    case Status::occupiedByFolder:
        return vornText("~/.local/bin/vornkelo is a folder; it was left as it is. Move it away to link the "
                        "command-line tool.",
                        "~/.local/bin/vornkelo bir klasör; olduğu gibi bırakıldı. Komut satırı aracını bağlamak için "
                        "onu başka bir yere taşıyın.",
                        language);
    case Status::failed:
        break;
    }
    // Only failed gets here; its system text is shown as it is, whatever the language.
    return outcome.systemReason;
}
