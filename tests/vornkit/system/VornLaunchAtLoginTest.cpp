/*
 * Checks the desktop autostart entry that starts the program at login, on disk and through its
 * public calls. Most tests call setEnabled, then look at the resulting file's text, mode or
 * absence, and ask isEnabled whether a session would honour it. Paths make a round trip:
 * setEnabled quotes a program path into the Exec line, and execArguments undoes that quoting in
 * the reverse order, throwing on anything a strict reader would reject. Calls without a path work
 * on the default entry under configHome(), while the others name their own entry file.
 */
#include "vornkit/system/VornLaunchAtLogin.h"

#include <stdexcept>

#include <gtest/gtest.h>

#include "VornTestEnvironment.h"

namespace {

// Reads an Exec line back as a session would: the file's string escapes first, then the quoting, then the
// field codes. Written apart from the writer so that a mistake in one is not mirrored in the other.
std::vector<std::string> execArguments(const std::string& entry)
{
    // The leading newline ties the match to the start of a line, so a key that merely ends in
    // "Exec=" is not taken. The six characters skipped below are that newline and "Exec=".
    const auto start = entry.find("\nExec=");
    if (start == std::string::npos) {
        throw std::runtime_error("no Exec line");
    }
    // The search starts past the newline that was matched, or it would find that one again. If the
    // line is the last and has no newline, the count becomes huge and substr stops at the end of
    // the text.
    const auto end = entry.find('\n', start + 1);
    const std::string raw = entry.substr(start + 6, end - start - 6);

    std::string value;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        // A backslash that ends the value has nothing to escape and is kept as it stands.
        if (raw[i] != '\\' || i + 1 == raw.size()) {
            value += raw[i];
            continue;
        }
        const char next = raw[++i];
        // An unlisted escape yields the character itself, so a double backslash becomes one. This
        // pass therefore halves backslashes before the quoting is looked at: one backslash in a
        // path needs four in the file, which become two here and one in the loop below.
        value += next == 's' ? ' ' : next == 'n' ? '\n' : next == 't' ? '\t' : next == 'r' ? '\r' : next;
    }

    std::vector<std::string> arguments;
    std::string current;
    bool inQuotes = false;
    // Kept apart from current being empty, so that an empty pair of quotes still counts as an
    // argument while a run of spaces adds none.
    bool hasArgument = false;
    for (std::size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        if (inQuotes) {
            if (c == '"') {
                inQuotes = false;
            } else if (c == '\\' && i + 1 < value.size() && std::string("\"`$\\").find(value[i + 1]) != std::string::npos) {
                // Within quotes a backslash may escape just the double quote, backtick, dollar
                // sign and backslash. In front of anything else it reaches the throw below.
                current += value[++i];
            } else if (c == '\\' || c == '"' || c == '`' || c == '$') {
                throw std::runtime_error("unescaped reserved character inside quotes");
            } else {
                current += c;
            }
        } else if (c == ' ') {
            if (hasArgument) {
                arguments.push_back(current);
            }
            current.clear();
            hasArgument = false;
        } else if (c == '"') {
            inQuotes = true;
            hasArgument = true;
        } else {
            // Characters with a meaning to a shell must sit inside quotes. A path written bare
            // with one of them is an error here, even if its text would otherwise read back
            // correctly.
            if (std::string("\t\n'\\><~|&;$*?#()`").find(c) != std::string::npos) {
                throw std::runtime_error("reserved character outside quotes");
            }
            current += c;
            hasArgument = true;
        }
    }
    if (inQuotes) {
        throw std::runtime_error("unterminated quote");
    }
    if (hasArgument) {
        arguments.push_back(current);
    }
    for (auto& argument : arguments) {
        std::string expanded;
        for (std::size_t i = 0; i < argument.size(); ++i) {
            if (argument[i] == '%') {
                // A literal percent sign has to be doubled, so "100%%/%%f" reads back as
                // "100%/%f". A single one would be a field code, which the session replaces or
                // drops, and the path would change.
                if (i + 1 == argument.size() || argument[i + 1] != '%') {
                    throw std::runtime_error("field code in the program path");
                }
                ++i;
            }
            expanded += argument[i];
        }
        argument = expanded;
    }
    return arguments;
}

// The default entry is expected under this base fixture's configHome(), so the tests that pass no
// path depend on it.
class VornLaunchAtLoginTest : public VornTempHomeTest {};

TEST_F(VornLaunchAtLoginTest, EnablingWritesAnAutostartEntryThatStartsTheRunningProgram)
{
    EXPECT_FALSE(VornLaunchAtLogin::isEnabled());
    ASSERT_TRUE(VornLaunchAtLogin::setEnabled(true));

    const auto entryFile = configHome() / "autostart" / "com.zarquelon.vornkelo.desktop";
    EXPECT_EQ(VornLaunchAtLogin::autostartFile(), entryFile);
    ASSERT_TRUE(std::filesystem::is_regular_file(entryFile));
    EXPECT_EQ(VornTestFiles::modeOf(entryFile), 0600u);
    EXPECT_TRUE(VornLaunchAtLogin::isEnabled());

    const std::string entry = VornTestFiles::readText(entryFile);
    EXPECT_EQ(entry.rfind("[Desktop Entry]\n", 0), 0u);
    EXPECT_NE(entry.find("\nType=Application\n"), std::string::npos);
    // Comparing with a one-element list also proves that the path was not split and that no extra
    // argument follows it. The link under /proc names the running test binary, which is what
    // setEnabled records when given no program.
    EXPECT_EQ(execArguments(entry), std::vector<std::string>{std::filesystem::read_symlink("/proc/self/exe").string()});

    ASSERT_TRUE(VornLaunchAtLogin::setEnabled(false));
    EXPECT_FALSE(std::filesystem::exists(entryFile));
    EXPECT_FALSE(VornLaunchAtLogin::isEnabled());
    // Disabling when no entry exists counts as success, because the wanted state already holds.
    EXPECT_TRUE(VornLaunchAtLogin::setEnabled(false));
}

