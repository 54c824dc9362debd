#include "kelo/core/crypto/VaultDocumentSeal.h"

#include <stdexcept>

#include "kelo/core/models/VaultEncodingError.h"
#include "kelo/core/models/VaultJsonWriter.h"
#include "vornkit/core/VornSecureBuffer.h"

VaultDocumentSeal::VaultDocumentSeal(const VaultDocument& document, const VaultSessionKey& key,
                                     VornRandomSource& random, ReadingLimit readingLimit)
    : m_document(document), m_textSize(VaultDocument::encodedSize(document)), m_sealer(key, random)
{
    // What is written must open again: a document its own reader would refuse is refused here, before a byte goes
    // out, instead of becoming a file that reads as damaged.
    if (VaultDecodingBudget::documentBytes(document) > readingLimit(m_textSize)) {
        throw VaultEncodingError::beyondReadingBudget();
    }
}

std::size_t VaultDocumentSeal::envelopeSize() const noexcept
{
    return VaultHeader::headerSize + m_textSize + VaultHeader::tagSize;
}

void VaultDocumentSeal::writeTo(const VaultCryptoEngine::ByteSink& sink, std::size_t windowBytes)
{
    sink(m_sealer.header());
    // The only place the text lives: each piece is encrypted where it was written before the sink sees it.
    VornSecureBuffer window = VornSecureBuffer::forOverwrite(windowBytes);
    VaultJsonWriter writer(window.mutableBytes(), [&](std::span<std::uint8_t> piece) {
        m_sealer.seal(piece);
        sink(piece);
    });
    m_document.writeJson(writer);
    writer.finish();
    if (writer.size() != m_textSize) {
        // The counting pass and this one disagree: the envelope would not match the document.
        throw std::logic_error("JSON writer: a different length than the counting pass gave");
    }
    const auto tag = m_sealer.finish();
    sink(tag);
}
