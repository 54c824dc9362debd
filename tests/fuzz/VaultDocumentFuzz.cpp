// Vault document decoding: any plaintext either decodes or gives VaultDecodingError, never another exception.
// The one-pass decoding must agree with the tree decoding on every text it accepts, the exact decoding on every
// text, and a document that decodes must encode and decode again to an equal document.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "kelo/core/models/VaultDecodingError.h"
#include "kelo/core/models/VaultDocument.h"
#include "kelo/core/models/VaultDocumentDecoding.h"
#include "kelo/core/models/VaultDocumentExactDecoder.h"
#include "kelo/core/models/VaultDocumentFastDecoder.h"
#include "vornkit/json/VornJson.h"
#include "vornkit/core/VornSecureBuffer.h"

namespace {

class FixedClock final : public VornClock {
public:
    [[nodiscard]] TimePoint now() const override { return TimePoint(std::chrono::seconds(1'760'000'000)); }
};

// The same bytes on every run, so two runs of one decoding draw the same ids for items without one.
class CountingRandom final : public VornRandomSource {
public:
    void fill(std::span<std::uint8_t> out) override
    {
        for (std::uint8_t& byte : out) {
            byte = static_cast<std::uint8_t>(m_next++ * 97 + 13);
        }
    }

private:
    std::uint32_t m_next = 0;
};

// The same bytes on every draw, so decodings that draw a different number of times (the tree decoding draws
// nothing for an item a repeated key replaces) still agree.
class ConstantRandom final : public VornRandomSource {
public:
    void fill(std::span<std::uint8_t> out) override { std::fill(out.begin(), out.end(), std::uint8_t{0x5A}); }
};

// A visitor that keeps what it is handed, the places of each list counted from 0, and forgets it all when a list
// begins.
VaultItemVisitor inOrder(std::vector<VaultItem>& visited)
{
    return VaultItemVisitor([&visited] { visited.clear(); },
                            [&visited](std::size_t index, VaultItem&& item) {
                                if (index != visited.size()) {
                                    std::abort();
                                }
                                visited.push_back(std::move(item));
                            });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const FixedClock clock;
    VornSecureBuffer padded(size + VaultDocumentFastDecoder::padding);
    std::copy(data, data + size, padded.data());
    ConstantRandom fastRandom;
    const std::optional<VaultDocument> fast =
        VaultDocumentFastDecoder::decode(padded.data(), size, padded.size(), clock, fastRandom);
    if (fast.has_value()) {
        // What the one-pass decoding accepts, the tree decoding accepts with the same result.
        ConstantRandom treeRandom;
        try {
            const VaultDocument tree = VaultDocument::fromJson(
                VornJson::parse(std::string_view(reinterpret_cast<const char*>(data), size)), clock, treeRandom);
            if (!(tree == *fast)) {
                std::abort();
            }
            // Handed out one by one, the items are the same, in the same places, drawing the same ids.
            CountingRandom keptRandom;
            const std::optional<VaultDocument> kept =
                VaultDocumentFastDecoder::decode(padded.data(), size, padded.size(), clock, keptRandom);
            CountingRandom visitRandom;
            std::vector<VaultItem> visited;
            const VaultItemVisitor keep = inOrder(visited);
            const std::optional<VaultDocument> bare =
                VaultDocumentFastDecoder::decode(padded.data(), size, padded.size(), clock, visitRandom, &keep);
            if (!kept.has_value() || !bare.has_value() || !bare->items.empty() || visited != kept->items) {
                std::abort();
            }
        } catch (const VaultDecodingError&) {
            std::abort();
        } catch (const VornJson::Error&) {
            std::abort();
        }
    }
    // The decoding gives the tree decoding's document, or its error word for word.
    std::optional<VaultDocument> tree;
    std::string treeError;
    try {
        ConstantRandom treeRandom;
        tree = VaultDocument::fromJson(VornJson::parse(std::string_view(reinterpret_cast<const char*>(data), size)),
                                       clock, treeRandom);
    } catch (const VaultDecodingError& error) {
        treeError = error.description();
    } catch (const VornJson::Error& error) {
        treeError = VaultDecodingError(VaultDecodingError::Case::notJSON, "", error.problem()).description();
    } catch (const nlohmann::json::exception& error) {
        treeError = VaultDecodingError(VaultDecodingError::Case::notJSON, "", "JSON library error " + std::to_string(error.id))
                        .description();
    }
    // The exact decoding on its own gives the same, whatever the one-pass decoding would have done.
    try {
        ConstantRandom random;
        const VaultDocument exact = VaultDocumentExactDecoder::decode(padded.data(), size, padded.size(), clock, random);
        if (!tree || !(*tree == exact)) {
            std::abort();
        }
    } catch (const VaultDecodingError& error) {
        if (tree || error.description() != treeError) {
            std::abort();
        }
    }
    // Handed out one by one on whichever path takes the text, the items a visitor holds at the end are the
    // document's: every list, a later or an empty one too, begins anew.
    try {
        ConstantRandom random;
        std::vector<VaultItem> visited;
        const VaultItemVisitor keep = inOrder(visited);
        const VaultDocument bare = VaultDocumentDecoding::decodePadded(std::span<const std::uint8_t>(padded.data(), size),
                                                                       padded.size(), &keep, clock, random);
        if (!tree || !bare.items.empty() || visited != tree->items) {
            std::abort();
        }
    } catch (const VaultDecodingError& error) {
        if (tree || error.description() != treeError) {
            std::abort();
        }
    }
    try {
        ConstantRandom random;
        const VaultDocument document = VaultDocumentDecoding::decode(std::span<const std::uint8_t>(data, size), clock, random);
        if (!tree || !(*tree == document)) {
            std::abort();
        }
        const VornSecureBuffer encoded = VaultDocument::encode(document);
        const VaultDocument again = VaultDocumentDecoding::decode(encoded.bytes(), clock, random);
        if (!(again == document)) {
            std::abort();
        }
    } catch (const VaultDecodingError& error) {
        if (tree || error.description() != treeError) {
            std::abort();
        }
    }
    return 0;
}
