#include <string>

#include <gtest/gtest.h>

#include "VornTestEnvironment.h"
#include "vornkit/process/VornProcessRunner.h"

namespace {

class VornKeloStartTest : public VornTempHomeTest {};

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
        // The tool built beside the program is the one named.
        EXPECT_TRUE(err.ends_with(VornTestFiles::buildPath("vornkelo-cli").string() + "\n")) << err;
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

} // namespace
