/*
 * Works out, before Qt starts, whether a platform it would try can come up, and words the reason
 * when none can. Settings travel as an Environment function: processEnvironment() reads the real
 * variables, withQtArguments() lays command-line options over them, and the result goes to
 * systemReach() and problem(). problem() walks platformCandidates() in order and calls the Reach
 * tests only where a candidate needs them. Both should get the same Environment, or the display
 * tested may differ from the one named in the message.
 */
#include "kelo/app/app/KeloDisplayProbe.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <system_error>

#include <QLibraryInfo>
#include <xcb/xcb.h>

#include "vornkit/utilities/VornUnicodeText.h"
#include "vornkit/utilities/VornVisibleText.h"

namespace KeloDisplayProbe {
namespace {

// The platform every entry of Qt's list falls back to on Linux.
constexpr std::string_view defaultPlatform = "xcb";

// Strips spaces and tabs only. Both positions are inclusive, hence the + 1: " xcb" has first 1 and
// last 3, so 3 characters are kept. Blank text gives an empty string.
std::string trimmed(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(" \t");
    return std::string(text.substr(first, last - first + 1));
}

// A prefix test, so that variants such as "wayland-egl" count too.
bool isWayland(std::string_view platform) { return platform.starts_with("wayland"); }

// Throughout this probe a variable that is set but empty mostly counts as unset.
bool nonEmpty(const std::optional<std::string>& value) { return value && !value->empty(); }

// Whether a file in the folder has a name the test accepts.
template <typename Accepts>
bool hasPlugin(const std::filesystem::path& folder, const Accepts& accepts)
{
    // With an error code in place of exceptions, a missing or unreadable folder simply counts as
    // holding no matching plugin.
    std::error_code error;
    for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        if (accepts(entry->path().filename().string())) {
            return true;
        }
    }
    return false;
}

// The folders Qt loads platform plugins from, in its order.
std::vector<std::filesystem::path> platformPluginFolders(const Environment& environment)
{
    std::vector<std::filesystem::path> folders;
    // This value is taken whole as one plugin folder, whereas the entries of QT_PLUGIN_PATH below
    // are parents that get "platforms" added.
    if (const auto path = environment("QT_QPA_PLATFORM_PLUGIN_PATH"); nonEmpty(path)) {
        folders.emplace_back(*path);
    }
    if (const auto paths = environment("QT_PLUGIN_PATH"); nonEmpty(paths)) {
        // The view points into `paths`, which lives until the end of this block. "/a::/b" yields
        // "/a/platforms" and "/b/platforms"; the empty piece between the colons is skipped.
        std::string_view rest = *paths;
        while (!rest.empty()) {
            const auto end = rest.find(':');
            if (const std::string_view folder = rest.substr(0, end); !folder.empty()) {
                folders.push_back(std::filesystem::path(folder) / "platforms");
            }
            rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        }
    }
    // Added whatever the variables say, so the list is never empty.
    folders.push_back(std::filesystem::path(QLibraryInfo::path(QLibraryInfo::PluginsPath).toStdString()) /
                      "platforms");
    return folders;
}

} // namespace

Environment withQtArguments(Environment environment, const std::vector<std::string>& arguments)
{
    // Qt reads its options in two passes, each taking the next argument as a value whatever it looks like. The
    // application's pass takes its own options out; the X11 platform's pass reads what is left.
    const auto option = [](std::string_view argument) {
        // Drops one of two leading dashes, so "--platform" and "-platform" compare equal; a word
        // without dashes stays as it is and matches no option.
        return argument.starts_with("--") ? argument.substr(1) : argument;
    };
    std::optional<std::string> platform;
    // Follows the platform as the scan goes on, because "-title", "-geometry" and "-icon" take a
    // value only while it is xcb. After "-platform wayland", a "-title" and its text are left for
    // the second pass.
    std::string current = environment("QT_QPA_PLATFORM").value_or(std::string(defaultPlatform));
    std::vector<std::string> left;
    for (std::size_t at = 0; at < arguments.size(); ++at) {
        const std::string_view name = option(arguments[at]);
        const bool xcb = std::string_view(current).starts_with(defaultPlatform);
        const bool takesValue = name == "-platform" || name == "-platformpluginpath" || name == "-platformtheme" ||
                                name == "-qwindowgeometry" || name == "-qwindowtitle" || name == "-qwindowicon" ||
                                (xcb && (name == "-geometry" || name == "-title" || name == "-icon"));
        // For an option with a value, the ++at below steps over that value whichever option it is,
        // but only "-platform" keeps it. One at the very end has no value and changes nothing.
        if (!takesValue) {
            left.push_back(arguments[at]);
        } else if (++at < arguments.size() && name == "-platform") {
            platform = arguments[at];
            current = arguments[at];
        }
    }
    std::optional<std::string> display;
    // The second pass sees only what the first left. From "-title -display -display :1" under xcb,
    // the first pass removes "-title" and the first "-display", so the display is ":1". Comparing
    // at + 1 also keeps an empty list from underflowing.
    for (std::size_t at = 0; at + 1 < left.size(); ++at) {
        const std::string_view name = option(left[at]);
        if (name == "-display") {
            display = left[++at];
        } else if (name == "-name" || name == "-visual") {
            ++at;
        }
    }
    if (!platform && !display) {
        return environment;
    }
    // The function holds its own copies of both values and can outlive `arguments`. Other
    // variables still go to the wrapped environment.
    return [environment = std::move(environment), platform, display](const char* name) -> std::optional<std::string> {
        if (platform && std::string_view(name) == "QT_QPA_PLATFORM") {
            return platform;
        }
        if (display && std::string_view(name) == "DISPLAY") {
            return display;
        }
        return environment(name);
    };
}

