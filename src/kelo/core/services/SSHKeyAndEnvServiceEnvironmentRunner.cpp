/*
 * Runs one command line with a bundle's variables in its environment and collects redacted,
 * bounded output. The command is split into words, turned into a process request with the composed
 * environment, and run while the caller waits. Each output piece passes through its stream's
 * redactor, then to the optional handler, then into that stream's tail, so both the handler and
 * the result see text that has left the redactor. The redactors must be finished after the run and
 * before the tails are taken, or text they still hold back would be missing from the result.
 */
#include "kelo/core/services/SSHKeyAndEnvServiceEnvironmentRunner.h"

#include <chrono>
#include <cstdlib>
#include <system_error>

#include "kelo/core/services/BoundedOutputTail.h"
#include "kelo/core/services/BundleEnvironment.h"
#include "kelo/core/services/SSHKeyAndEnvServiceTokenizer.h"
#include "kelo/core/services/OutputRedactor.h"
#include "kelo/core/services/SSHAndEnvError.h"
#include "vornkit/process/VornProcessRunner.h"
#include "vornkit/utilities/VornUnicodeText.h"

namespace SSHKeyAndEnvService {

VornEnvironmentOverlay environmentOverlay(std::span<const EnvEntry> entries)
{
    VornEnvironmentOverlay overlay = BundleEnvironment::overlay(entries);
    // A PATH from the bundle is used as it stands, without the prefix. Otherwise a process PATH of
    // "/usr/bin:/bin" becomes "/usr/local/bin:/usr/bin:/bin".
    if (!overlay.contains("PATH")) {
        const char* ownPath = std::getenv("PATH");
        overlay.set("PATH", std::string(searchPathPrefix) +
                                (ownPath != nullptr ? ownPath : std::string(fallbackSearchPath)));
    }
    return overlay;
}

EnvCommandRunResult runCommandWithInjectedEnv(std::string_view commandLine,
                                              const std::filesystem::path& workingDirectory,
                                              std::span<const EnvEntry> envEntries,
                                              std::shared_ptr<VornProcessCancellation> cancellation,
                                              const RedactedOutputHandler& onRedactedOutput, std::size_t stdoutLimit,
                                              const SteadyNow& steadyNow)
{
    std::vector<std::string> words = tokenizeCommand(VornUnicodeText::trimmed(commandLine));
    if (words.empty()) {
        throw SSHAndEnvError::emptyCommand();
    }

    VornProcessRequest request;
    // "/bin/ls -l" runs /bin/ls with the argument "-l", while "npm test" runs /usr/bin/env with
    // "--", "npm" and "test". The words are copied, not moved, because the first one is needed
    // again if the launch fails.
    if (words.front().starts_with('/')) {
        request.executable = words.front();
        request.arguments.assign(words.begin() + 1, words.end());
    } else {
        request.executable = std::string(environmentLauncherPath);
        request.arguments.reserve(words.size() + 1);
        request.arguments.emplace_back("--");
        request.arguments.insert(request.arguments.end(), words.begin(), words.end());
    }
    request.environmentSet = environmentOverlay(envEntries);
    // Not even a bundle hands the vault's master password to a command run from the vault.
    request.environmentSet.erase(BundleEnvironment::masterPasswordVariable);
    // The erase above deals with a value set by the bundle; this entry deals with one the child
    // would inherit from this process.
    request.environmentRemove.emplace_back(BundleEnvironment::masterPasswordVariable);
    request.workingDirectory = workingDirectory;
    // The runner itself keeps only a small tail; the bounded tails below are the result.
    request.captureFullStdout = false;
    // A daemon the command started in the background may hold the pipes for hours; the run ends with the command.
    request.outputGraceAfterExit = outputGraceAfterExit;
    request.cancellation = std::move(cancellation);

    // One redactor per stream: pieces of the two streams interleave, and a secret split across them must
    // never be handed on whole.
    OutputRedactor outRedactor(envEntries);
    OutputRedactor errRedactor(envEntries);
    BoundedOutputTail out(stdoutLimit);
    BoundedOutputTail err(maxStderrBytes);
    // Captures the tails and the handler by reference, which holds because the run below blocks
    // until it is over. An empty piece means the redactor is still holding text back, so the
    // handler is not called for it.
    const auto deliver = [&](VornOutputStream stream, std::string ready) {
        if (ready.empty()) {
            return;
        }
        if (onRedactedOutput) {
            onRedactedOutput(stream, ready);
        }
        (stream == VornOutputStream::standardOutput ? out : err).append(ready);
    };
    request.onOutput = [&](VornOutputStream stream, std::string_view piece) {
        deliver(stream, (stream == VornOutputStream::standardOutput ? outRedactor : errRedactor).feed(piece));
    };

    const auto start = steadyNow();
    VornProcessResult result;
    try {
        result = VornProcessRunner::run(request);
    } catch (const std::system_error& error) {
        // Names the word the user typed, not /usr/bin/env, which may be the program in the
        // request. Exceptions of other types pass through unchanged.
        throw SSHAndEnvError::launchFailed(words.front(), error.code().message());
    }
    // Taken before the last flush, so the time spent on the remaining output is not counted.
    const std::chrono::duration<double> duration = steadyNow() - start;
    deliver(VornOutputStream::standardOutput, outRedactor.finish());
    deliver(VornOutputStream::standardError, errRedactor.finish());

    EnvCommandRunResult runResult;
    runResult.exitCode = result.exitCode;
    runResult.stdoutRedacted = out.take(runResult.droppedStdoutBytes);
    std::size_t droppedStderrBytes = 0;
    runResult.stderrRedacted = err.take(droppedStderrBytes);
    runResult.durationSeconds = duration.count();
    // Counts the entries given, not the variables set: two entries with the same name count as
    // two, and the PATH added above is not counted.
    runResult.injectedKeyCount = envEntries.size();
    return runResult;
}

} // namespace SSHKeyAndEnvService
