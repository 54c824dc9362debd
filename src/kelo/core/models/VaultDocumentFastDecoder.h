#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "kelo/core/models/VaultDocument.h"

// The one-pass decoding of a vault document with a strict reader of its own, straight from the text into the
// records, without a JSON tree (VaultRecordReading). It decodes only what the strict tree decoding would accept
// with the same result, a repeated key included; for anything else (a fault of any kind, deep nesting, a number
// that is not a plain 64-bit integer, a byte order mark) it gives nothing, and the caller lets the exact decoding
// (VaultDocumentExactDecoder) name the error. Text whose records would keep more than the text's budget allows
// (VaultDecodingBudget) is refused at once, as damaged.
namespace VaultDocumentFastDecoder {

// Extra bytes the parser may read after the text: `readable` must be at least `size + padding`.
inline constexpr std::size_t padding = 64;

// With `visitItem`, each item goes to it as it is decoded and the document keeps none; each `items` array, a later
// one or an empty one too, begins with the visitor's `startList`.
[[nodiscard]] std::optional<VaultDocument> decode(const std::uint8_t* text, std::size_t size, std::size_t readable,
                                                  const VornClock& clock, VornRandomSource& random,
                                                  const VaultItemVisitor* visitItem = nullptr);

} // namespace VaultDocumentFastDecoder
