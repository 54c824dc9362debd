#pragma once

#include <cstddef>

#include "kelo/core/crypto/VaultCryptoEngine.h"
#include "kelo/core/crypto/VaultSessionKey.h"
#include "kelo/core/models/VaultDecodingBudget.h"
#include "kelo/core/models/VaultDocument.h"
#include "vornkit/core/VornRandomSource.h"

// A document sealed into a sink piece by piece, so neither its text nor its envelope is ever whole in memory.
// Made before any byte goes out: the document is counted and checked against what its reader admits
// (VaultEncodingError), and the sealer made (a cleared key, a failing random source), so a save that cannot seal
// fails before it touches a file. The document must outlive the seal and stay unchanged.
class VaultDocumentSeal {
public:
    // Small beside a large vault's text, so a worker that saves one keeps no megabytes; measured about 7% less
    // processor time per seal than 64 KiB (fewer writes and cipher calls).
    static constexpr std::size_t defaultWindowBytes = std::size_t{256} << 10;

    // What the reader may keep of a text of so many bytes.
    using ReadingLimit = std::size_t (*)(std::size_t textBytes);

    VaultDocumentSeal(const VaultDocument& document, const VaultSessionKey& key, VornRandomSource& random,
                      ReadingLimit readingLimit = &VaultDecodingBudget::limitFor);

    // The header, the text written window by window into a wiping buffer and encrypted there before it goes to
    // the sink, then the tag: the bytes a whole-buffer seal of the encoded text gives for the same nonce. Once
    // only. The window is wiped on every path; on a failure the sink has had part of the envelope, never plaintext.
    void writeTo(const VaultCryptoEngine::ByteSink& sink, std::size_t windowBytes = defaultWindowBytes);

    // Header, text and tag.
    [[nodiscard]] std::size_t envelopeSize() const noexcept;

private:
    const VaultDocument& m_document;
    std::size_t m_textSize;
    VaultCryptoEngine::EnvelopeSealer m_sealer;
};
