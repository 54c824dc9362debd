#include "kelo/core/models/VaultDocumentDecoding.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "kelo/core/models/VaultDecodingError.h"
#include "vornkit/core/VornSecureBuffer.h"
#include "vornkit/json/VornJson.h"

namespace VaultDocumentDecoding {
namespace {

VaultDocument decodeTree(std::span<const std::uint8_t> bytes, const VornClock& clock, VornRandomSource& random)
{
    VaultCoding::Json json;
    try {
        json = VornJson::parse(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    } catch (const VornJson::Error& e) {
        throw VaultDecodingError(VaultDecodingError::Case::notJSON, "", e.problem());
    } catch (const nlohmann::json::exception& e) {
        // A number no double holds (1e770) escapes the parser as the library's own error, whose text quotes it.
        throw VaultDecodingError(VaultDecodingError::Case::notJSON, "", "JSON library error " + std::to_string(e.id));
    }
    return VaultDocument::fromJson(json, clock, random);
}

} // namespace

VaultDocument decode(std::span<const std::uint8_t> bytes, const VornClock& clock, VornRandomSource& random)
{
    // The parser reads past the end of the text: a padded copy, wiped like the text itself.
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
    if (std::optional<VaultDocument> fast =
            VaultDocumentFastDecoder::decode(bytes.data(), bytes.size(), readable, clock, random, visitItem)) {
        return std::move(*fast);
    }
    // Text the one-pass decoding does not accept: the tree decoding gives the exact error (or, for the rare
    // forms it leaves to it, the document).
    VaultDocument document = decodeTree(bytes, clock, random);
    if (visitItem != nullptr) {
        for (std::size_t index = 0; index < document.items.size(); ++index) {
            (*visitItem)(index, std::move(document.items[index]));
        }
        document.items.clear();
    }
    return document;
}

} // namespace VaultDocumentDecoding
