#include "vornkit/defaults/VornUserDefaults.h"

#include <cerrno>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "vornkit/files/VornPaths.h"
#include "vornkit/files/VornPrivateFile.h"
#include "vornkit/json/VornJson.h"

namespace {

std::mutex& standardDomainLock()
{
    static std::mutex lock;
    return lock;
}

std::string& standardDomainStorage()
{
    static std::string domain(VornUserDefaults::defaultStandardDomain);
    return domain;
}

// One lock per defaults file, shared by every object that names it, so read-modify-write cycles of different
// threads never lose each other's keys.
std::mutex& lockFor(const std::filesystem::path& file)
{
    static std::mutex registryLock;
    static std::map<std::string, std::unique_ptr<std::mutex>> locks;
    const std::lock_guard guard(registryLock);
    auto& slot = locks[file.lexically_normal().string()];
    if (!slot) {
        slot = std::make_unique<std::mutex>();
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
    const std::lock_guard lock(standardDomainLock());
    return standardDomainStorage();
}

void VornUserDefaults::setStandardDomain(std::string domain)
{
    std::string checked = validatedDomain(std::move(domain));
    const std::lock_guard lock(standardDomainLock());
    standardDomainStorage() = std::move(checked);
}

std::filesystem::path VornUserDefaults::filePath() const
{
    return (m_folder ? *m_folder : VornPaths::defaultsDirectory()) / (m_domain + ".json");
}

nlohmann::json VornUserDefaults::readObject() const
{
    const std::filesystem::path file = filePath();
    const std::lock_guard lock(lockFor(file));
    return readFile(file).second;
}

bool VornUserDefaults::contains(std::string_view key) const
{
    return value(key).has_value();
}

std::optional<nlohmann::json> VornUserDefaults::value(std::string_view key) const
{
    nlohmann::json object = readObject();
    const auto found = object.find(key);
    if (found == object.end() || found->is_null()) {
        return std::nullopt;
    }
    return std::move(*found);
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
    const std::lock_guard lock(lockFor(file));
    VornPrivateFile::ensureOwnedPrivateDirectory(file.parent_path());
    auto [state, object] = readFile(file);
    if (state == FileState::damaged) {
        // Keep what could not be read beside the new file instead of silently dropping it.
        std::error_code ignored;
        std::filesystem::rename(file, std::filesystem::path(file) += ".damaged", ignored);
    }
    if (value.is_null()) {
        object.erase(std::string(key));
    } else {
        object[std::string(key)] = std::move(value);
    }
    VornPrivateFile::atomicWrite(file, VornJson::dumpPretty(object) + "\n", 0600);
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
