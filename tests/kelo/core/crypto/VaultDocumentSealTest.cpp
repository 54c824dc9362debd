/*
 * Seals a document through a sink in windows of various sizes and compares the joined pieces with
 * the same text sealed in one call. Both sides use one session key and the same fixed nonce bytes,
 * which is what makes whole envelopes comparable byte for byte. Building a `VaultDocumentSeal`
 * makes the checks and draws the nonce; `writeTo` then hands out header, sealed windows and tag in
 * that order. The remaining tests pin down what a bad text, a failing random source, a cleared
 * key, a throwing sink or an exceeded reading limit does to that sequence.
 */
#include "kelo/core/crypto/VaultDocumentSeal.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "CaptureVaultCryptoError.h"
#include "FakeRandomSource.h"
#include "SystemSources.h"
#include "kelo/core/crypto/VaultCryptoEngine.h"
#include "kelo/core/crypto/VaultCryptoError.h"
#include "kelo/core/crypto/VaultTestDocuments.h"
#include "kelo/core/models/VaultDecodingBudget.h"
#include "kelo/core/models/VaultEncodingError.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr std::uint32_t sealRounds = VaultCryptoEngine::minimumKDFRounds;
constexpr std::string_view sealPassword = "correct horse battery staple";
// In every login's password: never in a piece the sink is given.
constexpr std::string_view plainMarker = "p@ss w0rd";
const std::vector<std::uint8_t> fixedNonce = {7, 1, 9};

struct SealedPieces {
    Bytes envelope;
    std::vector<std::size_t> sizes;
};

// Copies each piece as it arrives, so the joined envelope does not depend on how long a piece's
// memory stays valid. The sizes are kept beside it because the joined bytes no longer show where
// one piece ended.
SealedPieces sealInPieces(const VaultDocument& document, const VaultSessionKey& key, std::size_t windowBytes)
{
    FakeRandomSource random(fixedNonce);
    VaultDocumentSeal seal(document, key, random);
    SealedPieces sealed;
    seal.writeTo(
        [&](std::span<const std::uint8_t> piece) {
            // The search sees one piece at a time. The marker is nine bytes long, so a text window
            // must hold at least nine bytes to show it whole.
            const std::string_view text(reinterpret_cast<const char*>(piece.data()), piece.size());
            EXPECT_EQ(text.find(plainMarker), std::string_view::npos) << "plaintext reached the sink";
            sealed.envelope.insert(sealed.envelope.end(), piece.begin(), piece.end());
            sealed.sizes.push_back(piece.size());
        },
        windowBytes);
    EXPECT_EQ(sealed.envelope.size(), seal.envelopeSize());
    return sealed;
}

} // namespace

TEST(VaultDocumentSealTest, PiecesJoinToTheWholeBufferSealAndOpen)
{
    // Larger than the default window, so the default path also seals in several pieces.
    const VaultDocument document = VaultTestDocuments::sample("Large", 1000);
    const std::size_t textSize = VaultDocument::encodedSize(document);
    ASSERT_GT(textSize, VaultDocumentSeal::defaultWindowBytes);
    // One key serves all the seals in this test: equal envelopes need the same key as well as the
    // same nonce.
    const auto key = VaultCryptoEngine::deriveSessionKey(sealPassword, std::nullopt, sealRounds, systemRandom());

    // The reference: the text written whole and sealed in one call, under the same nonce.
    FakeRandomSource forWhole(fixedNonce);
    const VornSecureBuffer text = VaultDocument::encode(document);
    const Bytes whole = VaultCryptoEngine::encryptRaw(text.bytes(), *key, forWhole);
    // A new source for each seal, since `forWhole` has already been drawn from.
    FakeRandomSource forEncrypt(fixedNonce);
    EXPECT_EQ(VaultCryptoEngine::encrypt(document, *key, forEncrypt), whole);

    // A window of 1 gives one piece per text byte, 4097 is just past a power of two, and `textSize
    // + 1` fits the whole text in a single short piece.
    for (const std::size_t windowBytes : {std::size_t{1}, std::size_t{15}, std::size_t{16}, std::size_t{4097},
                                          VaultDocumentSeal::defaultWindowBytes, textSize + 1}) {
        SCOPED_TRACE(windowBytes);
        const SealedPieces sealed = sealInPieces(document, *key, windowBytes);
        EXPECT_EQ(sealed.envelope, whole);
        // Header, then full windows, then the rest of the text, then the tag.
        ASSERT_EQ(sealed.sizes.size(), 2 + (textSize + windowBytes - 1) / windowBytes);
        EXPECT_EQ(sealed.sizes.front(), VaultHeader::headerSize);
        EXPECT_EQ(sealed.sizes.back(), VaultHeader::tagSize);
        // Skips the header in front and the last text piece and tag at the end. For 33 bytes of
        // text and a window of 16 the count is 2 + 48 / 16 = 5: header, 16, 16, 1, tag, and the
        // two 16s are checked. The count asserted above is at least 3, so the range cannot run
        // backwards; at 3 it is empty and passes.
        EXPECT_TRUE(std::all_of(sealed.sizes.begin() + 1, sealed.sizes.end() - 2,
                                [&](std::size_t n) { return n == windowBytes; }));
        if (windowBytes == 4097) {
            // Opening by password once is enough, as each envelope is already compared with
            // `whole`.
            EXPECT_EQ(VaultCryptoEngine::decrypt(sealed.envelope, sealPassword, systemClock(), systemRandom()), document);
        }
    }
}

