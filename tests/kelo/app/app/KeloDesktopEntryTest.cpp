/*
 * Checks the desktop entry and MIME templates as text, then runs the install script into temporary
 * prefixes and inspects what it leaves on disk. desktopEntryKeys() reads an entry into a map, and
 * execArguments() turns its Exec value into the arguments a desktop would start, so a path can be
 * compared after escaping. The install tests are compiled only when VORNKELO_APP_BUILD_DIR is
 * defined. Each of them installs first, since the later steps work on the installed files; those
 * on mimeapps.list go through their own runner, because runTool() asks the script to leave the
 * defaults alone.
 */
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <QImage>
#include <gtest/gtest.h>

#include "VornTestEnvironment.h"
#include "vornkit/process/VornProcessRunner.h"

namespace {

// The [Desktop Entry] group as key=value pairs; a key given twice fails the test.
std::map<std::string, std::string> desktopEntryKeys(const std::string& text)
{
    std::map<std::string, std::string> keys;
    std::istringstream lines(text);
    std::string line;
    bool inGroup = false;
    while (std::getline(lines, line)) {
        // The empty check comes first, as the tests below read line[0].
        if (line.empty() || line[0] == '#')
            continue;
        // A header switches collecting on or off. Keys under another group, such as a Name= below
        // a "[Desktop Action ...]" header, are dropped instead of being taken for duplicates of
        // the main ones.
        if (line[0] == '[') {
            inGroup = line == "[Desktop Entry]";
            continue;
        }
        // Splits at the first equals sign, so a value may hold more of them: "Exec=app a=b" gives
        // the key "Exec" and the value "app a=b". Blanks around the sign are not trimmed.
        const auto equals = line.find('=');
        if (!inGroup || equals == std::string::npos)
            continue;
        // emplace() does not overwrite: on a duplicate the first value stays in the map, and the
        // test fails with the offending line.
        EXPECT_TRUE(keys.emplace(line.substr(0, equals), line.substr(equals + 1)).second) << line;
    }
    return keys;
}

// Reads the template, where @EXEC@ still stands in the place of the program's path. A missing key
// makes at() throw, which fails the test.
TEST(KeloDesktopEntryTest, EntryHandlesTheSchemeAndVaultFiles)
{
    const auto keys = desktopEntryKeys(
        VornTestFiles::readText(VornTestFiles::sourcePath("resources/desktop/com.zarquelon.vornkelo.desktop.in")));
    EXPECT_EQ(keys.at("Type"), "Application");
    EXPECT_EQ(keys.at("Name"), "VornKelo");
    EXPECT_EQ(keys.at("MimeType"), "x-scheme-handler/vornkelo;application/x-vornvault;");
    // %U hands every URL and file to one start, which forwards them to the running instance.
    EXPECT_EQ(keys.at("Exec"), "@EXEC@ %U");
    EXPECT_EQ(keys.at("Icon"), "com.zarquelon.vornkelo");
    EXPECT_EQ(keys.at("Terminal"), "false");
}

// The XML is searched as plain text, not parsed, so even a harmless change of attribute order or
// quotes in the file fails here.
TEST(KeloDesktopEntryTest, MimeTypeNamesTheVaultExtensionAndMagic)
{
    const std::string xml =
        VornTestFiles::readText(VornTestFiles::sourcePath("resources/desktop/com.zarquelon.vornkelo.mime.xml"));
    EXPECT_NE(xml.find("<mime-type type=\"application/x-vornvault\">"), std::string::npos);
    EXPECT_NE(xml.find("<glob pattern=\"*.vornvault\"/>"), std::string::npos);
    EXPECT_NE(xml.find("value=\"VKV1\" offset=\"0\""), std::string::npos);
}

#ifdef VORNKELO_APP_BUILD_DIR

// Exec= as a desktop reads it: first the string escapes of the value, then the arguments' double quotes with
// their backslash escapes; "%%" is a literal percent.
std::vector<std::string> execArguments(const std::string& value)
{
    // First pass, over the whole value and without regard to quotes. Two backslashes before a
    // dollar sign become one here, and the second pass then takes that one away too. A backslash
    // before a letter without a meaning of its own yields just that character, and a lone one at
    // the very end is kept.
    std::string text;
    for (std::size_t at = 0; at < value.size(); ++at) {
        if (value[at] == '\\' && at + 1 < value.size()) {
            const char next = value[++at];
            text += next == 's' ? ' ' : next == 'n' ? '\n' : next == 't' ? '\t' : next == 'r' ? '\r' : next;
        } else {
            text += value[at];
        }
    }
    std::vector<std::string> arguments;
    std::string current;
    bool quoted = false;
    // Tells an argument that is empty from no argument at all: a pair of quotes with nothing
    // between them gives one empty string, while two blanks in a row give nothing in between.
    bool started = false;
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char c = text[at];
        if (quoted) {
            if (c == '%' && at + 1 < text.size() && text[at + 1] == '%') {
                current += '%';
                ++at;
            } else if (c == '\\' && at + 1 < text.size()) {
                // The character after a backslash is taken as it is, so an escaped quote does not
                // end the quoted part.
                current += text[++at];
            } else if (c == '"') {
                // Only the quoting ends here, not the argument: "a b"c is the single argument a
                // bc, closed by the next blank or the end of the text.
                quoted = false;
            } else {
                current += c;
            }
        } else if (c == '"') {
            quoted = true;
            started = true;
        } else if (c == ' ') {
            if (started)
                arguments.push_back(current);
            current.clear();
            started = false;
        } else if (c == '%' && at + 1 < text.size() && text[at + 1] == '%') {
            // Only a doubled percent is reduced. A field code such as %U falls through to the last
            // branch and stays in the result, where the caller can check for it.
            current += '%';
            ++at;
            started = true;
        } else {
            current += c;
            started = true;
        }
    }
    // An open quote at the end means a broken value. The last argument has no blank behind it, so
    // it is stored here.
    EXPECT_FALSE(quoted) << value;
    if (started)
        arguments.push_back(current);
    return arguments;
}