std::vector<std::string> platformCandidates(const Environment& environment)
{
    std::vector<std::string> candidates;
    // A non-empty value replaces the defaults altogether: xcb is not added behind the names it
    // lists.
    if (const std::optional<std::string> asked = environment("QT_QPA_PLATFORM"); nonEmpty(asked)) {
        // "name:option=value;name2": Qt tries each name in turn.
        std::string_view rest = *asked;
        // "wayland:x=1; xcb" gives "wayland" and then "xcb": each entry is cut at its first colon
        // and trimmed, and empty names are left out.
        while (!rest.empty()) {
            const auto end = rest.find(';');
            const std::string_view entry = rest.substr(0, end);
            std::string name = trimmed(entry.substr(0, entry.find(':')));
            if (!name.empty()) {
                candidates.push_back(std::move(name));
            }
            rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        }
        return candidates;
    }
    // An unset variable compares unequal here, so it needs no test of its own.
    if (environment("XDG_SESSION_TYPE") == std::optional<std::string>("wayland")) {
        // A substring of the lowercased text is enough, so "ubuntu:GNOME" is recognised, and
        // either variable alone can rule wayland out.
        const std::string current = VornUnicodeText::lowercased(environment("XDG_CURRENT_DESKTOP").value_or(""));
        const std::string session = VornUnicodeText::lowercased(environment("XDG_SESSION_DESKTOP").value_or(""));
        if (current.find("gnome") == std::string::npos && session.find("gnome") == std::string::npos) {
            candidates.emplace_back("wayland");
        }
    }
    candidates.emplace_back(defaultPlatform);
    return candidates;
}

std::optional<std::string> problem(const Environment& environment, const Reach& reach)
{
    const std::optional<std::string> display = environment("DISPLAY");
    const std::optional<std::string> waylandDisplay = environment("WAYLAND_DISPLAY");
    // The first failure is kept, so the message concerns the platform Qt would try first.
    std::optional<std::string> firstReason;
    bool needsDisplay = false;
    for (const std::string& platform : platformCandidates(environment)) {
        std::optional<std::string> reason;
        // Remembered over the whole list, because the closing message about a missing session fits
        // only if some candidate needs a display server.
        needsDisplay = needsDisplay || platform == defaultPlatform || isWayland(platform);
        if (platform == defaultPlatform) {
            // X11 is contacted only once DISPLAY is known to hold something.
            if (!nonEmpty(display)) {
                reason = "VornKelo cannot use X11 (DISPLAY is not set)";
            } else if (!reach.x11DisplayAnswers()) {
                reason = "VornKelo cannot connect to the display " + VornVisibleText::line(*display);
            }
        } else if (isWayland(platform)) {
            // The plugin is looked for first; without it, it does not matter whether a compositor
            // answers.
            if (!reach.waylandPluginInstalled()) {
                reason = "VornKelo cannot use Wayland (Qt's Wayland platform plugin is not installed)";
            } else if (!reach.waylandDisplayAnswers()) {
                reason = "VornKelo cannot connect to the Wayland display " +
                         VornVisibleText::line(nonEmpty(waylandDisplay) ? *waylandDisplay : "wayland-0");
            }
        } else if (reach.platformPluginInstalled && !reach.platformPluginInstalled(platform)) {
            // Qt would abort at once, after naming the plugins it has.
            reason = "VornKelo cannot use the platform " + VornVisibleText::line(platform) +
                     " (Qt has no platform plugin of that name)";
        }
        // Any other platform (offscreen, vnc, linuxfb) needs no display server.
        if (!reason) {
            // One candidate that can start is enough, and the reasons of those before it are
            // dropped, since Qt moves on to the next name too.
            return std::nullopt;
        }
        if (!firstReason) {
            firstReason = std::move(reason);
        }
    }
    // With both variables missing, this replaces a reason about a single platform, such as
    // "DISPLAY is not set", which would hide that there is no graphical session at all. A list of
    // only "vnc" keeps its own reason.
    if (needsDisplay && !nonEmpty(display) && !nonEmpty(waylandDisplay)) {
        return std::string("VornKelo needs a graphical session (neither DISPLAY nor WAYLAND_DISPLAY is set)");
    }
    return firstReason;
}

