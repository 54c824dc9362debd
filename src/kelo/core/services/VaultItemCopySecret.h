#pragma once

#include <string>

#include "kelo/core/models/VaultItem.h"

// What a one-step copy puts on the clipboard, by kind; may be empty. An env bundle gives its .env text, which
// throws SSHAndEnvError for an entry no .env line can hold.
[[nodiscard]] std::string effectiveCopySecret(const VaultItem& item);
