#include "kelo/core/services/SecretEnvironmentRunner.h"

#include <chrono>
#include <cstdlib>

#include "kelo/core/models/UnicodeText.h"
#include "kelo/core/services/CommandLineTokenizer.h"
#include "kelo/core/services/OutputRedactor.h"
#include "kelo/core/services/SSHAndEnvError.h"
#include "vornkit/process/VornProcessRunner.h"

namespace SSHKeyAndEnvService {
namespace {

// The vault's master password must never reach a child, even when this process was given it.
constexpr std::string_view masterPasswordVariable = "VORNKELO_MASTER_PASSWORD";

bool holdsNul(std::string_view text)
{
    return text.find('\0') != std::string_view::npos;
}

} // namespace

std::map<std::string, std::string> environmentOverlay(std::span<const EnvEntry> entries)
{
    std::map<std::string, std::string> overlay;
    const char* ownPath = std::getenv("PATH");
    overlay["PATH"] = std::string(searchPathPrefix) + (ownPath != nullptr ? ownPath : std::string(fallbackSearchPath));
    for (const EnvEntry& entry : entries) {
        if (UnicodeText::isBlank(entry.key)) {
            continue;
        }
        // A "=" in a name or a NUL anywhere would be cut or split by the C environment, handing the child a
        // different variable than the one shown to the user.
        if (entry.key.find('=') != std::string::npos || holdsNul(entry.key) || holdsNul(entry.value)) {
            throw SSHAndEnvError::invalidEnvironmentEntry(entry.key);
        }
        overlay[entry.key] = entry.value;
    }
    return overlay;
}

EnvCommandRunResult runCommandWithInjectedEnv(std::string_view commandLine,
                                              const std::filesystem::path& workingDirectory,
                                              std::span<const EnvEntry> envEntries,
                                              std::shared_ptr<VornProcessCancellation> cancellation,
                                              const std::function<void(std::string_view)>& onRedactedOutput)
{
    std::vector<std::string> words = tokenizeCommand(UnicodeText::trimmed(commandLine));
    if (words.empty()) {
        throw SSHAndEnvError::emptyCommand();
    }

    VornProcessRequest request;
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
    request.environmentSet.erase(std::string(masterPasswordVariable));
    request.environmentRemove.emplace_back(masterPasswordVariable);
    request.workingDirectory = workingDirectory;
    request.captureFullStdout = true;
    request.cancellation = std::move(cancellation);

    OutputRedactor streamRedactor(envEntries);
    if (onRedactedOutput) {
        request.onOutput = [&streamRedactor, &onRedactedOutput](std::string_view piece) {
            std::string ready = streamRedactor.feed(piece);
            if (!ready.empty()) {
                onRedactedOutput(ready);
            }
        };
    }

    const auto start = std::chrono::steady_clock::now();
    const VornProcessResult result = VornProcessRunner::run(request);
    const std::chrono::duration<double> duration = std::chrono::steady_clock::now() - start;

    if (onRedactedOutput) {
        if (std::string rest = streamRedactor.finish(); !rest.empty()) {
            onRedactedOutput(rest);
        }
    }

    const OutputRedactor redactor(envEntries);
    EnvCommandRunResult runResult;
    runResult.exitCode = result.exitCode;
    runResult.stdoutRedacted = redactor.redact(result.stdoutString());
    runResult.stderrRedacted = redactor.redact(result.stderrString());
    runResult.durationSeconds = duration.count();
    runResult.injectedKeyCount = envEntries.size();
    return runResult;
}

} // namespace SSHKeyAndEnvService