Environment processEnvironment()
{
    // Reads the variable at each call and copies it, because the text getenv points to can change
    // when the environment does.
    return [](const char* name) -> std::optional<std::string> {
        const char* value = std::getenv(name);
        return value == nullptr ? std::nullopt : std::optional<std::string>(value);
    };
}

Reach systemReach(const Environment& environment)
{
    // Each test captures its own copy of the environment, so the Reach may outlive the argument.
    // Nothing is contacted until a test is called.
    Reach reach;
    reach.x11DisplayAnswers = [environment] {
        const std::string display = environment("DISPLAY").value_or("");
        xcb_connection_t* connection = xcb_connect(display.c_str(), nullptr);
        // xcb_connect does not return null on failure but a connection in an error state, so the
        // state has to be asked for, and the connection is released in either case.
        const bool answers = xcb_connection_has_error(connection) == 0;
        xcb_disconnect(connection);
        return answers;
    };
    reach.waylandPluginInstalled = [environment] {
        for (const auto& folder : platformPluginFolders(environment)) {
            // Qt's Wayland plugins come under several file names, so the common beginning is what
            // counts.
            if (hasPlugin(folder, [](const std::string& file) { return file.starts_with("libqwayland"); })) {
                return true;
            }
        }
        return false;
    };
    reach.platformPluginInstalled = [environment](const std::string& platform) {
        // Qt finds a plugin by its key, ignoring case; each of its plugins is the file "libq<key>.so".
        const std::string wanted = "libq" + VornUnicodeText::lowercased(platform) + ".so";
        for (const auto& folder : platformPluginFolders(environment)) {
            if (hasPlugin(folder, [&wanted](const std::string& file) {
                    // Both sides are lowercase: "Offscreen" looks for "libqoffscreen.so" and finds
                    // it however the file name is written.
                    return VornUnicodeText::lowercased(file) == wanted;
                })) {
                return true;
            }
        }
        return false;
    };
    reach.waylandDisplayAnswers = [environment] {
        // As the Wayland client library finds it: an absolute name as it stands, else in the runtime folder.
        const std::string name = environment("WAYLAND_DISPLAY").value_or("wayland-0");
        // value_or covers only an unset variable; an empty one gets the default name here.
        std::filesystem::path socketPath(name.empty() ? std::string("wayland-0") : name);
        if (!socketPath.is_absolute()) {
            const std::optional<std::string> runtime = environment("XDG_RUNTIME_DIR");
            // A relative name cannot be resolved without the runtime folder, so the display counts
            // as unreachable.
            if (!nonEmpty(runtime)) {
                return false;
            }
            socketPath = std::filesystem::path(*runtime) / socketPath;
        }
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string text = socketPath.string();
        // The path and its closing zero must fit into sun_path. With the 108 bytes of Linux, 107
        // characters are the most that pass; a longer path would make the copy below overrun the
        // field.
        if (text.size() >= sizeof(address.sun_path)) {
            return false;
        }
        std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
        // Close-on-exec keeps the descriptor out of a program started by another thread in the
        // meantime.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) {
            return false;
        }
        // Connecting needs a listener, so a socket file left by a compositor that has ended does
        // not count as an answer. No Wayland message is exchanged.
        const bool answers = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
        ::close(fd);
        return answers;
    };
    return reach;
}

} // namespace KeloDisplayProbe
