/*
 * Pins down how permission kinds are stored as text, how the display server is told from
 * environment variables, and which permissions follow from it. The server is the link between the
 * last two: detect picks it from a lookup function, and the permission checks take it as an
 * argument, so neither test needs a real display.
 */
#include "vornkit/system/VornPermissionCenter.h"

#include <map>

#include <gtest/gtest.h>

namespace {

TEST(VornSystemPermissionKindTest, KindsReadOnlyFromTheirExactStoredTexts)
{
    ASSERT_EQ(vornSystemPermissionKinds.size(), 3u);
    for (const auto kind : vornSystemPermissionKinds) {
        EXPECT_EQ(vornSystemPermissionKindFromRaw(rawValue(kind)), kind);
    }
    // Fixes both the stored text and the kind's place in the list, so reordering the list fails
    // here.
    EXPECT_EQ(rawValue(vornSystemPermissionKinds[1]), "screenRecording");
    // Matching is case-sensitive, and an unknown text gives nullopt, not a default kind.
    EXPECT_EQ(vornSystemPermissionKindFromRaw("screenrecording"), std::nullopt);
    EXPECT_EQ(vornSystemPermissionKindFromRaw(""), std::nullopt);
    EXPECT_EQ(settingsURL(VornSystemPermissionKind::systemAudio),
              "x-apple.systempreferences:com.apple.preference.security?Privacy_AudioCapture");
}

TEST(VornDisplaySessionTest, TellsTheDisplayServerFromTheEnvironment)
{
    struct Case {
        const char* name;
        std::map<std::string, std::string> environment;
        VornDisplayServer expected;
    };
    // Wayland wins when DISPLAY is set too, because Xwayland sets it for X11 programs inside a
    // Wayland session. An empty DISPLAY counts as unset.
    const Case cases[] = {
        {"nothing", {}, VornDisplayServer::none},
        {"empty DISPLAY", {{"DISPLAY", ""}}, VornDisplayServer::none},
        {"X11", {{"DISPLAY", ":0"}, {"XDG_SESSION_TYPE", "x11"}}, VornDisplayServer::x11},
        {"Wayland with Xwayland", {{"DISPLAY", ":0"}, {"WAYLAND_DISPLAY", "wayland-0"}}, VornDisplayServer::wayland},
        {"Wayland session type", {{"DISPLAY", ":1"}, {"XDG_SESSION_TYPE", "wayland"}}, VornDisplayServer::wayland},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Returns nullopt for an unset variable and an empty string for one set to nothing, so
        // detect can be tested on both.
        const auto lookup = [&](std::string_view name) -> std::optional<std::string> {
            const auto found = c.environment.find(std::string(name));
            return found == c.environment.end() ? std::nullopt : std::optional<std::string>(found->second);
        };
        EXPECT_EQ(VornDisplaySession::detect(lookup), c.expected);
    }
}

TEST(VornPermissionCenterTest, GrantsOnlyWhatTheSessionAllowsWithoutAsking)
{
    // The answer must be the same with and without prompting.
    for (const bool prompt : {false, true}) {
        EXPECT_TRUE(VornPermissionCenter::isAccessibilityGranted(prompt, VornDisplayServer::x11));
        EXPECT_FALSE(VornPermissionCenter::isAccessibilityGranted(prompt, VornDisplayServer::wayland));
        EXPECT_FALSE(VornPermissionCenter::isAccessibilityGranted(prompt, VornDisplayServer::none));
    }
    EXPECT_TRUE(VornPermissionCenter::isScreenRecordingGranted(VornDisplayServer::x11));
    EXPECT_FALSE(VornPermissionCenter::isScreenRecordingGranted(VornDisplayServer::wayland));
    EXPECT_FALSE(VornPermissionCenter::isScreenRecordingGranted(VornDisplayServer::none));
}

} // namespace
