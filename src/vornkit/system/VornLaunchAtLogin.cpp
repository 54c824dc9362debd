#include "vornkit/system/VornLaunchAtLogin.h"

#include <cstdint>
#include <map>
#include <system_error>

#include "vornkit/core/VornApplicationIdentity.h"
#include "vornkit/files/VornPaths.h"
#include "vornkit/files/VornPrivateFile.h"
#include "vornkit/utilities/VornUtf8.h"
#include "vornkit/utilities/VornPlainText.h"

namespace VornLaunchAtLogin {
namespace {

// Autostart entries are a few hundred bytes; anything far larger is not ours.
constexpr std::uint64_t maximumEntryBytes = 64 * 1024;

bool isValidUTF8WithoutControls(std::string_view text)
{
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            return false;
        }
    }
    return VornUtf8::isValid(text);
}

std::string trimmed(std::string_view text)
{
    return std::string(VornPlainText::trimASCIIWhitespace(text));
}

// The keys of the [Desktop Entry] group, values as written (only compared with plain words here).
std::map<std::string, std::string> desktopEntryKeys(std::string_view text)
{
    std::map<std::string, std::string> keys;
    bool inEntryGroup = false;
    while (!text.empty()) {
        const auto end = text.find('\n');
        const std::string line = trimmed(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        if (line.empty() || line.front() == '#') {
            continue;
        }
        if (line.front() == '[') {
            inEntryGroup = line == "[Desktop Entry]";
            continue;
        }
        const auto equals = line.find('=');
        if (inEntryGroup && equals != std::string::npos) {
            keys.emplace(trimmed(std::string_view(line).substr(0, equals)),
                         trimmed(std::string_view(line).substr(equals + 1)));
        }
    }
    return keys;
}

} // namespace

std::string desktopFileName() { return VornApplicationIdentity::current().defaultsDomain + ".desktop"; }

std::filesystem::path autostartFile()
{
    return VornPaths::configHome() / "autostart" / desktopFileName();
}

bool isEnabled()
{
    return isEnabled(autostartFile());
}

bool isEnabled(const std::filesystem::path& entryFile)
{
    std::optional<std::vector<std::uint8_t>> bytes;
    try {
        bytes = VornPrivateFile::readRegularFile(entryFile, maximumEntryBytes);
    } catch (const VornPrivateFile::FileError&) {
        return false;
    }
    if (!bytes) {
        return false;
    }
    const auto keys = desktopEntryKeys(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
    const auto value = [&](const std::string& key) {
        const auto found = keys.find(key);
        return found == keys.end() ? std::string() : found->second;
    };
    return !value("Exec").empty() && value("Hidden") != "true" && value("X-GNOME-Autostart-enabled") != "false";
}

bool setEnabled(bool enabled)
{
    const auto program = VornPaths::runningProgram();
    if (enabled && program.empty()) {
        return false;
    }
    return setEnabled(enabled, autostartFile(), program);
}

bool setEnabled(bool enabled, const std::filesystem::path& entryFile, const std::filesystem::path& program)
{
    if (!enabled) {
        std::error_code error;
        std::filesystem::remove(entryFile, error);
        return !error;
    }
    const auto entry = desktopEntry(program);
    if (!entry) {
        return false;
    }
    try {
        VornPrivateFile::ensurePrivateDirectory(entryFile.parent_path());
        // The autostart folder is shared with every other program of the session.
        VornPrivateFile::atomicWrite(entryFile, std::string_view(*entry), 0600, VornPrivateFile::FolderOwner::user);
    } catch (const VornPrivateFile::FileError&) {
        return false;
    } catch (const std::filesystem::filesystem_error&) {
        return false;
    }
    return true;
}

std::optional<std::string> desktopEntry(const std::filesystem::path& program)
{
    const std::string& path = program.native();
    if (path.empty() || !isValidUTF8WithoutControls(path)) {
        return std::nullopt;
    }
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=" + VornApplicationIdentity::current().name + "\n"
           "Exec=" + execArgument(path) + "\n"
           "Terminal=false\n"
           "X-GNOME-Autostart-enabled=true\n";
}

std::string execArgument(std::string_view argument)
{
    // Quoted whole, so blanks and shell-special characters stay one argument; inside the quotes only ", `, $
    // and \ need a backslash. Field codes start with %, so a literal one is doubled.
    std::string quoted = "\"";
    for (const char c : argument) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') {
            quoted += '\\';
        }
        quoted += c;
        if (c == '%') {
            quoted += '%';
        }
    }
    quoted += '"';
    // The value is also a string value of the file, whose own escapes are undone before the quoting is read.
    std::string escaped;
    for (const char c : quoted) {
        if (c == '\\') {
            escaped += "\\\\";
        } else {
            escaped += c;
        }
    }
    return escaped;
}

} // namespace VornLaunchAtLogin