TEST_F(VornLaunchAtLoginTest, TheProgramPathSurvivesTheExecQuotingWhateverItHolds)
{
    // Each path strains a different step: spaces split arguments, quotes, dollars and backticks
    // need escapes, percent signs need doubling, and the final backslash must not swallow the
    // closing quote.
    const char* programs[] = {
        "/usr/bin/vornkelo",
        "/opt/Vorn Kelo/bin/VornKelo",
        "/home/a/\"quoted\"/vornkelo",
        "/home/a/$HOME/`id`/vornkelo",
        "/home/a/back\\slash/vornkelo",
        "/home/a/100%/%f/vornkelo",
        "/home/a/semi;colon&amp|pipe>'single'<*?#(~)/vornkelo",
        "/home/çağrı/Masaüstü/VornKelo",
        "/home/a/ends with backslash\\",
    };
    const auto entryFile = configHome() / "autostart" / "entry.desktop";
    for (const auto* program : programs) {
        SCOPED_TRACE(program);
        // The same entry file serves every path, so each later turn also shows that enabling
        // replaces an existing entry.
        ASSERT_TRUE(VornLaunchAtLogin::setEnabled(true, entryFile, program));
        EXPECT_EQ(execArguments(VornTestFiles::readText(entryFile)), std::vector<std::string>{program});
        EXPECT_TRUE(VornLaunchAtLogin::isEnabled(entryFile));
    }
}

TEST_F(VornLaunchAtLoginTest, AProgramPathThatNoEntryCanHoldIsRefusedAndNothingIsWritten)
{
    const auto entryFile = configHome() / "autostart" / "entry.desktop";
    // In order: a line break, two bytes that never occur in UTF-8, a lead byte beyond the Unicode
    // range, a control character and an empty path. As a refusal must write nothing, the shared
    // entry file has to stay absent through the whole loop.
    for (const std::string& program : {std::string("/opt/new\nline/vornkelo"), std::string("/opt/\xff\xfe/vornkelo"),
                                      std::string("/opt/\xf5\x80\x80/vornkelo"),
                                      std::string("/opt/\x01/vornkelo"), std::string()}) {
        SCOPED_TRACE(program);
        EXPECT_FALSE(VornLaunchAtLogin::setEnabled(true, entryFile, program));
        EXPECT_FALSE(std::filesystem::exists(entryFile));
    }
}

TEST_F(VornLaunchAtLoginTest, AnEntryTheSessionWouldSkipReadsAsNotEnabled)
{
    struct Case {
        const char* name;
        const char* text;
        bool enabled;
    };
    // "hidden false" shows that the key's value counts and not its mere presence. An Exec line
    // counts only within the [Desktop Entry] group.
    const Case cases[] = {
        {"plain", "[Desktop Entry]\nType=Application\nExec=\"/usr/bin/vornkelo\"\n", true},
        {"hidden", "[Desktop Entry]\nExec=\"/usr/bin/vornkelo\"\nHidden=true\n", false},
        {"hidden false", "[Desktop Entry]\nExec=\"/usr/bin/vornkelo\"\nHidden=false\n", true},
        {"disabled", "[Desktop Entry]\nExec=/usr/bin/vornkelo\nX-GNOME-Autostart-enabled=false\n", false},
        {"no Exec", "[Desktop Entry]\nType=Application\n", false},
        {"Exec in another group", "[Desktop Action x]\nExec=/usr/bin/vornkelo\n", false},
        {"empty", "", false},
    };
    const auto entryFile = makeFolder("autostart") / "entry.desktop";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        VornTestFiles::writeText(entryFile, c.text);
        EXPECT_EQ(VornLaunchAtLogin::isEnabled(entryFile), c.enabled);
    }
}

TEST_F(VornLaunchAtLoginTest, ReportsFailureWhenTheEntryCannotBeWrittenOrRemoved)
{
    // A folder in the entry's place can be neither replaced by a file nor removed as one.
    const auto entryFile = configHome() / "autostart" / "com.zarquelon.vornkelo.desktop";
    // The inner folder keeps the entry's folder from being empty, since std::filesystem::remove
    // would delete an empty one and disabling could then succeed.
    std::filesystem::create_directories(entryFile / "inside");
    EXPECT_FALSE(VornLaunchAtLogin::setEnabled(true));
    EXPECT_FALSE(VornLaunchAtLogin::setEnabled(false));
    EXPECT_TRUE(std::filesystem::is_directory(entryFile / "inside"));
    EXPECT_FALSE(VornLaunchAtLogin::isEnabled());

    // A config home that is a regular file leaves no place for the autostart folder.
    const auto blocked = root() / "blocked";
    VornTestFiles::writeText(blocked, "");
    EXPECT_FALSE(VornLaunchAtLogin::setEnabled(true, blocked / "autostart" / "entry.desktop", "/usr/bin/vornkelo"));
}

TEST_F(VornLaunchAtLoginTest, CreatesTheAutostartFolderPrivately)
{
    ASSERT_TRUE(VornLaunchAtLogin::setEnabled(true, root() / "fresh" / "autostart" / "entry.desktop", "/usr/bin/x"));
    // The mode 0700 matters because the folder has to be made by setEnabled itself: the test
    // creates neither "fresh" nor "autostart".
    EXPECT_EQ(VornTestFiles::modeOf(root() / "fresh" / "autostart"), 0700u);
}

} // namespace