TEST(VaultDocumentSealTest, EveryCheckFailsBeforeTheFirstByteGoesOut)
{
    const auto key = VaultCryptoEngine::deriveSessionKey(sealPassword, std::nullopt, sealRounds, systemRandom());
    VaultDocument broken = VaultTestDocuments::sample();
    // E2 82 starts a three-byte UTF-8 sequence whose last byte is absent, so the text is not valid
    // UTF-8.
    broken.items.back().notes = "cut \xE2\x82";
    FakeRandomSource random(fixedNonce);
    // The constructor alone must throw; `writeTo` is not reached.
    EXPECT_THROW(VaultDocumentSeal(broken, *key, random), VaultEncodingError);
    EXPECT_EQ(random.bytesDrawn(), 0u) << "an undecodable text fails before the nonce is drawn";

    const VaultDocument document = VaultTestDocuments::sample();
    FakeRandomSource failing = FakeRandomSource::failing();
    EXPECT_EQ(captureCryptoError([&] { VaultDocumentSeal seal(document, *key, failing); }).errorCase(),
              VaultCryptoError::Case::randomGenerationFailed);

    // A key cleared after the seal was made no longer matters: the cipher took it when the seal was made.
    VaultDocumentSeal ready(document, *key, random);
    // Clears the key object that `ready` was built from, so the two checks below differ only in
    // whether the seal was made before or after this line.
    key->zeroize();
    EXPECT_EQ(captureCryptoError([&] { VaultDocumentSeal seal(document, *key, random); }),
              VaultCryptoError::sessionKeyZeroized());
    Bytes envelope;
    ready.writeTo([&](std::span<const std::uint8_t> piece) { envelope.insert(envelope.end(), piece.begin(), piece.end()); });
    // Opens by password because `key` can no longer be used.
    EXPECT_EQ(VaultCryptoEngine::decrypt(envelope, sealPassword, systemClock(), systemRandom()), document);
}

TEST(VaultDocumentSealTest, ASinkThatFailsStopsTheSealWithoutPlaintext)
{
    const VaultDocument document = VaultTestDocuments::sample("Large", 50);
    const auto key = VaultCryptoEngine::deriveSessionKey(sealPassword, std::nullopt, sealRounds, systemRandom());
    FakeRandomSource random(fixedNonce);
    VaultDocumentSeal seal(document, *key, random);
    int pieces = 0;
    EXPECT_THROW(seal.writeTo(
                     [&](std::span<const std::uint8_t> piece) {
                         const std::string_view text(reinterpret_cast<const char*>(piece.data()), piece.size());
                         EXPECT_EQ(text.find(plainMarker), std::string_view::npos);
                         // The first piece is the header, so failing on the third means sealed
                         // text has already gone out.
                         if (++pieces == 3) {
                             throw std::runtime_error("disk full");
                         }
                     },
                     512),
                 std::runtime_error);
    // Nothing follows the throw, not even the tag, and the sink's own exception type reaches the
    // caller.
    EXPECT_EQ(pieces, 3);
}

// A document its own reader would refuse is refused by the seal, before any byte reaches the sink; at the reader's
// very limit it is sealed and opens. The real reader's limit can never be passed by a written document (the
// writer writes every key), so a stricter limit stands in for it.
TEST(VaultDocumentSealTest, ADocumentItsReaderWouldRefuseIsNeverSealed)
{
    const VaultDocument document = VaultTestDocuments::sample("Budget", 50);
    const auto key = VaultCryptoEngine::deriveSessionKey(sealPassword, std::nullopt, sealRounds, systemRandom());
    const std::size_t kept = VaultDecodingBudget::documentBytes(document);
    // The real limit lies above what this document needs, so a refusal below can only come from
    // the limit passed in.
    ASSERT_LT(kept, VaultDecodingBudget::limitFor(VaultDocument::encodedSize(document)));
    // Static storage lets the lambda read the value without a capture.
    static std::size_t readerLimit = 0;
    const VaultDocumentSeal::ReadingLimit limit = [](std::size_t) { return readerLimit; };
    // One byte either side of the boundary: a limit equal to the need is accepted, one less is
    // refused.
    for (const std::size_t allowed : {kept - 1, kept}) {
        SCOPED_TRACE(allowed);
        readerLimit = allowed;
        FakeRandomSource random(fixedNonce);
        // Declared outside the `try` so the handler can check that nothing was written.
        Bytes written;
        try {
            VaultDocumentSeal seal(document, *key, random, limit);
            seal.writeTo([&](std::span<const std::uint8_t> piece) { written.insert(written.end(), piece.begin(), piece.end()); });
            // Each branch checks which limit led to it, so a wrong acceptance fails here and a
            // wrong refusal fails in the handler.
            EXPECT_EQ(allowed, kept);
            EXPECT_EQ(VaultCryptoEngine::decryptWithKey(written, *key, systemClock(), systemRandom()), document);
        } catch (const VaultEncodingError& error) {
            EXPECT_EQ(allowed, kept - 1);
            EXPECT_EQ(error.errorCase(), VaultEncodingError::Case::beyondReadingBudget);
            EXPECT_TRUE(written.empty());
            EXPECT_NE(error.description(VornLanguage::en).find("not saved"), std::string::npos);
            EXPECT_NE(error.description(VornLanguage::tr).find("kaydedilmedi"), std::string::npos);
        }
    }
}
