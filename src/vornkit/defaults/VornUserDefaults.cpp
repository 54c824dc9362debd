#include "vornkit/defaults/VornUserDefaults.h"

#include <cerrno>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <system_error>
#include <utility>

#include <sys/stat.h>

#include "vornkit/core/VornApplicationIdentity.h"
#include "vornkit/files/VornPaths.h"
#include "vornkit/files/VornPrivateFile.h"
#include "vornkit/json/VornJson.h"

namespace {

// What stat(2) says about a defaults file; any change means it was written since it was last read. Writes
// replace the file by renaming a new one over it, which gives a new inode and ctime.
struct FileIdentity {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    std::int64_t modifiedSeconds = 0;
    long modifiedNanoseconds = 0;
    std::int64_t changedSeconds = 0;
    long changedNanoseconds = 0;

    bool operator==(const FileIdentity&) const = default;
};

// Nothing when the file cannot be looked at (its content is then never cached).
std::optional<FileIdentity> identityOf(const std::filesystem::path& file)
{
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) {
            return FileIdentity {};
        }
        return std::nullopt;
    }
    return FileIdentity {true,
                         info.st_dev,
                         info.st_ino,
                         info.st_size,
                         static_cast<std::int64_t>(info.st_mtim.tv_sec),
                         info.st_mtim.tv_nsec,
                         static_cast<std::int64_t>(info.st_ctim.tv_sec),
                         info.st_ctim.tv_nsec};
}

// One entry per defaults file, shared by every object that names it: the lock, so read-modify-write cycles of
// different threads never lose each other's keys, and the parsed content with the identity it was read at,
// so that reads cost one stat(2) until the file changes.
struct DomainFile {
    std::mutex lock;
    std::optional<FileIdentity> cachedIdentity;
    nlohmann::json cachedObject = nlohmann::json::object();
};

DomainFile& domainFileFor(const std::filesystem::path& file)
{
    static std::mutex registryLock;
    static std::map<std::string, std::unique_ptr<DomainFile>> files;
    const std::lock_guard guard(registryLock);
    auto& slot = files[file.lexically_normal().string()];
    if (!slot) {
        slot = std::make_unique<DomainFile>();
    }
    return *slot;
}

std::string validatedDomain(std::string domain)
{
    if (domain.empty() || domain == "." || domain == ".." || domain.find('/') != std::string::npos ||
        domain.find('\0') != std::string::npos) {
        throw std::invalid_argument("user-defaults domain is not a usable file name");
    }
    return domain;
}

enum class FileState { missing, object, damaged };

std::pair<FileState, nlohmann::json> readFile(const std::filesystem::path& file)
{
    std::optional<std::vector<std::uint8_t>> bytes;
    try {
        bytes = VornPrivateFile::readRegularFile(file, VornUserDefaults::maximumFileBytes);
    } catch (const VornPrivateFile::FileError& error) {
        if (error.errnoValue() == ENOENT) {
            return {FileState::missing, nlohmann::json::object()};
        }
        return {FileState::damaged, nlohmann::json::object()};
    }
    if (!bytes) {
        return {FileState::damaged, nlohmann::json::object()};
    }
    try {
        nlohmann::json parsed = VornJson::parse(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
        if (parsed.is_object()) {
            return {FileState::object, std::move(parsed)};
        }
    } catch (const VornJson::Error&) {
    }
    return {FileState::damaged, nlohmann::json::object()};
}

} // namespace

VornUserDefaults::VornUserDefaults(std::string domain) : m_domain(validatedDomain(std::move(domain))) {}

VornUserDefaults::VornUserDefaults(std::string domain, std::filesystem::path folder)
    : m_domain(validatedDomain(std::move(domain))), m_folder(std::move(folder))
{
}

VornUserDefaults VornUserDefaults::standard()
{
    return VornUserDefaults(standardDomain());
}

std::string VornUserDefaults::standardDomain()
{
    return VornApplicationIdentity::current().defaultsDomain;
}

void VornUserDefaults::setStandardDomain(std::string domain)
{
    std::string checked = validatedDomain(std::move(domain));
    VornApplicationIdentity identity = VornApplicationIdentity::current();
    identity.defaultsDomain = std::move(checked);
    VornApplicationIdentity::install(std::move(identity));
}

