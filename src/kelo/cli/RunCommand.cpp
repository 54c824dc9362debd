#include "kelo/cli/RunCommand.h"

#include <map>
#include <optional>
#include <system_error>

#include <unistd.h>

#include "kelo/cli/CLIExitCode.h"
#include "kelo/cli/CLIGlobalFlags.h"
#include "kelo/cli/ItemLookup.h"
#include "kelo/cli/VaultResolution.h"
#include "kelo/core/models/UnicodeText.h"

extern char** environ;

namespace RunCommand {

namespace {

constexpr const char* usageText = "Usage: vornkelo run --bundle <name-or-id> -- <command> [args...]";

std::string_view variableName(std::string_view pair)
{
    const std::size_t equals = pair.find('=');
    return equals == std::string_view::npos ? pair : pair.substr(0, equals);
}

bool fitsEnvironment(const EnvEntry& entry)
{
    return entry.key.find('=') == std::string::npos && entry.key.find('\0') == std::string::npos &&
           entry.value.find('\0') == std::string::npos;
}

std::vector<std::string> processEnvironment()
{
    std::vector<std::string> pairs;
    for (char** pair = environ; pair != nullptr && *pair != nullptr; ++pair) {
        pairs.emplace_back(*pair);
    }
    return pairs;
}

} // namespace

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

std::vector<std::string> childEnvironment(const std::vector<std::string>& inherited,
                                          const std::vector<EnvEntry>& entries)
{
    std::map<std::string, std::string> overlay;
    std::vector<std::string> order;
    for (const EnvEntry& entry : entries) {
        if (UnicodeText::isBlank(entry.key) || !fitsEnvironment(entry)) {
            continue;
        }
        if (overlay.find(entry.key) == overlay.end()) {
            order.push_back(entry.key);
        }
        overlay[entry.key] = entry.value;
    }

    std::vector<std::string> environment;
    environment.reserve(inherited.size() + order.size());
    for (const std::string& pair : inherited) {
        const std::string_view name = variableName(pair);
        if (name == masterPasswordVariable || overlay.find(std::string(name)) != overlay.end()) {
            continue;
        }
        environment.push_back(pair);
    }
    for (const std::string& key : order) {
        environment.push_back(key + "=" + overlay[key]);
    }
    return environment;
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
                bundle = words[++index];
            }
        } else if (!bundle.has_value()) {
            bundle = words[index];
        }
    }
    if (!bundle.has_value() || bundle->empty() || commandArgs.empty()) {
        return context.fail(usageText, CLIExitCode::usage);
    }

    const std::optional<VaultDocument> document =
        VaultResolution(context).loadUnlockedVault(flags.vaultPath, flags.passwordStdin);
    if (!document.has_value()) {
        return CLIExitCode::failure;
    }
    std::vector<const VaultItem*> candidates;
    for (const VaultItem& item : document->items) {
        if (!item.isTrashed() && item.kind == VaultItemKind::envSecret) {
            candidates.push_back(&item);
        }
    }
    const VaultItem* item = ItemLookup::findItem(*bundle, candidates);
    if (item == nullptr) {
        return context.fail("No .env bundle matched '" + *bundle + "'.", CLIExitCode::failure);
    }

    CLIProcessLauncher::Request request = commandRequest(commandArgs);
    request.environment = childEnvironment(processEnvironment(), item->envEntries);
    // Standard input already gave the password; the child must not wait on what is left of it.
    request.standardInputFromNullDevice = flags.passwordStdin;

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
