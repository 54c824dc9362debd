/*
 * Builds and removes the temporary home of a test, and offers helpers for finding, reading and
 * writing test files. SetUp makes a unique root folder, remembers the old environment values and
 * points the variables into that root. TearDown puts the values back first and then deletes the
 * tree. The file helpers don't depend on the fixture, and the reading and writing ones throw on
 * failure, so a broken fixture file is not taken for empty content.
 */
#include "VornTestEnvironment.h"

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

void VornTempHomeTest::SetUp()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "vornkelo-test-XXXXXX").string();
    // mkdtemp replaces the six X characters in place, so the string must be writable and holds the
    // real path afterwards.
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    // Must be set before the list below is built, since home() and the other folder getters throw
    // while the root is empty.
    m_root = pattern;
    const std::vector<std::pair<std::string, std::filesystem::path>> folders = {
        {"HOME", home()}, {"XDG_DATA_HOME", dataHome()}, {"XDG_CONFIG_HOME", configHome()},
        {"XDG_RUNTIME_DIR", runtimeDir()}};
    for (const auto& [name, path] : folders) {
        std::filesystem::create_directories(path);
        // Mode 0700 whatever the umask; a runtime folder is expected to be closed to other users.
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
        const char* old = std::getenv(name.c_str());
        // The old value is copied before setenv, which may invalidate the pointer from getenv. An
        // empty optional marks a variable that was not set, as distinct from one set to an empty
        // text.
        m_saved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        ::setenv(name.c_str(), path.c_str(), 1);
    }
    const char* oldTz = std::getenv("TZ");
    m_saved.emplace_back("TZ", oldTz ? std::optional<std::string>(oldTz) : std::nullopt);
    ::setenv("TZ", "UTC", 1);
    ::tzset();
}

void VornTempHomeTest::TearDown()
{
    // A variable that was unset before is removed again, not left as an empty text.
    for (const auto& [name, value] : m_saved) {
        if (value) {
            ::setenv(name.c_str(), value->c_str(), 1);
        } else {
            ::unsetenv(name.c_str());
        }
    }
    m_saved.clear();
    ::tzset();
    // Clean-up is best effort: errors land here instead of being thrown out of TearDown.
    std::error_code ignored;
    // Tests may leave read-only folders behind; make them writable so removal succeeds.
    for (auto it = std::filesystem::recursive_directory_iterator(m_root, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
        // is_directory follows links, so links are ruled out separately; otherwise the permissions
        // of a folder outside the root could be changed.
        if (it->is_directory(ignored) && !it->is_symlink(ignored)) {
            std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ignored);
        }
    }
    std::filesystem::remove_all(m_root, ignored);
}

const std::filesystem::path& VornTempHomeTest::madeRoot() const
{
    if (m_root.empty()) {
        throw std::logic_error("the temporary home is made in SetUp; it was asked for before");
    }
    return m_root;
}

std::filesystem::path VornTempHomeTest::makeFolder(const std::string& name) const
{
    const std::filesystem::path folder = m_root / name;
    std::filesystem::create_directories(folder);
    return folder;
}

namespace VornTestFiles {

std::filesystem::path dataPath(const std::string& relative)
{
    return std::filesystem::path(VORNKELO_TEST_DATA_DIR) / relative;
}

std::filesystem::path sourcePath(const std::string& relative)
{
    return std::filesystem::path(VORNKELO_SOURCE_DIR) / relative;
}

std::filesystem::path buildPath(const std::string& relative)
{
    return std::filesystem::path(VORNKELO_BINARY_DIR) / relative;
}

std::string readText(const std::filesystem::path& path)
{
    // Binary mode keeps the bytes as they are; an empty file gives an empty string, not an error.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read " + path.string());
    }
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::uint8_t> readBytes(const std::filesystem::path& path)
{
    const std::string text = readText(path);
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

void writeText(const std::filesystem::path& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    // One check covers both a file that could not be opened and a write that failed.
    if (!out) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

void writeBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes)
{
    writeText(path, std::string(bytes.begin(), bytes.end()));
}

unsigned modeOf(const std::filesystem::path& path)
{
    // stat follows links, so for a link this is the mode of its target.
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        throw std::runtime_error("cannot stat " + path.string());
    }
    // The mask drops the file type and keeps the set-id and sticky bits: 0100600 becomes 0600.
    return static_cast<unsigned>(info.st_mode) & 07777u;
}

} // namespace VornTestFiles
