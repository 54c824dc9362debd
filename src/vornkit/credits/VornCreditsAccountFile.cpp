#include "vornkit/credits/VornCreditsAccountFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "vornkit/ai/VornAIText.h"
#include "vornkit/files/VornFileDescriptor.h"
#include "vornkit/files/VornPaths.h"
#include "vornkit/files/VornPrivateFile.h"
#include "vornkit/json/VornJson.h"

VornCreditsAccountFile::VornCreditsAccountFile(std::filesystem::path primary, std::optional<std::filesystem::path> legacy,
                                               const VornClock& clock)
    : m_primary(std::move(primary)), m_legacy(std::move(legacy)), m_clock(&clock)
{
}

VornCreditsAccountFile VornCreditsAccountFile::resolve(std::optional<std::filesystem::path> accountDirectory,
                                                       std::optional<std::filesystem::path> legacyAccountDirectory,
                                                       const VornClock& clock)
{
    if (accountDirectory) {
        std::optional<std::filesystem::path> legacy;
        if (legacyAccountDirectory) {
            legacy = *legacyAccountDirectory / fileName;
        }
        return VornCreditsAccountFile(*accountDirectory / fileName, std::move(legacy), clock);
    }
    const char* value = std::getenv(std::string(accountDirectoryVariable).c_str());
    if (value == nullptr) {
        value = std::getenv(std::string(legacyAccountDirectoryVariable).c_str());
    }
    if (value != nullptr && !VornAIText::trimmed(value).empty()) {
        return VornCreditsAccountFile(std::filesystem::path(value) / fileName, std::nullopt, clock);
    }
    const std::filesystem::path data = VornPaths::dataHome();
    return VornCreditsAccountFile(data / "ZarquelOn" / fileName, data / std::string(legacyFolderName) / fileName, clock);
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

namespace {

// The file's bytes when it is a regular file of this user, reached without following a link; nothing when it
// is larger than the cap. Anything else is a read failure with its errno.
std::optional<std::string> readOwnFile(const std::filesystem::path& file, std::uint64_t maximumBytes, int& failure)
{
    // O_NONBLOCK keeps a FIFO from blocking the open; the type check refuses it.
    VornFileDescriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
    if (!fd.isOpen()) {
        failure = errno;
        return std::nullopt;
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) {
        failure = errno;
        return std::nullopt;
    }
    if (!S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) {
        failure = EPERM;
        return std::nullopt;
    }
    std::string bytes;
    char chunk[16384];
    for (;;) {
        const ssize_t n = ::read(fd.get(), chunk, sizeof chunk);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN) {
                continue;
            }
            failure = errno;
            return std::nullopt;
        }
        if (n == 0) {
            return bytes;
        }
        if (bytes.size() + static_cast<std::size_t>(n) > maximumBytes) {
            failure = 0;
            return std::nullopt;
        }
        bytes.append(chunk, static_cast<std::size_t>(n));
    }
}

// Moves a damaged file to "<name>.damaged-<seconds>", or with "-2", "-3", … appended when that name is taken;
// never over an earlier copy.
bool setAside(const std::filesystem::path& file, VornClock::TimePoint now)
{
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
    const std::string stem = file.string() + ".damaged-" + std::to_string(seconds);
    for (int attempt = 1; attempt <= 1000; ++attempt) {
        const std::string aside = attempt == 1 ? stem : stem + "-" + std::to_string(attempt);
        if (::renameat2(AT_FDCWD, file.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0) {
            return true;
        }
        if (errno != EEXIST) {
            return false;
        }
    }
    return false;
}

} // namespace

VornCreditsAccountFile::Contents VornCreditsAccountFile::read(const std::filesystem::path& file)
{
    Contents contents;
    int failure = 0;
    const auto bytes = readOwnFile(file, maximumFileBytes, failure);
    if (!bytes) {
        if (failure == 0) {
            contents.state = ReadState::damaged;
        } else {
            contents.state = failure == ENOENT ? ReadState::missing : ReadState::unreadable;
        }
        return contents;
    }
    auto members = decode(*bytes);
    if (!members) {
        contents.state = ReadState::damaged;
        return contents;
    }
    contents.state = ReadState::ok;
    contents.members = std::move(*members);
    return contents;
}

std::optional<VornSecureBuffer> VornCreditsAccountFile::token(std::string_view key) const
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
        VornSecureBuffer value = VornAIText::trimmedSecret(it->second);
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
        if (!setAside(file, m_clock->now())) {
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
