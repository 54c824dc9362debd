/*
 * Finds the vault file, obtains the master password and unlocks the vault for the commands.
 * `loadUnlockedVault` sets the order: check the path option, resolve the path, make sure the file
 * exists, read the password, then decode. Each failure is reported through the context right where
 * it occurs and comes back as an empty optional, so callers only have to return an exit code.
 */
#include "kelo/cli/VaultResolution.h"

#include <exception>
#include <system_error>

#include <pwd.h>
#include <unistd.h>

#include "kelo/cli/CLIExitCode.h"
#include "kelo/cli/CLIGlobalFlags.h"
#include "kelo/cli/CLIText.h"
#include "kelo/core/services/KeloSettingsStore.h"
#include "kelo/core/services/VaultStore.h"
#include "vornkit/core/VornError.h"
#include "vornkit/files/VornPaths.h"
#include "vornkit/utilities/VornPlainText.h"
#include "vornkit/utilities/VornUnicodeText.h"
#include "vornkit/utilities/VornUtf8.h"

namespace {

namespace fs = std::filesystem;

// The name the messages give the vault: its last path component, as a file URL's is. A path ending in a slash
// names the folder before it, and the root names itself; neither has a file name of its own.
std::string lastPathComponent(const fs::path& path)
{
    std::string text = path.string();
    // Without this a trailing slash would leave the file name empty: "/a/b/" becomes "/a/b" and
    // gives "b", while "/" keeps its one character.
    while (text.size() > 1 && text.ends_with('/')) {
        text.pop_back();
    }
    const std::string name = fs::path(text).filename().string();
    return name.empty() ? text : name;
}

// A relative path is taken from the current directory; if that cannot be done, the path is used as
// given.
fs::path absoluteFileURL(const fs::path& path)
{
    std::error_code error;
    fs::path absolute = fs::absolute(path, error);
    return error ? path : absolute;
}

// The length of a line-break character starting at `index`, 0 when there is none.
std::size_t lineBreakAt(std::span<const std::uint8_t> bytes, std::size_t index)
{
    // `index` must lie inside `bytes`, or this subtraction wraps around.
    const std::size_t left = bytes.size() - index;
    const std::uint8_t first = bytes[index];
    if (first >= 0x0A && first <= 0x0D) {
        return 1;
    }
    if (first == 0xC2 && left >= 2 && bytes[index + 1] == 0x85) {
        return 2; // NEL
    }
    if (first == 0xE2 && left >= 3 && bytes[index + 1] == 0x80 && (bytes[index + 2] == 0xA8 || bytes[index + 2] == 0xA9)) {
        return 3; // LINE and PARAGRAPH SEPARATOR
    }
    return 0;
}

// The length of a line-break character ending just before `end`, 0 when there is none.
std::size_t lineBreakBefore(std::span<const std::uint8_t> bytes, std::size_t end)
{
    // The whole sequence has to match, not just its last byte: "Å" is C3 85 and also ends in 85,
    // yet it must stay part of the password.
    if (end >= 1 && bytes[end - 1] >= 0x0A && bytes[end - 1] <= 0x0D) {
        return 1;
    }
    if (end >= 2 && bytes[end - 2] == 0xC2 && bytes[end - 1] == 0x85) {
        return 2;
    }
    if (end >= 3 && bytes[end - 3] == 0xE2 && bytes[end - 2] == 0x80 && (bytes[end - 1] == 0xA8 || bytes[end - 1] == 0xA9)) {
        return 3;
    }
    return 0;
}

std::string errorDescription(const std::exception& error)
{
    if (const auto* vornError = dynamic_cast<const VornError*>(&error)) {
        return vornError->description();
    }
    return error.what();
}

} // namespace

