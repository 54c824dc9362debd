/*
 * Replaces standard input and process launching for CLI tests that run inside the test process. A
 * test sets the public fields first, lets the code under test use the object, then reads the
 * counters or the recorded request.
 */
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "kelo/cli/CLIProcessLauncher.h"
#include "kelo/cli/CLIStandardInput.h"
#include "vornkit/core/VornSecureBuffer.h"

// Stand-ins for the outside world of the in-process CLI tests.
namespace CLITestDoubles {

// Standard input as a test wants it: piped bytes, or a terminal that answers one hidden line.
class FakeInput final : public CLIStandardInput {
public:
    bool terminal = false;
    std::string piped;
    Status hiddenStatus = Status::complete;
    std::string hiddenLine;
    int readsToEnd = 0;
    int hiddenReads = 0;

    [[nodiscard]] bool isTerminal() const override { return terminal; }
    [[nodiscard]] ReadResult readToEnd(std::size_t limit) override
    {
        ++readsToEnd;
        // Exactly limit bytes still pass: with a limit of 4, "abcd" is complete and "abcde" gives
        // tooLong with an empty buffer. The counter has gone up in both cases.
        if (piped.size() > limit) {
            return ReadResult{Status::tooLong, {}};
        }
        return ReadResult{Status::complete, VornSecureBuffer(std::string_view(piped))};
    }
    // The limit is ignored, and hiddenLine is returned even when hiddenStatus is something other
    // than complete.
    [[nodiscard]] ReadResult readHiddenLine(std::size_t) override
    {
        ++hiddenReads;
        return ReadResult{hiddenStatus, VornSecureBuffer(std::string_view(hiddenLine))};
    }
};

class RecordingLauncher final : public CLIProcessLauncher {
public:
    // What a request asked for, its variables as "NAME=value".
    struct Recorded {
        std::filesystem::path executable;
        std::vector<std::string> arguments;
        std::vector<std::string> environment;
        bool standardInputFromNullDevice = false;
    };
    std::optional<Recorded> request;
    std::int32_t status = 0;
    std::optional<std::errc> startFailure;

    [[nodiscard]] std::int32_t run(const Request& given) override
    {
        // Recorded before the possible throw, so a test can inspect the request even when the
        // start fails; a second run overwrites the first.
        request = Recorded {given.executable, given.arguments, {}, given.standardInputFromNullDevice};
        for (const auto& [name, value] : given.environment.values()) {
            request->environment.push_back(name + "=" + std::string(value.view()));
        }
        if (startFailure.has_value()) {
            throw std::system_error(std::make_error_code(*startFailure));
        }
        return status;
    }
};

} // namespace CLITestDoubles
