#pragma once

#include <functional>

#include "vornkit/core/VornSecureBuffer.h"

// What the host does with the user's own API key. `save` and `clear` report whether the system keyring did it.
struct VornAIKeyActions {
    std::function<bool(const VornSecureBuffer& key)> save; // the key trimmed
    std::function<bool()> clear;           // optional: no Clear button without it
    std::function<void()> connectVornSage; // optional
};
