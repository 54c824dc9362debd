#include "kelo/cli/CLIGlobalFlags.h"

CLIGlobalFlags CLIGlobalFlags::extract(const std::vector<std::string>& words)
{
    const std::string vaultAssignment = std::string(vaultOption) + "=";
    CLIGlobalFlags flags;
    for (std::size_t index = 0; index < words.size(); ++index) {
        const std::string& word = words[index];
        if (word == vaultOption) {
            if (index + 1 < words.size()) {
                flags.vaultPath = words[++index];
            }
        } else if (word.starts_with(vaultAssignment)) {
            // Taken like the two-word form, so "--vault=" is the same empty path (a usage error), never a word the
            // command drops while it opens the active vault instead.
            flags.vaultPath = word.substr(vaultAssignment.size());
        } else if (word == passwordStdinOption) {
            flags.passwordStdin = true;
        } else {
            flags.remaining.push_back(word);
        }
    }
    return flags;
}

std::optional<std::string> CLIGlobalFlags::usageError() const
{
    if (vaultPath.has_value() && vaultPath->empty()) {
        return std::string("--vault needs a path to a .vornvault file; it was given an empty one (leave --vault out "
                           "to use the active vault).");
    }
    return std::nullopt;
}
