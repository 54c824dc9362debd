#include "kelo/core/models/VaultDocumentDecoding.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "kelo/core/models/VaultDecodingError.h"
#include "kelo/core/models/VaultDocumentExactDecoder.h"
#include "vornkit/core/VornSecureBuffer.h"

namespace VaultDocumentDecoding {

VaultDocument decode(std::span<const std::uint8_t> bytes, const VornClock& clock, VornRandomSource& random)
{
    // The reader reads past the end of the text: a padded copy, wiped like the text itself.
    VornSecureBuffer padded(bytes.size() + padding);
    std::copy(bytes.begin(), bytes.end(), padded.data());
    return decodePadded(padded.bytes().first(bytes.size()), padded.size(), clock, random);
}

VaultDocument decodePadded(std::span<const std::uint8_t> bytes, std::size_t readable, const VornClock& clock,
                           VornRandomSource& random)
{
    return decodePadded(bytes, readable, nullptr, clock, random);
}

VaultDocument decodePadded(std::span<const std::uint8_t> bytes, std::size_t readable,
                           const VaultItemVisitor* visitItem, const VornClock& clock, VornRandomSource& random)
{
    std::optional<VaultDocument> fast;
    try {
        fast = VaultDocumentFastDecoder::decode(bytes.data(), bytes.size(), readable, clock, random, visitItem);
    } catch (const VaultDecodingError& refusal) {
        // Only the budget refuses on the one pass: the text's own fault, if it has one, is named instead.
        VaultDocumentExactDecoder::refuseBeyondBudget(bytes.data(), bytes.size(), readable, clock, random, refusal);
    }
    if (fast) {
        return std::move(*fast);
    }
    // Text the one-pass decoding does not accept: the exact decoding gives the error (or, for the rare forms it
    // leaves to it, the document).
    return VaultDocumentExactDecoder::decode(bytes.data(), bytes.size(), readable, clock, random, visitItem);
}

} // namespace VaultDocumentDecoding