// Returns the result whatever the exit code was; callers check it themselves and print the tool's
// own output on failure.
VornProcessResult runTool(const std::string& program, std::vector<std::string> arguments)
{
    VornProcessRequest request;
    request.executable = program;
    request.arguments = std::move(arguments);
    // The sanitizer build's own leak report is no failure of the installer; nothing may touch the user's defaults.
    request.environmentSet = {{"ASAN_OPTIONS", "detect_leaks=0"}, {"VORNKELO_INSTALL_NO_DEFAULTS", "1"}};
    // Outside a login session, as `make install` often runs.
    request.environmentRemove = {"XDG_RUNTIME_DIR"};
    return VornProcessRunner::run(request);
}

// The base gives the tests a temporary root() and configHome(), below which they install and
// write.
class KeloDesktopInstallTest : public VornTempHomeTest {};

// `make install` into a prefix with a blank and characters the entry must escape, then `make uninstall`.
TEST_F(KeloDesktopInstallTest, InstallsAValidEntryWithItsIconAndUninstallsIt)
{
    // Each odd character tests one rule of Exec: the blank forces quotes, the dollar sign and the
    // inner quotes need a backslash within them, and the percent sign must be doubled, so "100%"
    // is written as "100%%".
    const std::filesystem::path prefix = root() / "pre fix $HOME \"q\" 100%";
    const std::string script = VornTestFiles::sourcePath("scripts/install-program").string();
    const VornProcessResult installed = runTool("/bin/bash", {script, "install", VORNKELO_APP_BUILD_DIR, prefix.string()});
    ASSERT_EQ(installed.exitCode, 0) << installed.stderrString();
    // Even a mere warning from the script counts as a failure.
    EXPECT_EQ(installed.stderrString(), "");

    const std::filesystem::path entry = prefix / "share/applications/com.zarquelon.vornkelo.desktop";
    const VornProcessResult validated = runTool("/usr/bin/desktop-file-validate", {entry.string()});
    EXPECT_EQ(validated.exitCode, 0) << validated.stdoutString() << validated.stderrString();
    // Looks for error lines apart from the exit code; other hints of the validator are let
    // through.
    EXPECT_EQ(validated.stdoutString().find("error"), std::string::npos) << validated.stdoutString();

    const auto keys = desktopEntryKeys(VornTestFiles::readText(entry));
    const std::vector<std::string> exec = execArguments(keys.at("Exec"));
    // Two arguments show that the blank in the prefix did not split the path. This is an ASSERT
    // because the lines below index both.
    ASSERT_EQ(exec.size(), 2U) << keys.at("Exec");
    EXPECT_EQ(exec[0], (prefix / "bin/VornKelo").string());
    EXPECT_EQ(exec[1], "%U");
    // TryExec is a path and not a command line, so it carries no quotes or doubled percent and is
    // compared as it stands.
    EXPECT_EQ(keys.at("TryExec"), (prefix / "bin/VornKelo").string());
    EXPECT_TRUE(std::filesystem::is_regular_file(exec[0]));
    // Masks out the other permission bits, which may vary.
    EXPECT_EQ(std::filesystem::status(exec[0]).permissions() & std::filesystem::perms::owner_exec,
              std::filesystem::perms::owner_exec);

    // The icon Icon= names, as the icon theme looks it up.
    const std::filesystem::path icons = prefix / "share/icons/hicolor";
    EXPECT_TRUE(std::filesystem::is_regular_file(icons / "scalable/apps" / (keys.at("Icon") + ".svg")));
    for (const int size : {16, 24, 32, 48, 64, 128, 256, 512}) {
        const std::string folder = std::to_string(size) + "x" + std::to_string(size);
        // An image that cannot be loaded has an empty size, so this one comparison catches a
        // missing file, a broken one and one of the wrong size.
        const QImage png(QString::fromStdString((icons / folder / "apps" / (keys.at("Icon") + ".png")).string()));
        EXPECT_EQ(png.size(), QSize(size, size)) << folder;
    }

    const VornProcessResult removed = runTool("/bin/bash", {script, "uninstall", prefix.string()});
    ASSERT_EQ(removed.exitCode, 0) << removed.stderrString();
    // Nothing is left, not even the caches the desktop's tools built for the program's files.
    std::vector<std::string> left;
    // Folders are listed too, so even an empty one left behind fails. The prefix itself has to
    // survive the uninstall, as the iterator throws on a missing folder.
    for (const auto& file : std::filesystem::recursive_directory_iterator(prefix))
        left.push_back(file.path().string());
    // The message is built only on failure, so front() is not called on an empty list.
    EXPECT_TRUE(left.empty()) << left.front();
}

