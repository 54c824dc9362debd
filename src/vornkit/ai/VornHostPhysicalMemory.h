#pragma once

// The machine's physical memory in gigabytes of 2^30 bytes (0 when it cannot be read).
[[nodiscard]] double vornHostPhysicalMemoryGB();