std::filesystem::path VornUserDefaults::filePath() const
{
    return (m_folder ? *m_folder : VornPaths::defaultsDirectory()) / (m_domain + ".json");
}

namespace {

// The file's object, read again only when the file changed since the cached read. Call with the entry locked.
const nlohmann::json& currentObject(DomainFile& entry, const std::filesystem::path& file)
{
    // Look before reading: a write that lands in between leaves a newer identity, and the next read sees it.
    const std::optional<FileIdentity> identity = identityOf(file);
    if (identity && entry.cachedIdentity == identity) {
        return entry.cachedObject;
    }
    entry.cachedObject = readFile(file).second;
    entry.cachedIdentity = identity;
    return entry.cachedObject;
}

} // namespace

template <typename Reader>
auto VornUserDefaults::withObject(Reader&& reader) const
{
    const std::filesystem::path file = filePath();
    DomainFile& entry = domainFileFor(file);
    const std::lock_guard lock(entry.lock);
    return reader(currentObject(entry, file));
}

nlohmann::json VornUserDefaults::readObject() const
{
    return withObject([](const nlohmann::json& object) { return object; });
}

bool VornUserDefaults::contains(std::string_view key) const
{
    return value(key).has_value();
}

std::optional<nlohmann::json> VornUserDefaults::value(std::string_view key) const
{
    return withObject([key](const nlohmann::json& object) -> std::optional<nlohmann::json> {
        const auto found = object.find(key);
        if (found == object.end() || found->is_null()) {
            return std::nullopt;
        }
        return *found;
    });
}

std::optional<std::string> VornUserDefaults::string(std::string_view key) const
{
    const auto stored = value(key);
    if (!stored || !stored->is_string()) {
        return std::nullopt;
    }
    return stored->get<std::string>();
}

std::optional<bool> VornUserDefaults::boolean(std::string_view key) const
{
    const auto stored = value(key);
    if (!stored || !stored->is_boolean()) {
        return std::nullopt;
    }
    return stored->get<bool>();
}

std::optional<std::int64_t> VornUserDefaults::integer(std::string_view key) const
{
    const auto stored = value(key);
    if (!stored || !stored->is_number_integer()) {
        return std::nullopt;
    }
    if (stored->is_number_unsigned() && stored->get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX)) {
        return std::nullopt;
    }
    return stored->get<std::int64_t>();
}

std::optional<double> VornUserDefaults::number(std::string_view key) const
{
    const auto stored = value(key);
    if (!stored || !stored->is_number()) {
        return std::nullopt;
    }
    return stored->get<double>();
}

nlohmann::json VornUserDefaults::dictionary() const
{
    return readObject();
}

void VornUserDefaults::setValue(std::string_view key, nlohmann::json value)
{
    const std::filesystem::path file = filePath();
    DomainFile& entry = domainFileFor(file);
    const std::lock_guard lock(entry.lock);
    VornPrivateFile::ensureOwnedPrivateDirectory(file.parent_path());
    // Read afresh rather than from the cache, so that a write never rests on a stale copy.
    entry.cachedIdentity.reset();
    auto [state, object] = readFile(file);
    if (value.is_null()) {
        object.erase(std::string(key));
    } else {
        object[std::string(key)] = std::move(value);
    }
    // Serialised first: a value that cannot be written leaves everything as it was.
    const std::string text = VornJson::dumpPretty(object) + "\n";
    if (state == FileState::damaged) {
        // Keep what could not be read beside the new file instead of silently dropping it.
        std::error_code ignored;
        std::filesystem::rename(file, std::filesystem::path(file) += ".damaged", ignored);
    }
    VornPrivateFile::atomicWrite(file, text, 0600, VornPrivateFile::FolderOwner::program);
    entry.cachedIdentity = identityOf(file);
    entry.cachedObject = std::move(object);
}

void VornUserDefaults::setString(std::string_view key, std::string_view value)
{
    setValue(key, nlohmann::json(std::string(value)));
}

void VornUserDefaults::setBool(std::string_view key, bool value)
{
    setValue(key, nlohmann::json(value));
}

void VornUserDefaults::setInteger(std::string_view key, std::int64_t value)
{
    setValue(key, nlohmann::json(value));
}

void VornUserDefaults::setDouble(std::string_view key, double value)
{
    setValue(key, nlohmann::json(value));
}

void VornUserDefaults::remove(std::string_view key)
{
    setValue(key, nlohmann::json());
}