// The defaults `make install` sets for the scheme and the vault type go with `make uninstall`, after one install or
// a reinstall; what names another application stays, and so does a line the user wrote naming ours.
TEST_F(KeloDesktopInstallTest, UninstallTakesBackOnlyTheDefaultsInstallSet)
{
    const std::filesystem::path prefix = root() / "home/.local";
    const std::filesystem::path defaults = configHome() / "mimeapps.list";
    std::filesystem::create_directories(configHome());
    // Names our entry for the same type that install claims, but under [Added Associations], so an
    // uninstall that went by the text of a line and not by its group would damage it.
    const std::string userLine = "application/x-vornvault=other.desktop;com.zarquelon.vornkelo.desktop;\n";
    const std::string script = VornTestFiles::sourcePath("scripts/install-program").string();
    // Puts the script before the given arguments, so {"uninstall", prefix} runs as "/bin/bash
    // script uninstall prefix". Unlike runTool() it removes VORNKELO_INSTALL_NO_DEFAULTS from the
    // environment, because here the defaults are to be written.
    const auto run = [&](std::vector<std::string> arguments) {
        VornProcessRequest request;
        request.executable = "/bin/bash";
        request.arguments = std::move(arguments);
        request.arguments.insert(request.arguments.begin(), script);
        // A desktop-less session, so xdg-mime writes the user's mimeapps.list itself; no other installation.
        request.environmentSet = {{"ASAN_OPTIONS", "detect_leaks=0"}, {"XDG_DATA_DIRS", makeFolder("no-data").string()}};
        request.environmentRemove = {"XDG_RUNTIME_DIR", "XDG_CURRENT_DESKTOP", "XDG_SESSION_DESKTOP", "DESKTOP_SESSION",
                                     "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID", "VORNKELO_INSTALL_NO_DEFAULTS"};
        return VornProcessRunner::run(request);
    };
    // In the round with two installs, the second one meets the defaults of the first. One
    // uninstall must still bring back the file as it was before both.
    for (const int installs : {1, 2}) {
        SCOPED_TRACE(installs);
        // Written anew in each round, so both begin with the same text.
        VornTestFiles::writeText(defaults, "[Default Applications]\ntext/plain=gedit.desktop\n\n[Added Associations]\n" +
                                               userLine);
        for (int install = 0; install < installs; ++install) {
            const VornProcessResult installed = run({"install", VORNKELO_APP_BUILD_DIR, prefix.string()});
            ASSERT_EQ(installed.exitCode, 0) << installed.stderrString();
        }
        const std::string set = VornTestFiles::readText(defaults);
        ASSERT_NE(set.find("x-scheme-handler/vornkelo=com.zarquelon.vornkelo.desktop\n"), std::string::npos) << set;
        // Pins the place as well: both new lines follow the last entry of [Default Applications]
        // directly, ahead of the blank line before the next group.
        ASSERT_NE(set.find("[Default Applications]\ntext/plain=gedit.desktop\n"
                           "x-scheme-handler/vornkelo=com.zarquelon.vornkelo.desktop\n"
                           "application/x-vornvault=com.zarquelon.vornkelo.desktop\n"),
                  std::string::npos)
            << set;

        const VornProcessResult removed = run({"uninstall", prefix.string()});
        ASSERT_EQ(removed.exitCode, 0) << removed.stderrString();
        // Compares the whole file, so a stray blank line or an emptied key left behind would show.
        EXPECT_EQ(VornTestFiles::readText(defaults),
                  "[Default Applications]\ntext/plain=gedit.desktop\n\n[Added Associations]\n" + userLine);
        EXPECT_FALSE(std::filesystem::exists(prefix / "share/vornkelo"));
    }
}

