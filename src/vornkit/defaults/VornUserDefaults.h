#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

// One user-defaults domain: a JSON object of keys to values in "<folder>/<domain>.json" (the folder defaults to
// the suite's defaults folder, looked up on every access). The file's content is kept in memory, shared by
// every object for that file, and read again only when stat(2) shows the file changed (another process wrote
// it); every write reads the file, changes one key and replaces it atomically (mode 0600, folder 0700). Safe to use from several threads;
// two objects for the same file share one lock. Typed readers answer nothing when the key is absent or holds
// a value of another type; reads never throw. Writes throw VornPrivateFile::FileError when the file cannot be
// written.
class VornUserDefaults {
public:
    static constexpr std::uint64_t maximumFileBytes = 8U * 1024U * 1024U;

    // `domain` must be usable as a file name (not empty, no '/', not "." or ".."): std::invalid_argument otherwise.
    explicit VornUserDefaults(std::string domain);
    VornUserDefaults(std::string domain, std::filesystem::path folder);

    // The running program's domain: the defaults domain of the installed VornApplicationIdentity, which
    // setStandardDomain changes.
    [[nodiscard]] static VornUserDefaults standard();
    [[nodiscard]] static std::string standardDomain();
    static void setStandardDomain(std::string domain);

    [[nodiscard]] const std::string& domain() const noexcept { return m_domain; }
    [[nodiscard]] std::filesystem::path filePath() const;

    [[nodiscard]] bool contains(std::string_view key) const;
    [[nodiscard]] std::optional<nlohmann::json> value(std::string_view key) const;
    [[nodiscard]] std::optional<std::string> string(std::string_view key) const;
    [[nodiscard]] std::optional<bool> boolean(std::string_view key) const;
    [[nodiscard]] std::optional<std::int64_t> integer(std::string_view key) const;
    // Any JSON number.
    [[nodiscard]] std::optional<double> number(std::string_view key) const;
    // Every key and value of the domain (an empty object when the file is missing or unreadable).
    [[nodiscard]] nlohmann::json dictionary() const;

    // A null value removes the key.
    void setValue(std::string_view key, nlohmann::json value);
    void setString(std::string_view key, std::string_view value);
    void setBool(std::string_view key, bool value);
    void setInteger(std::string_view key, std::int64_t value);
    void setDouble(std::string_view key, double value);
    void remove(std::string_view key);

private:
    [[nodiscard]] nlohmann::json readObject() const;
    template <typename Reader>
    auto withObject(Reader&& reader) const;

    std::string m_domain;
    std::optional<std::filesystem::path> m_folder;
};
