#pragma once

#include <cstdint>

// Reading what waitpid(2) reported about a child that has ended.
namespace VornWaitStatus {

// The exit status; a child ended by a signal gives 128 + the signal number, as shells do.
[[nodiscard]] std::int32_t exitCode(int status) noexcept;

} // namespace VornWaitStatus
