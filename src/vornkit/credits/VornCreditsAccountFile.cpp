#include "vornkit/credits/VornCreditsAccountFile.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>

#include "vornkit/ai/VornAIText.h"
#include "vornkit/files/VornPaths.h"
#include "vornkit/files/VornPrivateFile.h"
#include "vornkit/json/VornJson.h"

VornCreditsAccountFile::VornCreditsAccountFile(std::filesystem::path primary, std::optional<std::filesystem::path> legacy)
    : m_primary(std::move(primary)), m_legacy(std::move(legacy))
{
}

VornCreditsAccountFile VornCreditsAccountFile::resolve(std::optional<std::filesystem::path> accountDirectory,
                                                       std::optional<std::filesystem::path> legacyAccountDirectory)
{
    if (accountDirectory) {
        std::optional<std::filesystem::path> legacy;
        if (legacyAccountDirectory) {
            legacy = *legacyAccountDirectory / fileName;
        }
        return VornCreditsAccountFile(*accountDirectory / fileName, std::move(legacy));
    }
    const char* value = std::getenv(std::string(accountDirectoryVariable).c_str());
    if (value == nullptr) {
        value = std::getenv(std::string(legacyAccountDirectoryVariable).c_str());
    }
    if (value != nullptr && !VornAIText::trimmed(value).empty()) {
        return VornCreditsAccountFile(std::filesystem::path(value) / fileName);
    }
    const std::filesystem::path data = VornPaths::dataHome();
    return VornCreditsAccountFile(data / "ZarquelOn" / fileName, data / std::string(legacyFolderName) / fileName);
}

std::optional<std::map<std::string, std::string>> VornCreditsAccountFile::decode(std::string_view text)
{
    try {
        const auto json = VornJson::parse(text);
        if (!json.is_object()) {
            return std::nullopt;
        }
        std::map<std::string, std::string> members;
        for (const auto& [name, value] : json.items()) {
            if (!value.is_string()) {
                return std::nullopt;
            }
            members.emplace(name, value.get<std::string>());
        }
        return members;
    } catch (const VornJson::Error&) {
        return std::nullopt;
    }
}

std::string VornCreditsAccountFile::encode(const std::map<std::string, std::string>& members)
{
    if (members.empty()) {
        return "{\n\n}";
    }
    std::string out = "{\n";
    bool first = true;
    for (const auto& [name, value] : members) {
        if (!first) {
            out += ",\n";
        }
        first = false;
        out += "  ";
        VornJson::appendQuotedString(out, name);
        out += " : ";
        VornJson::appendQuotedString(out, value);
    }
    out += "\n}";
    return out;
}

VornCreditsAccountFile::Contents VornCreditsAccountFile::read(const std::filesystem::path& file)
{
    Contents contents;
    std::optional<std::vector<std::uint8_t>> bytes;
    try {
        bytes = VornPrivateFile::readRegularFile(file, maximumFileBytes);
    } catch (const VornPrivateFile::FileError& error) {
        contents.state = error.errnoValue() == ENOENT ? ReadState::missing : ReadState::unreadable;
        return contents;
    }
    if (!bytes) {
        contents.state = ReadState::damaged;
        return contents;
    }
    auto members = decode(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
    if (!members) {
        contents.state = ReadState::damaged;
        return contents;
    }
    contents.state = ReadState::ok;
    contents.members = std::move(*members);
    return contents;
}

std::optional<std::string> VornCreditsAccountFile::token(std::string_view key) const
{
    std::vector<const std::filesystem::path*> files{&m_primary};
    if (m_legacy) {
        files.push_back(&*m_legacy);
    }
    for (const auto* file : files) {
        const Contents contents = read(*file);
        if (contents.state != ReadState::ok) {
            continue;
        }
        const auto it = contents.members.find(std::string(key));
        if (it == contents.members.end()) {
            continue;
        }
        std::string value = VornAIText::trimmed(it->second);
        if (!value.empty()) {
            return value;
        }
    }
    return std::nullopt;
}

void VornCreditsAccountFile::saveToken(std::string_view key, std::string_view token) const
{
    const std::string value = VornAIText::trimmed(token);
    if (value.empty()) {
        return;
    }
    saveInto(m_primary, std::string(key), value);
    if (m_legacy) {
        saveInto(*m_legacy, std::string(key), value);
    }
}

void VornCreditsAccountFile::saveInto(const std::filesystem::path& file, const std::string& key, const std::string& token) const
{
    Contents contents = read(file);
    if (contents.state == ReadState::unreadable) {
        return; // starting empty would drop the other gateways' tokens
    }
    if (contents.state == ReadState::damaged) {
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
                                 std::chrono::system_clock::now().time_since_epoch())
                                 .count();
        std::filesystem::path aside = file;
        aside += ".damaged-" + std::to_string(seconds);
        std::error_code error;
        std::filesystem::rename(file, aside, error);
        if (error) {
            return; // a damaged file that cannot be kept aside is not overwritten
        }
        contents.members.clear();
    }
    contents.members[key] = token;
    persist(file, contents.members);
}

void VornCreditsAccountFile::clearToken(std::string_view key) const
{
    std::vector<const std::filesystem::path*> files{&m_primary};
    if (m_legacy) {
        files.push_back(&*m_legacy);
    }
    for (const auto* file : files) {
        Contents contents = read(*file);
        if (contents.state != ReadState::ok) {
            continue;
        }
        if (contents.members.erase(std::string(key)) > 0) {
            persist(*file, contents.members);
        }
    }
}

bool VornCreditsAccountFile::persist(const std::filesystem::path& file, const std::map<std::string, std::string>& members)
{
    try {
        VornPrivateFile::ensureOwnedPrivateDirectory(file.parent_path());
        VornPrivateFile::atomicWrite(file, encode(members), 0600, VornPrivateFile::FolderOwner::program);
        return true;
    } catch (const std::exception&) {
        return false; // the caller learns nothing, as before; the old file stays in place
    }
}
