/*
 * Runs the display probe against made-up environments and made-up answers from the display
 * servers, so no real display or variable of the test machine matters. environmentOf() and
 * reachOf() turn plain table data into the callbacks the probe asks, and each table row is one
 * situation with its expected result. The first table fixes which platforms are tried and in what
 * order, the second when starting is refused and with which message. The last test puts Qt's
 * arguments over an environment and passes the result on to the same two functions.
 */
#include "kelo/app/app/KeloDisplayProbe.h"

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using Variables = std::map<std::string, std::string>;

// Keeps its own copy of the map, so the callback may outlive a temporary such as
// environmentOf({}). An unset name gives nullopt, while a variable set to nothing gives an empty
// string.
KeloDisplayProbe::Environment environmentOf(const Variables& variables)
{
    return [variables](const char* name) -> std::optional<std::string> {
        const auto found = variables.find(name);
        return found == variables.end() ? std::nullopt : std::optional<std::string>(found->second);
    };
}

// By default no display answers but other platform plugins exist, so a row names just what differs
// from that.
struct ReachCase {
    bool x11 = false;
    bool waylandPlugin = false;
    bool wayland = false;
    bool otherPlugins = true;
};

// The lambdas stand in the order of Reach's members and must follow it. The last one gives the
// same answer for whatever platform name it is asked about.
KeloDisplayProbe::Reach reachOf(ReachCase reach)
{
    return {[reach] { return reach.x11; }, [reach] { return reach.waylandPlugin; }, [reach] { return reach.wayland; },
            [reach](const std::string&) { return reach.otherPlugins; }};
}

