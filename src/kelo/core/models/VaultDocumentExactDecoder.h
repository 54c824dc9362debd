#pragma once

#include <cstddef>
#include <cstdint>

#include "kelo/core/models/VaultDecodingError.h"
#include "kelo/core/models/VaultDocument.h"
#include "kelo/core/models/VaultDocumentFastDecoder.h"

// The decoding of a vault document for text the one-pass decoding leaves: every form the tree parser takes (a
// repeated key, deep nesting, any number, a byte order mark), read in one pass straight into the records as the
// one-pass decoding reads them (VaultRecordReading), paying for them to the same budget, with the tree decoding's
// result and its exact error: a fault of the text's syntax first, then the first wrong, missing or null field in
// declared order. No tree of the text or of any record is built.
namespace VaultDocumentExactDecoder {

// Extra bytes the reader may read after the text: `readable` must be at least `size + padding`.
inline constexpr std::size_t padding = VaultDocumentFastDecoder::padding;

// Throws VaultDecodingError (notJSON for bytes that are not JSON; dataCorrupted without a path for a document the
// tree decoding would accept whose records would keep more than the text's budget allows) and nothing else for bad
// content. With `visitItem`, each item goes
// to it as it is decoded and the document keeps none; each `items` array, a later one or an empty one too, begins
// with the visitor's `startList`.
[[nodiscard]] VaultDocument decode(const std::uint8_t* text, std::size_t size, std::size_t readable,
                                   const VornClock& clock, VornRandomSource& random,
                                   const VaultItemVisitor* visitItem = nullptr);

// For text whose records would keep more than its budget allows: throws the tree decoding's error if the text has
// one (of its syntax, or of a value), else `refusal`. It reads the whole text and keeps nothing.
[[noreturn]] void refuseBeyondBudget(const std::uint8_t* text, std::size_t size, std::size_t readable,
                                     const VornClock& clock, VornRandomSource& random,
                                     const VaultDecodingError& refusal);

} // namespace VaultDocumentExactDecoder
