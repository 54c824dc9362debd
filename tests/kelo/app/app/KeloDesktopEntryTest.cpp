#include <map>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "VornTestEnvironment.h"

namespace {

// The [Desktop Entry] group as key=value pairs; a key given twice fails the test.
std::map<std::string, std::string> desktopEntryKeys(const std::string& text)
{
    std::map<std::string, std::string> keys;
    std::istringstream lines(text);
    std::string line;
    bool inGroup = false;
    while (std::getline(lines, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        if (line[0] == '[') {
            inGroup = line == "[Desktop Entry]";
            continue;
        }
        const auto equals = line.find('=');
        if (!inGroup || equals == std::string::npos)
            continue;
        EXPECT_TRUE(keys.emplace(line.substr(0, equals), line.substr(equals + 1)).second) << line;
    }
    return keys;
}

TEST(KeloDesktopEntryTest, EntryHandlesTheSchemeAndVaultFiles)
{
    const auto keys = desktopEntryKeys(
        VornTestFiles::readText(VornTestFiles::sourcePath("resources/desktop/com.zarquelon.vornkelo.desktop.in")));
    EXPECT_EQ(keys.at("Type"), "Application");
    EXPECT_EQ(keys.at("Name"), "VornKelo");
    EXPECT_EQ(keys.at("MimeType"), "x-scheme-handler/vornkelo;application/x-vornvault;");
    // %U hands every URL and file to one start, which forwards them to the running instance.
    EXPECT_EQ(keys.at("Exec"), "@BINDIR@/VornKelo %U");
    EXPECT_EQ(keys.at("Terminal"), "false");
}

TEST(KeloDesktopEntryTest, MimeTypeNamesTheVaultExtensionAndMagic)
{
    const std::string xml =
        VornTestFiles::readText(VornTestFiles::sourcePath("resources/desktop/com.zarquelon.vornkelo.mime.xml"));
    EXPECT_NE(xml.find("<mime-type type=\"application/x-vornvault\">"), std::string::npos);
    EXPECT_NE(xml.find("<glob pattern=\"*.vornvault\"/>"), std::string::npos);
    EXPECT_NE(xml.find("value=\"VKV1\" offset=\"0\""), std::string::npos);
}

} // namespace
