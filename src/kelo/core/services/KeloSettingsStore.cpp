#include "kelo/core/services/KeloSettingsStore.h"

#include <charconv>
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

KeloSettings KeloSettingsStore::load() const
{
    try {
        const std::optional<std::vector<std::uint8_t>> bytes =
            VornPrivateFile::readRegularFile(m_settingsURL, maximumFileSize);
        if (bytes.has_value()) {
            const std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
            if (std::optional<KeloSettings> settings = decode(text)) {
                return std::move(*settings);
            }
        }
    } catch (const VornPrivateFile::FileError&) {
        // No file yet, or one that cannot be read: the defaults.
    }
    return KeloSettings{};
}

std::filesystem::path KeloSettingsStore::corruptCopyPath() const
{
    const std::string stamp = FileNameTimestamp::utc(m_clock.now());
    const std::string base = m_settingsURL.filename().string() + std::string(corruptCopyInfix) + stamp;
    std::filesystem::path candidate = m_settingsURL.parent_path() / base;
    for (int suffix = 2; std::filesystem::exists(candidate); ++suffix) {
        char number[16];
        const auto result = std::to_chars(number, number + sizeof number, suffix);
        candidate = m_settingsURL.parent_path() / (base + "-" + std::string(number, result.ptr));
    }
    return candidate;
}

void KeloSettingsStore::moveUndecodableFileAside() const
{
    std::error_code statusError;
    if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(m_settingsURL, statusError))) {
        return; // nothing there, or something that is not a settings file: the write below decides
    }
    FileState state = FileState::absent;
    try {
        const std::optional<std::vector<std::uint8_t>> bytes =
            VornPrivateFile::readRegularFile(m_settingsURL, maximumFileSize);
        const bool decodes = bytes.has_value() &&
                             decode(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()))
                                 .has_value();
        state = decodes ? FileState::decodes : FileState::undecodable;
    } catch (const VornPrivateFile::FileError& error) {
        if (error.errnoValue() != ENOENT) {
            state = FileState::undecodable;
        }
    }
    if (state != FileState::undecodable) {
        return;
    }
    // A rename keeps the bad file whole, whatever its size, and never leaves a half copy.
    std::filesystem::rename(m_settingsURL, corruptCopyPath());
}

void KeloSettingsStore::save(const KeloSettings& settings) const noexcept
{
    try {
        VaultStore::ensureOwnedPrivateDirectory(m_settingsURL.parent_path());
        const std::string text = encode(settings);
        moveUndecodableFileAside();
        VornPrivateFile::atomicWrite(m_settingsURL, text, 0600, VornPrivateFile::FolderOwner::program);
    } catch (const std::exception& error) {
        // what() is the English text, as the log wants; it names paths, never settings values.
        const std::string message = std::string(warningPrefix) + error.what();
        try {
            m_warn(message);
        } catch (const std::exception&) {
            // Saving never fails towards the caller, not even when the warning cannot be recorded.
        }
    }
}
