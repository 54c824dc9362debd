#pragma once

#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "kelo/core/services/SSHAgentIdentity.h"

// The running ssh-agent, reached through the system's ssh-add: what it holds, and loading a key into it.
namespace SSHKeyAndEnvService {

inline constexpr std::string_view sshAddPath = "/usr/bin/ssh-add";

// The identities of `ssh-add -l` output, one per usable line, in order; "no identities" lines and lines
// without a numeric bit length and a fingerprint are skipped.
[[nodiscard]] std::vector<SSHAgentIdentity> parseSSHAddListOutput(std::string_view output);

// The agent's identities; empty when ssh-add is missing, no agent is reachable or it holds none. Never throws.
[[nodiscard]] std::vector<SSHAgentIdentity> listAgentIdentities();
[[nodiscard]] std::vector<SSHAgentIdentity> listAgentIdentities(const std::filesystem::path& program);

// Loads a private key into the agent through ssh-add's standard input (never a file or the command line),
// for `lifetimeSeconds` when it is at least 1. ssh-add runs in a session of its own with askpass refused, so
// an encrypted key fails at once instead of waiting for a passphrase. Throws SSHAndEnvError
// (`sshAddUnavailable`; `sshAgentUnavailable` when no agent answers; `operationFailed` with ssh-add's message
// or "ssh-add exited with status N"; `launchFailed` when ssh-add cannot be started).
void loadKeyIntoSSHAgent(std::string_view privateKeyPEM, std::optional<long long> lifetimeSeconds);
void loadKeyIntoSSHAgent(std::string_view privateKeyPEM, std::optional<long long> lifetimeSeconds,
                         const std::filesystem::path& program);

} // namespace SSHKeyAndEnvService
