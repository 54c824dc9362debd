#pragma once

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "kelo/core/models/EnvEntry.h"
#include "kelo/core/services/EnvCommandRunResult.h"
#include "kelo/core/services/SSHKeyAndEnvServiceEnvironmentRunner.h"

class VornProcessCancellation;

// One command line to run with a bundle's variables.
struct KeloRunRequest {
    std::string commandLine;
    std::filesystem::path workingDirectory;
    std::vector<EnvEntry> entries;
};

// How a run ended: a result, or the error that stopped it (not started, no words, stopped).
struct KeloRunOutcome {
    std::optional<EnvCommandRunResult> result;
    // Standard output bytes left out at the front to keep the console bounded.
    std::size_t droppedStdoutBytes = 0;
    std::exception_ptr error;
};

// The environment runner's one command at a time. The child gets this process's environment without the
// application's own secrets (VORNKELO_MASTER_PASSWORD never reaches it), the bundle's variables over it, and no
// shell; its output is redacted as it arrives and kept bounded: the last `maxStdoutBytes` of standard output and
// the last `maxStderrBytes` of standard error. A second run while one is going is refused, never interleaved.
class KeloRunnerSession {
public:
    static constexpr std::size_t maxStdoutBytes = SSHKeyAndEnvService::maxStdoutBytes;
    static constexpr std::size_t maxStderrBytes = SSHKeyAndEnvService::maxStderrBytes;
    using Completion = std::function<void(KeloRunOutcome)>;

    KeloRunnerSession() = default;
    // Stops a run under way and waits for it (its completion still runs).
    ~KeloRunnerSession();
    KeloRunnerSession(const KeloRunnerSession&) = delete;
    KeloRunnerSession& operator=(const KeloRunnerSession&) = delete;

    // Starts the run on a thread of its own and returns its cancellation handle; `completion` is called on that
    // thread when the run has ended. Returns null and starts nothing while another run is going.
    std::shared_ptr<VornProcessCancellation> start(KeloRunRequest request, Completion completion);
    // Terminates the running child, if any; its completion then reports VornProcessError::cancelled.
    void stop();
    [[nodiscard]] bool isRunning() const;
    // Returns once no run is going and the last completion has returned.
    void waitUntilIdle();

    // Runs one request on the calling thread with the bounds above (`stdoutLimit` for tests). Never throws: an
    // error comes back in the outcome.
    [[nodiscard]] static KeloRunOutcome run(const KeloRunRequest& request,
                                            std::shared_ptr<VornProcessCancellation> cancellation,
                                            std::size_t stdoutLimit = maxStdoutBytes);

    // "~" or "~/..." at the start of `path` taken from `home`; any other text as it is.
    [[nodiscard]] static std::filesystem::path expandHome(std::string_view path, const std::filesystem::path& home);

    // The error's user-facing text.
    [[nodiscard]] static std::string describe(const std::exception_ptr& error);

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_idle;
    bool m_running = false;
    bool m_completing = false;
    std::shared_ptr<VornProcessCancellation> m_cancellation;
    std::thread m_worker;
};
