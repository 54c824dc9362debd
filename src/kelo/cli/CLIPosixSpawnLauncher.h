#pragma once

#include "kelo/cli/CLIProcessLauncher.h"

// The real launcher, on the process runner: the given path (no PATH search, no shell), descriptors 0 to 2
// shared with the tool and every other descriptor closed, default signal actions and an empty signal mask in
// the child. The child stays in the tool's process group and the tool ignores SIGINT and SIGQUIT while it runs,
// as a shell does, so Ctrl-C reaches the child and the tool still reports how it ended.
class CLIPosixSpawnLauncher final : public CLIProcessLauncher {
public:
    [[nodiscard]] std::int32_t run(const Request& request) override;
};