// Between `make install` and `make uninstall` other programs write their own lines into mimeapps.list, some
// beside ours on the very lines install set: uninstall takes our entry out and leaves every other word as written.
TEST_F(KeloDesktopInstallTest, UninstallKeepsWhatOtherProgramsWroteBesideOurDefaults)
{
    const std::filesystem::path prefix = root() / "home/.local";
    const std::filesystem::path defaults = configHome() / "mimeapps.list";
    std::filesystem::create_directories(configHome());
    const std::string script = VornTestFiles::sourcePath("scripts/install-program").string();
    const auto run = [&](std::vector<std::string> arguments) {
        VornProcessRequest request;
        request.executable = "/bin/bash";
        request.arguments = std::move(arguments);
        request.arguments.insert(request.arguments.begin(), script);
        request.environmentSet = {{"ASAN_OPTIONS", "detect_leaks=0"}, {"XDG_DATA_DIRS", makeFolder("no-data").string()}};
        request.environmentRemove = {"XDG_RUNTIME_DIR", "XDG_CURRENT_DESKTOP", "XDG_SESSION_DESKTOP", "DESKTOP_SESSION",
                                     "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID", "VORNKELO_INSTALL_NO_DEFAULTS"};
        return VornProcessRunner::run(request);
    };
    // Starts with a single group; the others come in with the rewrite after the install.
    VornTestFiles::writeText(defaults, "[Default Applications]\ntext/plain=gedit.desktop\n");
    const VornProcessResult installed = run({"install", VORNKELO_APP_BUILD_DIR, prefix.string()});
    ASSERT_EQ(installed.exitCode, 0) << installed.stderrString();
    ASSERT_NE(VornTestFiles::readText(defaults).find("x-scheme-handler/vornkelo=com.zarquelon.vornkelo.desktop"),
              std::string::npos);

    const std::string ours = "com.zarquelon.vornkelo.desktop";
    // Replaces the file as a whole, the way another program would save it. Our entry now stands
    // first in a default, last in an added association and alone in a removed one, while the
    // default for the vault type has gone to another application.
    VornTestFiles::writeText(defaults, "[Default Applications]\n"
                                       "text/plain=gedit.desktop\n"
                                       "x-scheme-handler/vornkelo=" + ours + ";other-vault.desktop;\n"
                                       "application/x-vornvault=other-vault.desktop\n"
                                       "x-scheme-handler/https=firefox.desktop\n"
                                       "\n[Added Associations]\n"
                                       "x-scheme-handler/vornkelo=other-vault.desktop;" + ours + ";\n"
                                       "text/plain=gedit.desktop;\n"
                                       "\n[Removed Associations]\n"
                                       "application/x-vornvault=" + ours + ";\n");
    const VornProcessResult removed = run({"uninstall", prefix.string()});
    ASSERT_EQ(removed.exitCode, 0) << removed.stderrString();
    // Only the default for the scheme changes: our name and its semicolon go, and
    // "other-vault.desktop;" keeps the key. The other two lists still name our entry, since
    // install had set nothing in those groups.
    EXPECT_EQ(VornTestFiles::readText(defaults), "[Default Applications]\n"
                                                 "text/plain=gedit.desktop\n"
                                                 "x-scheme-handler/vornkelo=other-vault.desktop;\n"
                                                 "application/x-vornvault=other-vault.desktop\n"
                                                 "x-scheme-handler/https=firefox.desktop\n"
                                                 "\n[Added Associations]\n"
                                                 "x-scheme-handler/vornkelo=other-vault.desktop;" + ours + ";\n"
                                                 "text/plain=gedit.desktop;\n"
                                                 "\n[Removed Associations]\n"
                                                 "application/x-vornvault=" + ours + ";\n");
}

