#include "kelo/core/services/KeloSettingsStore.h"

#include <fcntl.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <exception>
#include <system_error>
#include <utility>

#include <nlohmann/json.hpp>

#include "kelo/core/services/FileNameTimestamp.h"
#include "kelo/core/services/VaultStore.h"
#include "vornkit/files/VornPrivateFile.h"
#include "vornkit/json/VornJson.h"
#include "vornkit/logging/VornAppLogger.h"

namespace {

constexpr std::string_view warningPrefix = "Settings save warning: ";

void logToRuntimeLog(const std::string& message)
{
    VornAppLogger::shared(std::string(VaultStore::applicationName))->log(VornLogLevel::warn, "settings", message);
}

enum class FileState { absent, decodes, undecodable };

[[nodiscard]] std::string_view textOf(const std::vector<std::uint8_t>& bytes)
{
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

[[nodiscard]] std::size_t skipWhiteSpace(std::string_view text, std::size_t at)
{
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\n' || text[at] == '\r')) {
        ++at;
    }
    return at;
}

// The last complete string value that follows `"key":` anywhere in the text. Each byte is looked at a bounded
// number of times: a search resumes after the value it read, and an unclosed string ends it.
[[nodiscard]] std::optional<std::string> lastStringValue(std::string_view text, std::string_view key)
{
    const std::string quotedKey = "\"" + std::string(key) + "\"";
    std::optional<std::string> found;
    std::size_t at = text.find(quotedKey);
    while (at != std::string_view::npos) {
        std::size_t next = skipWhiteSpace(text, at + quotedKey.size());
        if (next < text.size() && text[next] == ':') {
            next = skipWhiteSpace(text, next + 1);
        } else {
            next = text.size();
        }
        if (next < text.size() && text[next] == '"') {
            std::size_t end = next + 1;
            while (end < text.size() && text[end] != '"') {
                end += text[end] == '\\' ? 2 : 1;
            }
            if (end >= text.size()) {
                break; // cut off inside the value
            }
            try {
                const nlohmann::json value = VornJson::parse(text.substr(next, end + 1 - next));
                if (value.is_string()) {
                    found = value.get<std::string>();
                }
            } catch (const VornJson::Error&) {
                // A value that is not well-formed JSON text (a bad escape, invalid UTF-8) is not taken.
            }
            at = end;
        } else {
            at += quotedKey.size();
        }
        at = text.find(quotedKey, at);
    }
    return found;
}

} // namespace

KeloSettingsStore::KeloSettingsStore(std::optional<std::filesystem::path> directory, WarningSink warn,
                                     const VornClock& clock)
    : m_settingsURL((directory.has_value() ? std::move(*directory) : VaultStore::defaultDirectory()) / fileName),
      m_warn(warn ? std::move(warn) : WarningSink(logToRuntimeLog)),
      m_clock(clock)
{
}

std::string KeloSettingsStore::encode(const KeloSettings& settings)
{
    const std::string pretty = VornJson::dumpPretty(nlohmann::json(settings));
    // Written as the original writer did: every "/" escaped. Outside strings JSON has no "/", so this touches
    // string contents only, and every reader gives back the same text.
    std::string escaped;
    escaped.reserve(pretty.size());
    for (const char character : pretty) {
        if (character == '/') {
            escaped += '\\';
        }
        escaped += character;
    }
    escaped += '\n';
    return escaped;
}

