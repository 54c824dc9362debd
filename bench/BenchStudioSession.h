#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <optional>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "BenchSources.h"
#include "BenchVaultItems.h"
#include "kelo/app/app/VornKeloAppDelegate.h"
#include "kelo/core/services/VaultStore.h"

// What the studio benchmark and the run of the real program share, so their figures are of the same session: the
// vault, its password and what the user types.
namespace BenchStudioSession {

constexpr const char* masterPassword = "bench master password";
constexpr const char* typedQuery = "cloudflare prod";
constexpr const char* typedNote = " edited";

// Writes the vault of `items` items (the 10,000 unless asked) with the application's key rounds, from a child
// process so the items built for it never count in the caller's memory: to `file`, or to the default vault's place
// when none is given. `program` names the caller in an error.
inline bool writeVault(const std::optional<std::filesystem::path>& file, const char* program,
                       int items = BenchVaultItems::itemCount)
{
    const pid_t child = ::fork();
    if (child == 0) {
        int status = 1;
        try {
            VaultDocument document;
            document.vaultName = "bench";
            const auto now = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
            document.createdAt = now;
            for (int i = 0; i < items; ++i)
                document.items.push_back(BenchVaultItems::item(i, now));
            std::optional<std::filesystem::path> folder;
            if (file) {
                folder = file->parent_path();
                VaultStore::ensurePrivateDirectory(*folder);
            }
            VaultStore store(folder, VornKeloAppDelegate::kdfRounds, VornKeloAppDelegate::maxBackups,
                             VaultStore::Ports {BenchSources::clock(), BenchSources::random()});
            if (file)
                (void)store.createAndSaveVault(document, masterPassword, *file);
            else
                (void)store.createAndSaveVault(document, masterPassword);
            status = 0;
        } catch (const std::exception& error) {
            std::fprintf(stderr, "%s: writing the vault failed: %s\n", program, error.what());
        }
        ::_exit(status);
    }
    int status = -1;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

inline double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

} // namespace BenchStudioSession
