#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "VornTestEnvironment.h"
#include "vornkit/process/VornProcessRunner.h"

extern char** environ;

namespace {

class VornKeloStartTest : public VornTempHomeTest {};

// Set by the test itself.
constexpr std::string_view replacedNames[] = {"DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM=", "GLIBC_TUNABLES=",
                                              "DBUS_SESSION_BUS_ADDRESS="};

std::string readProcFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST_F(VornKeloStartTest, WithoutADisplaySaysSoInOneLineAndExitsWithOne)
{
    // Unset, or a platform that needs a display named without one: Qt would abort with a core dump.
    for (const char* platform : {"", "xcb", "wayland;xcb"}) {
        SCOPED_TRACE(platform);
        VornProcessRequest request;
        request.executable = VornTestFiles::buildPath("VornKelo");
        request.environmentRemove = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};
        if (*platform != '\0') {
            request.environmentSet.set("QT_QPA_PLATFORM", platform);
        }
        request.captureFullStdout = true;
        const VornProcessResult result = VornProcessRunner::run(request);
        const std::string err(result.standardError.begin(), result.standardError.end());
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_TRUE(result.standardOutput.empty());
        EXPECT_TRUE(err.starts_with("VornKelo needs a graphical session (neither DISPLAY nor WAYLAND_DISPLAY is set); "
                                    "the command-line tool is "))
            << err;
        // The tool beside the program is named as the user calls it.
        EXPECT_TRUE(err.ends_with(VornTestFiles::buildPath("vornkelo").string() + "\n")) << err;
        EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
    }
}

