/*
 * Unlocks the vault, picks one env bundle and launches a command with that bundle's entries as its
 * environment overlay. `run` settles all usage errors first, so a wrong command line never leads
 * to a password prompt, then loads the document, finds the bundle and fills the request built by
 * `commandRequest`. The launcher is reached only when every earlier step has succeeded.
 */
#include "kelo/cli/RunCommand.h"

#include <optional>
#include <system_error>

#include "kelo/cli/CLIExitCode.h"
#include "kelo/cli/CLIGlobalFlags.h"
#include "kelo/cli/ItemLookup.h"
#include "kelo/cli/VaultResolution.h"
#include "kelo/core/services/BundleEnvironment.h"
#include "kelo/core/services/SSHAndEnvError.h"

namespace RunCommand {

namespace {

constexpr const char* usageText = "Usage: vornkelo run --bundle <name-or-id> -- <command> [args...]";

} // namespace

// The argument vector includes the program's own name. `/bin/ls -l` runs /bin/ls with {"/bin/ls",
// "-l"}; `ls -l` runs env with {"/usr/bin/env", "--", "ls", "-l"}. A relative path such as
// `./tool` goes through env too.
CLIProcessLauncher::Request commandRequest(const std::vector<std::string>& commandArgs)
{
    CLIProcessLauncher::Request request;
    if (!commandArgs.empty() && commandArgs.front().starts_with('/')) {
        request.executable = commandArgs.front();
        request.arguments = commandArgs;
        return request;
    }
    request.executable = std::string(environmentLauncher);
    request.arguments.emplace_back(environmentLauncher);
    request.arguments.emplace_back("--");
    request.arguments.insert(request.arguments.end(), commandArgs.begin(), commandArgs.end());
    return request;
}

std::int32_t run(const VornKeloCLIContext& context, const std::vector<std::string>& args,
                 const std::vector<std::string>& commandArgs)
{
    const CLIGlobalFlags flags = CLIGlobalFlags::extract(args);
    std::optional<std::string> bundle;
    const std::vector<std::string>& words = flags.remaining;
    for (std::size_t index = 0; index < words.size(); ++index) {
        if (words[index] == "--bundle" || words[index] == "-b") {
            if (index + 1 < words.size()) {
                // The option overrides a bare word given earlier, while a bare word counts only as
                // long as no bundle is set: `web --bundle api` and `--bundle api web` both choose
                // "api".
                bundle = words[++index];
            }
        } else if (!bundle.has_value()) {
            bundle = words[index];
        }
    }
    if (!bundle.has_value() || bundle->empty() || commandArgs.empty()) {
        return context.fail(usageText, CLIExitCode::usage);
    }

    if (const std::optional<std::string> refused = flags.usageError()) {
        return context.fail(*refused, CLIExitCode::usage);
    }

    const std::optional<VaultDocument> document =
        VaultResolution(context).loadUnlockedVault(flags.vaultPath, flags.passwordStdin);
    if (!document.has_value()) {
        return CLIExitCode::failure;
    }
    // The temporary list holds pointers into `document->items`, so `document` must stay alive and
    // unchanged while `item` is used.
    const VaultItem* item =
        ItemLookup::findItem(*bundle, ItemLookup::untrashedItems(document->items, VaultItemKind::envSecret));
    if (item == nullptr) {
        return context.fail("No .env bundle matched '" + *bundle + "'.", CLIExitCode::failure);
    }

    CLIProcessLauncher::Request request = commandRequest(commandArgs);
    try {
        request.environment = BundleEnvironment::overlay(item->envEntries);
    } catch (const SSHAndEnvError& refused) {
        return context.fail(refused.description(), CLIExitCode::failure);
    }
    // Standard input already gave the password; the child must not wait on what is left of it.
    request.standardInputFromNullDevice = flags.passwordStdin;

    // The child shares these streams; text still buffered here would otherwise appear after the
    // child's output.
    context.out << std::flush;
    context.err << std::flush;
    try {
        return context.launcher.run(request);
    } catch (const std::system_error& failure) {
        return context.fail("Failed to launch '" + commandArgs.front() + "': " + failure.code().message(),
                            CLIExitCode::launchFailure);
    }
}

} // namespace RunCommand