TEST(KeloDisplayProbe, CandidatesFollowQtsOrder)
{
    // In the "asked for" row, " wayland-egl:opt=1 ;; xcb" gives two candidates: blanks are
    // trimmed, the options from the colon on are cut off and the empty item is skipped. The x11
    // session type has no say there. The GNOME rows expect a match within a colon-separated list
    // and in either case.
    const struct {
        const char* name;
        Variables variables;
        std::vector<std::string> expected;
    } cases[] = {
        {"nothing set", {}, {"xcb"}},
        // A Wayland display alone does not make Qt leave its default.
        {"wayland display only", {{"WAYLAND_DISPLAY", "wayland-9"}, {"DISPLAY", ":99"}}, {"xcb"}},
        {"x11 session", {{"XDG_SESSION_TYPE", "x11"}}, {"xcb"}},
        {"wayland session", {{"XDG_SESSION_TYPE", "wayland"}}, {"wayland", "xcb"}},
        {"wayland session on gnome", {{"XDG_SESSION_TYPE", "wayland"}, {"XDG_CURRENT_DESKTOP", "ubuntu:GNOME"}}, {"xcb"}},
        {"wayland session on gnome by session desktop",
         {{"XDG_SESSION_TYPE", "wayland"}, {"XDG_SESSION_DESKTOP", "gnome"}},
         {"xcb"}},
        {"asked for", {{"QT_QPA_PLATFORM", " wayland-egl:opt=1 ;; xcb"}, {"XDG_SESSION_TYPE", "x11"}},
         {"wayland-egl", "xcb"}},
        {"asked for offscreen", {{"QT_QPA_PLATFORM", "offscreen"}}, {"offscreen"}},
        {"asked for nothing", {{"QT_QPA_PLATFORM", ""}}, {"xcb"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(KeloDisplayProbe::platformCandidates(environmentOf(c.variables)), c.expected);
    }
}

TEST(KeloDisplayProbe, AProblemOnlyWhenNoCandidateCanStart)
{
    // nullopt means that at least one candidate can start. If none can, the message is about the
    // first: a Wayland session tries wayland and then xcb, and with both silent the text names
    // wayland-9, not :99. The "bogus;xcb" row has no other plugins and still starts, so xcb must
    // be judged by the X11 answer alone.
    const struct {
        const char* name;
        Variables variables;
        ReachCase reach;
        std::optional<std::string> expected;
    } cases[] = {
        {"x11 answers", {{"DISPLAY", ":0"}}, {.x11 = true}, std::nullopt},
        {"x11 silent although wayland answers",
         {{"DISPLAY", ":99"}, {"WAYLAND_DISPLAY", "wayland-9"}},
         {.x11 = false, .waylandPlugin = true, .wayland = true},
         "VornKelo cannot connect to the display :99"},
        {"wayland session falls back to x11",
         {{"DISPLAY", ":0"}, {"WAYLAND_DISPLAY", "wayland-0"}, {"XDG_SESSION_TYPE", "wayland"}},
         {.x11 = true},
         std::nullopt},
        {"wayland session, neither answers",
         {{"DISPLAY", ":99"}, {"WAYLAND_DISPLAY", "wayland-9"}, {"XDG_SESSION_TYPE", "wayland"}},
         {.waylandPlugin = true},
         "VornKelo cannot connect to the Wayland display wayland-9"},
        {"wayland asked for without its plugin",
         {{"WAYLAND_DISPLAY", "wayland-0"}, {"QT_QPA_PLATFORM", "wayland"}},
         {.wayland = true},
         "VornKelo cannot use Wayland (Qt's Wayland platform plugin is not installed)"},
        {"wayland asked for and answering", {{"WAYLAND_DISPLAY", "wayland-0"}, {"QT_QPA_PLATFORM", "wayland"}},
         {.waylandPlugin = true, .wayland = true}, std::nullopt},
        {"no display at all", {}, {}, "VornKelo needs a graphical session (neither DISPLAY nor WAYLAND_DISPLAY is set)"},
        {"x11 asked for with only a wayland display",
         {{"WAYLAND_DISPLAY", "wayland-0"}, {"QT_QPA_PLATFORM", "xcb"}},
         {.waylandPlugin = true, .wayland = true},
         "VornKelo cannot use X11 (DISPLAY is not set)"},
        {"offscreen needs nothing", {{"QT_QPA_PLATFORM", "offscreen"}}, {}, std::nullopt},
        {"a platform Qt has no plugin for",
         {{"DISPLAY", ":0"}, {"QT_QPA_PLATFORM", "bogus"}},
         {.x11 = true, .otherPlugins = false},
         "VornKelo cannot use the platform bogus (Qt has no platform plugin of that name)"},
        {"a missing plugin before one that starts", {{"DISPLAY", ":0"}, {"QT_QPA_PLATFORM", "bogus;xcb"}},
         {.x11 = true, .otherPlugins = false}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<std::string> problem =
            KeloDisplayProbe::problem(environmentOf(c.variables), reachOf(c.reach));
        EXPECT_EQ(problem, c.expected);
    }
}

// Qt's own options on the command line outrank the environment, as Qt reads them.
TEST(KeloDisplayProbe, QtsCommandLineOptionsNameThePlatformAndDisplay)
{
    // Each variable differs from what the options ask for, so an option that is not taken shows as
    // "offscreen" or ":0".
    const Variables variables {{"DISPLAY", ":0"}, {"QT_QPA_PLATFORM", "offscreen"}, {"XDG_SESSION_TYPE", "x11"}};
    // Order decides the hard rows. In "values", -platformtheme takes "-platform" as its value and
    // -name takes "-display", which leaves "wayland" and ":5" as plain documents. In "the platform
    // taken first", "-platform wayland" is removed before -display is looked at, so -display has
    // no value left and the display stays ":0".
    const struct {
        const char* name;
        std::vector<std::string> arguments;
        std::vector<std::string> platforms;
        std::string display;
    } cases[] = {
        {"none", {}, {"offscreen"}, ":0"},
        {"platform", {"-platform", "wayland"}, {"wayland"}, ":0"},
        {"platform with two dashes and a list", {"--platform", "wayland;xcb"}, {"wayland", "xcb"}, ":0"},
        {"display", {"-display", ":99"}, {"offscreen"}, ":99"},
        {"display with two dashes, among documents",
         {"vornkelo://lock", "--display", ":98", "work.vornvault"},
         {"offscreen"},
         ":98"},
        {"the last one counts", {"-platform", "xcb", "-display", ":7", "-platform", "wayland", "-display", ":8"},
         {"wayland"}, ":8"},
        // Qt takes neither an equals sign nor an option without its value.
        {"equals sign", {"-platform=wayland", "-display=:99"}, {"offscreen"}, ":0"},
        {"no value", {"-platform"}, {"offscreen"}, ":0"},
        // Values of Qt's other options, whatever they look like.
        {"values", {"-platformtheme", "-platform", "wayland", "-name", "-display", ":5"}, {"offscreen"}, ":0"},
        {"x11's options only under x11",
         {"-platform", "xcb", "-title", "-display", ":5", "-display", ":6"},
         {"xcb"},
         ":6"},
        {"the platform taken first", {"-display", "-platform", "wayland"}, {"wayland"}, ":0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The result is an environment like any other: it answers for the platform and the display
        // itself and passes other names through, as the check of the session type shows.
        const KeloDisplayProbe::Environment environment =
            KeloDisplayProbe::withQtArguments(environmentOf(variables), c.arguments);
        EXPECT_EQ(KeloDisplayProbe::platformCandidates(environment), c.platforms);
        EXPECT_EQ(environment("DISPLAY"), c.display);
        EXPECT_EQ(environment("XDG_SESSION_TYPE"), "x11");
    }
    // A display asked for where none is set makes a graphical session.
    const KeloDisplayProbe::Environment asked =
        KeloDisplayProbe::withQtArguments(environmentOf({}), {"-platform", "xcb", "-display", ":99"});
    // With X11 silent the message has to name :99, not complain that DISPLAY is unset; once X11
    // answers, the same arguments give no problem.
    EXPECT_EQ(KeloDisplayProbe::problem(asked, reachOf({})), "VornKelo cannot connect to the display :99");
    EXPECT_EQ(KeloDisplayProbe::problem(asked, reachOf({.x11 = true})), std::nullopt);
}

} // namespace
