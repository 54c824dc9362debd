#pragma once

// What a lenient record's field becomes when its key is absent or null.
enum class VaultFieldFallback {
    // Keeps the value the record starts with.
    none,
    // A new random UUID.
    randomUUID,
    // The current time, to the whole second.
    now,
};
