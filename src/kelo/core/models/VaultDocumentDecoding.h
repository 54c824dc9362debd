#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "kelo/core/models/VaultDocument.h"
#include "kelo/core/models/VaultDocumentFastDecoder.h"
#include "vornkit/core/VornClock.h"
#include "vornkit/core/VornRandomSource.h"

// Decodes a vault document's text: the one-pass decoder first, then, for whatever it leaves, the exact decoder,
// so the result and every error are the tree decoding's, and neither builds a tree.
namespace VaultDocumentDecoding {

// Readable bytes decodePadded needs after the text.
inline constexpr std::size_t padding = VaultDocumentFastDecoder::padding;

// Throws VaultDecodingError (notJSON for bytes that are not JSON; dataCorrupted without a path for a document the
// tree decoding would accept whose records would keep more than the text's budget allows) and nothing else for bad
// content.
[[nodiscard]] VaultDocument decode(std::span<const std::uint8_t> bytes, const VornClock& clock,
                                   VornRandomSource& random);
// The same for text followed by readable bytes up to `readable` past its start, at least `padding` more than the
// text (a file read with padding): decoded where it lies, without a copy.
[[nodiscard]] VaultDocument decodePadded(std::span<const std::uint8_t> bytes, std::size_t readable,
                                         const VornClock& clock, VornRandomSource& random);
// The same, handing each item to `visitItem` if one is given; the returned document then has no items.
[[nodiscard]] VaultDocument decodePadded(std::span<const std::uint8_t> bytes, std::size_t readable,
                                         const VaultItemVisitor* visitItem, const VornClock& clock,
                                         VornRandomSource& random);

} // namespace VaultDocumentDecoding