TEST_F(VornKeloStartTest, ADisplayThatDoesNotAnswerIsOneLineAndExitOne)
{
    // Nothing listens on display 4093: Qt's xcb platform would abort with a core dump.
    VornProcessRequest request;
    request.executable = VornTestFiles::buildPath("VornKelo");
    request.environmentRemove = {"WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};
    request.environmentSet.set("DISPLAY", ":4093");
    const VornProcessResult result = VornProcessRunner::run(request);
    const std::string err = result.stderrString();
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(result.standardOutput.empty());
    EXPECT_TRUE(err.starts_with("VornKelo cannot connect to the display :4093; the command-line tool is ")) << err;
    EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
}

TEST_F(VornKeloStartTest, AWaylandDisplayBesideASilentX11DisplayIsOneLineAndExitOne)
{
    // Without a Wayland session Qt picks xcb whatever WAYLAND_DISPLAY says; with one it tries Wayland first and
    // falls back to xcb. Either way nothing answers, and Qt would abort with a core dump.
    for (const char* session : {"", "wayland"}) {
        SCOPED_TRACE(session);
        VornProcessRequest request;
        request.executable = VornTestFiles::buildPath("VornKelo");
        request.environmentRemove = {"QT_QPA_PLATFORM", "XDG_SESSION_TYPE", "XDG_CURRENT_DESKTOP",
                                     "XDG_SESSION_DESKTOP"};
        request.environmentSet.set("DISPLAY", ":4093");
        request.environmentSet.set("WAYLAND_DISPLAY", "wayland-4093");
        if (*session != '\0')
            request.environmentSet.set("XDG_SESSION_TYPE", session);
        const VornProcessResult result = VornProcessRunner::run(request);
        const std::string err = result.stderrString();
        EXPECT_EQ(result.exitCode, 1) << err;
        EXPECT_TRUE(result.standardOutput.empty());
        // Which reason comes first depends on whether Qt's Wayland plugin is installed.
        EXPECT_TRUE(err.starts_with(*session == '\0' ? "VornKelo cannot connect to the display :4093"
                                                       : "VornKelo cannot "))
            << err;
        EXPECT_TRUE(err.ends_with("; the command-line tool is " + VornTestFiles::buildPath("vornkelo").string() + "\n"))
            << err;
        EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
    }
}

// Qt's own options name a platform or a display the environment does not: the same one line, not Qt's abort.
TEST_F(VornKeloStartTest, QtsOwnOptionsAreProbedToo)
{
    const struct {
        const char* name;
        std::vector<std::string> arguments;
        const char* platform;
        const char* expected;
    } cases[] = {
        {"display", {"-display", ":4093"}, "", "VornKelo cannot connect to the display :4093"},
        {"display with two dashes", {"--display", ":4093"}, "xcb", "VornKelo cannot connect to the display :4093"},
        // Whether the plugin is installed or not, nothing answers at wayland-4093.
        {"wayland", {"-platform", "wayland"}, "", "VornKelo cannot use Wayland"},
        {"x11 over offscreen", {"-platform", "xcb"}, "offscreen",
         "VornKelo needs a graphical session (neither DISPLAY nor WAYLAND_DISPLAY is set)"},
        {"a platform Qt does not have", {"-platform", "bogus"}, "offscreen",
         "VornKelo cannot use the platform bogus (Qt has no platform plugin of that name)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        VornProcessRequest request;
        request.executable = VornTestFiles::buildPath("VornKelo");
        request.arguments = c.arguments;
        request.environmentRemove = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};
        if (*c.platform != '\0')
            request.environmentSet.set("QT_QPA_PLATFORM", c.platform);
        if (std::string_view(c.name) == "wayland")
            request.environmentSet.set("WAYLAND_DISPLAY", "wayland-4093");
        const VornProcessResult result = VornProcessRunner::run(request);
        const std::string err = result.stderrString();
        EXPECT_EQ(result.exitCode, 1) << err;
        EXPECT_TRUE(result.standardOutput.empty());
        if (std::string_view(c.name) == "wayland") {
            EXPECT_TRUE(err.starts_with("VornKelo cannot use Wayland (Qt's Wayland platform plugin is not installed)") ||
                        err.starts_with("VornKelo cannot connect to the Wayland display wayland-4093"))
                << err;
        } else {
            EXPECT_TRUE(err.starts_with(c.expected)) << err;
        }
        EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
    }
}

// `ps`, `top`, system monitors and `pgrep -x VornKelo` find the running program by its name: it does not start
// itself again under another. (What it was given it cannot show from outside: it forbids reading its memory and
// environment as soon as it starts; it changes neither.)
TEST_F(VornKeloStartTest, RunsUnderItsOwnName)
{
    std::vector<std::string> given;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string_view text(*entry);
        const auto replaced = [&](std::string_view name) { return text.starts_with(name); };
        if (!std::any_of(std::begin(replacedNames), std::end(replacedNames), replaced))
            given.emplace_back(text);
    }
    given.emplace_back("QT_QPA_PLATFORM=offscreen");
    // No session bus: the program runs on its own, without one to claim its name on.
    given.emplace_back("DBUS_SESSION_BUS_ADDRESS=unix:path=" + (root() / "no-bus").string());
    given.emplace_back("GLIBC_TUNABLES=glibc.malloc.mmap_threshold=131072");
    std::vector<char*> pointers;
    for (std::string& entry : given)
        pointers.push_back(entry.data());
    pointers.push_back(nullptr);

    std::string program = VornTestFiles::buildPath("VornKelo").string();
    char* arguments[] = {program.data(), nullptr};
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::execve(program.c_str(), arguments, pointers.data());
        ::_exit(127);
    }
    // Running: Qt's helper threads have started, long after a start of its own would have been.
    const std::filesystem::path process = "/proc/" + std::to_string(pid);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    std::error_code error;
    int status = 0;
    bool ended = false;
    while (!ended && std::chrono::steady_clock::now() < deadline &&
           std::distance(std::filesystem::directory_iterator(process / "task", error),
                         std::filesystem::directory_iterator()) < 2) {
        ended = ::waitpid(pid, &status, WNOHANG) == pid;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    const std::string name = readProcFile(process / "comm");
    if (!ended) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
    ASSERT_FALSE(ended) << "the program ended with status " << status;
    EXPECT_EQ(name, "VornKelo\n");
}

} // namespace
