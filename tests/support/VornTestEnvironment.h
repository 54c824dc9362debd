#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

// Gives each test its own temporary HOME, XDG_DATA_HOME, XDG_CONFIG_HOME and XDG_RUNTIME_DIR and TZ=UTC,
// and removes them afterwards, so no test sees the user's files or another test's.
class VornTempHomeTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    [[nodiscard]] const std::filesystem::path& root() const { return madeRoot(); }
    [[nodiscard]] std::filesystem::path home() const { return madeRoot() / "home"; }
    [[nodiscard]] std::filesystem::path dataHome() const { return madeRoot() / "data"; }
    [[nodiscard]] std::filesystem::path configHome() const { return madeRoot() / "config"; }
    [[nodiscard]] std::filesystem::path runtimeDir() const { return madeRoot() / "runtime"; }
    // A fresh empty folder under the test's root.
    [[nodiscard]] std::filesystem::path makeFolder(const std::string& name) const;

private:
    // Asked for before SetUp (in a member initialiser), the folders would be relative to the working folder.
    [[nodiscard]] const std::filesystem::path& madeRoot() const;

    std::filesystem::path m_root;
    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

namespace VornTestFiles {
// tests/data/<relative>
[[nodiscard]] std::filesystem::path dataPath(const std::string& relative);
// A path inside the source tree, for tests of files the program ships (resources/).
[[nodiscard]] std::filesystem::path sourcePath(const std::string& relative);
// A path inside the build tree, for tests that run a program the build made.
[[nodiscard]] std::filesystem::path buildPath(const std::string& relative);
[[nodiscard]] std::string readText(const std::filesystem::path& path);
[[nodiscard]] std::vector<std::uint8_t> readBytes(const std::filesystem::path& path);
void writeText(const std::filesystem::path& path, const std::string& text);
void writeBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);
// Permission bits of a file or folder (as `stat` reports them, masked with 07777).
[[nodiscard]] unsigned modeOf(const std::filesystem::path& path);
} // namespace VornTestFiles
