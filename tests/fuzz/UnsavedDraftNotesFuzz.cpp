// The notes of drafts a lock could not write: any text reads as some notes, and what is written of them reads
// back as the same notes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "kelo/core/services/KeloUnsavedDraftNotes.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto notes = KeloUnsavedDraftNotes::parse(text);
    if (notes.size() > KeloUnsavedDraftNotes::maximumNotes) {
        std::abort();
    }
    if (KeloUnsavedDraftNotes::parse(KeloUnsavedDraftNotes::format(notes)) != notes) {
        std::abort();
    }
    return 0;
}
