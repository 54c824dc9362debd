#pragma once

#include <string>
#include <utility>

// The road a command took, or that it took none.
struct VornSuiteCommandTransport {
    enum class Case { cli, liveDaemonSilentIPC, guiLaunch, unavailable };
    Case road = Case::unavailable;
    // The executable's file name, for the command-line road only.
    std::string binaryName;

    [[nodiscard]] static VornSuiteCommandTransport cli(std::string binaryName) { return {Case::cli, std::move(binaryName)}; }
    [[nodiscard]] static VornSuiteCommandTransport liveDaemonSilentIPC() { return {Case::liveDaemonSilentIPC, {}}; }
    [[nodiscard]] static VornSuiteCommandTransport guiLaunch() { return {Case::guiLaunch, {}}; }
    [[nodiscard]] static VornSuiteCommandTransport unavailable() { return {Case::unavailable, {}}; }

    bool operator==(const VornSuiteCommandTransport&) const = default;
};
