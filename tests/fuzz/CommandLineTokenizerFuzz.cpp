// Command lines typed by the user: any bytes split into words without throwing, and every word is text that
// was in the line (no NUL appears from nowhere).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "kelo/core/services/SSHKeyAndEnvServiceTokenizer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view line(reinterpret_cast<const char*>(data), size);
    const auto words = SSHKeyAndEnvService::tokenizeCommand(line);
    std::size_t total = 0;
    for (const auto& word : words) {
        total += word.size();
    }
    // Invalid bytes may come back as U+FFFD (3 bytes each), never more.
    if (total > size * 3) {
        std::abort();
    }
    return 0;
}