std::string VaultResolution::expandTilde(const std::string& path)
{
    if (!path.starts_with('~')) {
        return path;
    }
    const std::size_t slash = path.find('/');
    // For "~ann/x" the slash is at 4, so three characters from 1 give "ann"; "~" and "~/x" give an
    // empty name, meaning the current user.
    const std::string user = path.substr(1, slash == std::string::npos ? std::string::npos : slash - 1);
    std::string home;
    if (user.empty()) {
        home = VornPaths::homeDirectory().string();
    } else {
        struct passwd entry {};
        struct passwd* found = nullptr;
        std::vector<char> buffer(16384);
        // A name that is not found returns 0 with a null result, so both are tested. `pw_dir`
        // points into `buffer` and has to be copied before this block ends.
        if (::getpwnam_r(user.c_str(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr) {
            return path; // an unknown user: the path stays as typed
        }
        home = found->pw_dir;
    }
    if (slash == std::string::npos) {
        return home;
    }
    // The rest of the path brings its own slash: "/home/ann/" and "~/v" join to "/home/ann/v".
    while (home.size() > 1 && home.ends_with('/')) {
        home.pop_back();
    }
    return home + path.substr(slash);
}

// Strips line breaks from both ends and nothing else, since spaces may belong to the password: "\n
// pw \r\n" becomes " pw ". Input made only of line breaks becomes empty.
VornSecureBuffer VaultResolution::trimmingLineBreaks(const VornSecureBuffer& bytes)
{
    const std::span<const std::uint8_t> all = bytes.bytes();
    std::size_t begin = 0;
    std::size_t end = all.size();
    while (begin < end) {
        const std::size_t length = lineBreakAt(all.first(end), begin);
        if (length == 0) {
            break;
        }
        begin += length;
    }
    while (end > begin) {
        // The view starts at `begin`, so the backward scan cannot reach into what the first loop
        // removed.
        const std::size_t length = lineBreakBefore(all.subspan(begin, end - begin), end - begin);
        if (length == 0) {
            break;
        }
        end -= length;
    }
    return VornSecureBuffer(all.subspan(begin, end - begin));
}

// An explicit path wins, then the active vault from the settings, then the store's default. The
// settings are loaded only when no explicit path is given, and a tilde is expanded only in the
// explicit one.
std::filesystem::path VaultResolution::resolveVaultURL(const std::optional<std::string>& explicitPath) const
{
    if (explicitPath.has_value() && !VornUnicodeText::isBlank(*explicitPath)) {
        return absoluteFileURL(expandTilde(*explicitPath));
    }
    const KeloSettings settings = KeloSettingsStore(std::nullopt, {}, m_context.clock).load();
    if (settings.activeVaultPath.has_value() && !settings.activeVaultPath->empty()) {
        return absoluteFileURL(*settings.activeVaultPath);
    }
    return store().defaultVaultURL();
}

VaultStore VaultResolution::store() const
{
    return VaultStore(std::nullopt, storeKDFRounds, storeMaxBackups, VaultStore::Ports {m_context.clock, m_context.random});
}

// Sources in order: piped input with the flag, the environment password without it, then a hidden
// prompt on a terminal. With the flag the environment password is ignored. A result with neither a
// password nor `tooLong` means that no usable password was given.
VaultResolution::MasterPassword VaultResolution::readMasterPassword(bool fromStdinFlag,
                                                                   const std::filesystem::path& vaultURL) const
{
    MasterPassword result;
    // On a terminal the flag reads one hidden line as the prompt does: read to its end, the input would wait for
    // Ctrl-D after Enter.
    if (fromStdinFlag && !m_context.input.isTerminal()) {
        CLIStandardInput::ReadResult read = m_context.input.readToEnd(maximumPasswordBytes);
        if (read.status == CLIStandardInput::Status::tooLong) {
            result.tooLong = true;
            return result;
        }
        // An incomplete read or invalid UTF-8 counts as no password, so the caller reports that
        // one is required.
        if (read.status != CLIStandardInput::Status::complete || !VornUtf8::isValid(read.bytes.view())) {
            return result;
        }
        VornSecureBuffer trimmed = trimmingLineBreaks(read.bytes);
        if (!trimmed.empty()) {
            result.password = std::move(trimmed);
        }
        return result;
    }

    if (!fromStdinFlag && m_context.environmentPassword.has_value() && !m_context.environmentPassword->empty()) {
        result.password = m_context.environmentPassword->copy();
        return result;
    }

    // Piped input is not taken as a password unless the flag asks for it.
    if (!m_context.input.isTerminal()) {
        return result;
    }
    // The prompt goes to the error stream so that a shell capturing standard output gets only the
    // command's result.
    m_context.err << "Master password for " << CLIText::visibleLine(lastPathComponent(vaultURL)) << ": "
                  << std::flush;
    CLIStandardInput::ReadResult line = m_context.input.readHiddenLine(maximumPasswordBytes);
    if (line.status == CLIStandardInput::Status::noTerminalState) {
        return result;
    }
    // Enter is not echoed during hidden input, so the cursor is moved to a new line here.
    m_context.err << '\n' << std::flush;
    if (line.status == CLIStandardInput::Status::tooLong) {
        result.tooLong = true;
    } else if (line.status == CLIStandardInput::Status::complete && !line.bytes.empty()) {
        result.password = std::move(line.bytes);
    }
    return result;
}

std::optional<VaultDocument> VaultResolution::loadUnlockedVault(const std::optional<std::string>& vaultPath,
                                                                 bool passwordStdin,
                                                                 const VaultItemVisitor* visitItem) const
{
    // The commands refuse an empty --vault as a usage error before they get here (unreachable from them); it
    // never stands for the default vault.
    CLIGlobalFlags given;
    given.vaultPath = vaultPath;
    if (const std::optional<std::string> refused = given.usageError()) {
        m_context.fail(*refused, CLIExitCode::usage);
        return std::nullopt;
    }
    const fs::path vaultURL = resolveVaultURL(vaultPath);
    std::error_code error;
    // `exists` is false both for an absent file and for a path that cannot be examined; `error`
    // separates them. A denied folder, for example, is reported as unreachable rather than as not
    // found.
    if (!fs::exists(vaultURL, error)) {
        if (error == std::errc::too_many_symbolic_link_levels) {
            m_context.fail("Vault path is a loop of symbolic links: " + vaultURL.string(), CLIExitCode::failure);
        } else if (error && error != std::errc::no_such_file_or_directory && error != std::errc::not_a_directory) {
            m_context.fail("Vault file cannot be reached: " + vaultURL.string() + " (" + error.message() + ")",
                           CLIExitCode::failure);
        } else {
            m_context.fail("Vault file not found: " + vaultURL.string(), CLIExitCode::failure);
        }
        return std::nullopt;
    }

    // Asked for only after the file is known to exist, so a mistyped path fails without a prompt.
    const MasterPassword master = readMasterPassword(passwordStdin, vaultURL);
    if (master.tooLong) {
        m_context.fail("Master password input is longer than " + VornPlainText::decimal(static_cast<std::int64_t>(maximumPasswordBytes)) + " bytes.",
                       CLIExitCode::failure);
        return std::nullopt;
    }
    if (!master.password.has_value()) {
        m_context.fail("Master password is required. Use interactive TTY, --password-stdin, or "
                       "VORNKELO_MASTER_PASSWORD.",
                       CLIExitCode::failure);
        return std::nullopt;
    }

    try {
        // With a visitor, items are handed over while decoding; `run` passes none and reads them
        // from the returned document. What a visitor has gathered counts only if a document comes
        // back.
        return store().loadVault(vaultURL, master.password->view(), visitItem);
    } catch (const std::exception& failure) {
        m_context.fail("Failed to unlock " + lastPathComponent(vaultURL) + ": " + errorDescription(failure),
                       CLIExitCode::failure);
        return std::nullopt;
    }
}
