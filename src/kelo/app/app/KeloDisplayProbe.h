#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

// Qt aborts with a core dump when none of the platforms it tries can reach a display. Before the application
// object exists, this works out the platforms Qt will try, in Qt's own order, and whether one of them can start,
// so that the program can say what is wrong in one line instead.
namespace KeloDisplayProbe {

// Reads an environment variable; none when unset.
using Environment = std::function<std::optional<std::string>(const char* name)>;

// The environment as Qt reads it with the program's arguments (without the program's name): "-platform NAME"
// stands for QT_QPA_PLATFORM and "-display NAME" for DISPLAY, with one dash or two, the last one counting, and an
// argument that is the value of another of Qt's options is no option. Qt takes no "-platform=NAME" form, and
// neither does this.
[[nodiscard]] Environment withQtArguments(Environment environment, const std::vector<std::string>& arguments);

// The platform names Qt tries, in order: those of QT_QPA_PLATFORM when it is set; otherwise wayland first in a
// Wayland session that is not GNOME's (Qt ignores the session type there), then xcb, Qt's default on Linux.
[[nodiscard]] std::vector<std::string> platformCandidates(const Environment& environment);

// What can be reached, asked only when a platform needs it.
struct Reach {
    std::function<bool()> x11DisplayAnswers;
    std::function<bool()> waylandPluginInstalled;
    std::function<bool()> waylandDisplayAnswers;
    // Whether Qt has a platform plugin of this name (any other than X11 and Wayland); unset means yes.
    std::function<bool(const std::string& platform)> platformPluginInstalled;
};

// None when one of the candidates can start (a platform that needs no display always can); else the reason, in
// one English line without an end.
[[nodiscard]] std::optional<std::string> problem(const Environment& environment, const Reach& reach);

// The real environment and the real display servers; X11 is asked at the environment's DISPLAY.
[[nodiscard]] Environment processEnvironment();
[[nodiscard]] Reach systemReach(const Environment& environment);

} // namespace KeloDisplayProbe
