// Streamed redaction: however the output is cut into pieces, what is handed on equals the whole output
// redacted at once, and no secret survives in it.
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "kelo/core/models/EnvEntry.h"
#include "kelo/core/services/OutputRedactor.h"
#include "vornkit/utilities/VornUnicodeText.h"

namespace {

// A small alphabet, so secrets recur in the text; both spellings of "é" and a bare combining accent.
const char* const alphabet[] = {"a", "b", "c", "\xC3\xA9", "e\xCC\x81", "\xCC\x81", "e", "\n"};

std::string spell(const std::uint8_t* data, std::size_t size)
{
    std::string text;
    for (std::size_t i = 0; i < size; ++i) {
        text += alphabet[data[i] % 8];
    }
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Layout: two secret lengths, the secrets, a cut step, then the text.
    if (size < 3) {
        return 0;
    }
    std::size_t at = 0;
    std::vector<EnvEntry> entries;
    for (int i = 0; i < 2; ++i) {
        const std::size_t wanted = data[at] % 12;
        ++at;
        const std::size_t length = std::min<std::size_t>(wanted, size - at);
        EnvEntry entry;
        entry.key = "K" + std::to_string(i);
        entry.value = spell(data + at, length);
        entry.isSecret = true;
        entries.push_back(std::move(entry));
        at += length;
        if (at >= size) {
            return 0;
        }
    }
    const std::size_t step = 1 + data[at++] % 16;
    const std::string text = spell(data + at, size - at);

    const std::string whole = OutputRedactor(entries).redact(text);
    OutputRedactor redactor(entries);
    std::string streamed;
    for (std::size_t from = 0; from < text.size(); from += step) {
        streamed += redactor.feed(text.substr(from, step));
    }
    streamed += redactor.finish();
    if (streamed != whole) {
        std::abort();
    }
    for (const EnvEntry& entry : entries) {
        const bool counts = VornUnicodeText::graphemes(entry.value).size() >= OutputRedactor::minimumSecretCharacters;
        if (counts && whole.find(entry.value) != std::string::npos) {
            std::abort();
        }
    }
    return 0;
}