// `make install` into a prefix like the default ~/.local, then the plain xdg-open of a window manager without a
// desktop (no XDG_CURRENT_DESKTOP) opens a link and a vault file through the installed entry.
TEST_F(KeloDesktopInstallTest, PlainXdgOpenStartsTheInstalledEntryWithALinkAndAVaultFile)
{
    const std::filesystem::path prefix = root() / "home/.local";
    const std::string script = VornTestFiles::sourcePath("scripts/install-program").string();
    // runTool() asks for no defaults, so the handler has to be found through the MimeType of the
    // installed entry.
    const VornProcessResult installed = runTool("/bin/bash", {script, "install", VORNKELO_APP_BUILD_DIR, prefix.string()});
    ASSERT_EQ(installed.exitCode, 0) << installed.stderrString();
    const auto keys =
        desktopEntryKeys(VornTestFiles::readText(prefix / "share/applications/com.zarquelon.vornkelo.desktop"));
    // Compared as raw text, because a path without special characters needs no quotes in the
    // entry.
    EXPECT_EQ(keys.at("Exec"), (prefix / "bin/VornKelo").string() + " %U");

    // The installed program's place holds a stand-in that writes down what it was started with.
    const std::filesystem::path received = root() / "received.txt";
    const std::filesystem::path program = prefix / "bin/VornKelo";
    // Removed first, so the script becomes a file of its own and is not written through whatever
    // stood there.
    std::filesystem::remove(program);
    // Prints one argument per line, so a target split in two or followed by an extra argument
    // would not match the text expected below.
    VornTestFiles::writeText(program, "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + received.string() + "'\n");
    // The script has to be executable, or the entry's Exec could not start it.
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    const std::filesystem::path vault = makeFolder("work") / "team.vornvault";
    VornTestFiles::writeText(vault, "VKV1 not a real vault, only its magic");

    const std::string link = "vornkelo://search?q=orders";
    for (const std::string& target : {link, vault.string()}) {
        SCOPED_TRACE(target);
        // Clears the record of the round before, so an xdg-open that starts nothing is caught by
        // the exists check below.
        std::filesystem::remove(received);
        VornProcessRequest request;
        request.executable = "/usr/bin/xdg-open";
        request.arguments = {target};
        // With the desktop variables gone xdg-open takes its generic path, and without BROWSER it
        // cannot hand the target to a browser named there.
        request.environmentRemove = {"XDG_CURRENT_DESKTOP", "XDG_SESSION_DESKTOP", "DESKTOP_SESSION",
                                     "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID", "WAYLAND_DISPLAY", "BROWSER"};
        // xdg-open looks for handlers only when it sees a display; the stand-in never connects to it.
        request.environmentSet = {{"DISPLAY", ":4093"},
                                  {"XDG_DATA_HOME", (prefix / "share").string()},
                                  {"XDG_DATA_DIRS", "/usr/share"},
                                  {"XDG_CONFIG_HOME", configHome().string()}};
        const VornProcessResult opened = VornProcessRunner::run(request);
        EXPECT_EQ(opened.exitCode, 0) << opened.stderrString();
        // Read at once, without waiting, so the test counts on xdg-open returning only after the
        // started program has written its record.
        ASSERT_TRUE(std::filesystem::exists(received)) << opened.stderrString();
        EXPECT_EQ(VornTestFiles::readText(received), target + "\n");
    }
}

#endif

} // namespace
