// The notes of drafts a lock could not write: any text reads as some notes, each with no identity or a whole one,
// and what is written of them reads back as the same notes.
#include <algorithm>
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
    for (const KeloUnsavedDraftNotes::Note& note : notes) {
        const bool whole = note.identity.size() == KeloUnsavedDraftNotes::identityLength &&
                           std::all_of(note.identity.begin(), note.identity.end(),
                                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
        if (!note.identity.empty() && !whole) {
            std::abort();
        }
        // Found at its own vault's unlock wherever it lies now, or, without an identity, at its path.
        if (!KeloUnsavedDraftNotes::belongsTo(note, note.identity.empty() ? note.vault : "/elsewhere", note.identity)) {
            std::abort();
        }
    }
    if (KeloUnsavedDraftNotes::parse(KeloUnsavedDraftNotes::format(notes)) != notes) {
        std::abort();
    }
    return 0;
}