std::optional<KeloSettings> KeloSettingsStore::decode(std::string_view text)
{
    try {
        return VornJson::parse(text).get<KeloSettings>();
    } catch (const VornJson::Error&) {
        return std::nullopt;
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
}

KeloSettings KeloSettingsStore::salvage(std::string_view text)
{
    KeloSettings settings;
    settings.activeVaultPath = lastStringValue(text, "activeVaultPath");
    if (const std::optional<std::string> language = lastStringValue(text, "language")) {
        settings.language = nlohmann::json(*language).get<VornLanguage>();
    }
    return settings;
}

KeloSettingsStore::Loaded KeloSettingsStore::loadReporting() const
{
    try {
        const std::optional<std::vector<std::uint8_t>> bytes =
            VornPrivateFile::readRegularFile(m_settingsURL, maximumFileSize);
        if (!bytes.has_value()) {
            return {KeloSettings{}, Problem::damaged}; // larger than any settings file
        }
        if (std::optional<KeloSettings> settings = decode(textOf(*bytes))) {
            return {std::move(*settings), Problem::none};
        }
        return {salvage(textOf(*bytes)), Problem::damaged};
    } catch (const VornPrivateFile::FileError& error) {
        if (error.errnoValue() == ENOENT) {
            return {KeloSettings{}, Problem::none}; // no file yet
        }
    }
    // A folder stays where it is; anything else in the file's place (a FIFO, a socket, a device, a file that
    // cannot be opened) is set aside by the next save.
    std::error_code statusError;
    const bool isFolder = std::filesystem::is_directory(std::filesystem::status(m_settingsURL, statusError));
    return {KeloSettings{}, isFolder ? Problem::notAFile : Problem::damaged};
}

std::filesystem::path KeloSettingsStore::renameAside() const
{
    const std::string stamp = FileNameTimestamp::utc(m_clock.now());
    const std::filesystem::path base =
        m_settingsURL.parent_path() / (m_settingsURL.filename().string() + std::string(corruptCopyInfix) + stamp);
    constexpr int maximumAttempts = 1000;
    for (int suffix = 1; suffix <= maximumAttempts; ++suffix) {
        std::filesystem::path candidate = base;
        if (suffix > 1) {
            char number[16];
            const auto result = std::to_chars(number, number + sizeof number, suffix);
            candidate += "-" + std::string(number, result.ptr);
        }
        // No-replace: a copy another process made in the meantime is never overwritten.
        if (::renameat2(AT_FDCWD, m_settingsURL.c_str(), AT_FDCWD, candidate.c_str(), RENAME_NOREPLACE) == 0) {
            return candidate;
        }
        if (errno != EEXIST) {
            throw VornPrivateFile::FileError(m_settingsURL, "rename", errno);
        }
    }
    throw VornPrivateFile::FileError(m_settingsURL, "rename", EEXIST);
}

std::optional<std::filesystem::path> KeloSettingsStore::moveUndecodableFileAside() const
{
    std::error_code statusError;
    const std::filesystem::file_status status = std::filesystem::symlink_status(m_settingsURL, statusError);
    switch (status.type()) {
    case std::filesystem::file_type::fifo:
    case std::filesystem::file_type::socket:
    case std::filesystem::file_type::block:
    case std::filesystem::file_type::character:
        // The write's rename would drop it without a trace; a rename never opens it, so nothing waits on a FIFO.
        return renameAside();
    case std::filesystem::file_type::regular:
        break;
    default:
        return std::nullopt; // nothing there, a folder or a link: the write below decides
    }
    FileState state = FileState::absent;
    try {
        const std::optional<std::vector<std::uint8_t>> bytes =
            VornPrivateFile::readRegularFile(m_settingsURL, maximumFileSize);
        const bool decodes = bytes.has_value() && decode(textOf(*bytes)).has_value();
        state = decodes ? FileState::decodes : FileState::undecodable;
    } catch (const VornPrivateFile::FileError& error) {
        if (error.errnoValue() != ENOENT) {
            state = FileState::undecodable;
        }
    }
    if (state != FileState::undecodable) {
        return std::nullopt;
    }
    // A rename keeps the bad file whole, whatever its size, and never leaves a half copy.
    return renameAside();
}

bool KeloSettingsStore::save(const KeloSettings& settings, std::filesystem::path* setAsideAs) const noexcept
{
    try {
        VaultStore::ensureOwnedPrivateDirectory(m_settingsURL.parent_path());
        const std::string text = encode(settings);
        if (std::optional<std::filesystem::path> aside = moveUndecodableFileAside(); aside && setAsideAs != nullptr) {
            *setAsideAs = std::move(*aside);
        }
        VornPrivateFile::atomicWrite(m_settingsURL, text, 0600, VornPrivateFile::FolderOwner::program);
        return true;
    } catch (const std::exception& error) {
        // what() is the English text, as the log wants; it names paths, never settings values.
        const std::string message = std::string(warningPrefix) + error.what();
        try {
            m_warn(message);
        } catch (const std::exception&) {
            // Saving never fails towards the caller, not even when the warning cannot be recorded.
        }
    }
    return false;
}
