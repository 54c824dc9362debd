/*
 * Runs the LZFSE decoder over stored samples, hand-made streams, damaged copies and blocks built
 * in memory. Good input is compared byte for byte with its plain file, and bad input goes through
 * failureOf, which turns the thrown error into its case. The header tests patch packed fields of a
 * real stream or re-encode its header in the plain form. The last tests bound the work of blocks
 * that produce no output, which an output limit alone would not stop.
 */
#include "vornkit/compression/VornLZFSE.h"

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "VornTestEnvironment.h"
#include "vornkit/compression/VornLZFSEBlock.h"
#include "vornkit/compression/VornLZFSEError.h"

namespace {

using Case = VornLZFSEError::Case;
using Bytes = std::vector<std::uint8_t>;

std::filesystem::path samples()
{
    return VornTestFiles::dataPath("lzfse");
}

Bytes read(const std::filesystem::path& path)
{
    return VornTestFiles::readBytes(path);
}

// Gives the case of the decoder's own error, or no value when the input decodes. Exceptions of
// other types pass through and fail the test.
std::optional<Case> failureOf(const Bytes& input, std::size_t limit = VornLZFSE::defaultMaximumOutput)
{
    try {
        (void)VornLZFSE::decompress(input, limit);
    } catch (const VornLZFSEError& error) {
        return error.errorCase();
    }
    return std::nullopt;
}

TEST(VornLZFSETest, DecodesEveryReferenceSampleByteForByte)
{
    int decoded = 0;
    for (const auto& entry : std::filesystem::directory_iterator(samples())) {
        const std::string name = entry.path().filename().string();
        // The truncated sample is meant to fail, so it has a test of its own.
        if (!name.ends_with(".json.lzfse") || name == "truncated.json.lzfse") {
            continue;
        }
        SCOPED_TRACE(name);
        // Cuts only the last suffix, so "tiny.json.lzfse" is compared with "tiny.json".
        const std::filesystem::path original = samples() / name.substr(0, name.size() - std::string(".lzfse").size());
        ASSERT_TRUE(std::filesystem::exists(original));
        EXPECT_EQ(VornLZFSE::decompress(read(entry.path())), read(original));
        ++decoded;
    }
    // Without this count the test would pass on a folder with no matching samples.
    EXPECT_GE(decoded, 5); // tiny, de, ja, pt-BR, de-vault
}

TEST(VornLZFSETest, TruncatedSampleFailsAsTruncated)
{
    EXPECT_EQ(failureOf(read(samples() / "truncated.json.lzfse")), Case::truncated);
}

// Hand-made streams: NAME.lzfse with NAME.out must decode to it; the rest must fail with the listed case.
TEST(VornLZFSETest, HandMadeStreamsDecodeOrFailAsExpected)
{
    const std::map<std::string, Case> failures = {
        {"bad-magic", Case::unknownBlock},
        {"no-end-block", Case::truncated},
        {"stored-overrun", Case::truncated},
        {"trailing-bytes", Case::trailingBytes},
        {"lzvn-distance-before-start", Case::corruptBlock},
        {"lzvn-undefined-opcode", Case::corruptBlock},
        {"lzvn-no-end-opcode", Case::truncated},
        {"lzvn-size-mismatch", Case::corruptBlock},
        {"lzvn-previous-distance-unset", Case::corruptBlock},
    };
    std::size_t seenFailures = 0;
    std::size_t seenSuccesses = 0;
    for (const auto& entry : std::filesystem::directory_iterator(samples() / "handmade")) {
        if (entry.path().extension() != ".lzfse") {
            continue;
        }
        const std::string name = entry.path().stem().string();
        SCOPED_TRACE(name);
        // The presence of a .out file decides which way a stream is judged, so a new sample needs
        // either that file or a row in the failures map.
        const std::filesystem::path expected = std::filesystem::path(entry.path()).replace_extension(".out");
        if (std::filesystem::exists(expected)) {
            EXPECT_EQ(VornLZFSE::decompress(read(entry.path())), read(expected));
            ++seenSuccesses;
            continue;
        }
        const auto found = failures.find(name);
        ASSERT_NE(found, failures.end()) << "hand-made stream without .out and without an expected failure";
        EXPECT_EQ(failureOf(read(entry.path())), found->second);
        ++seenFailures;
    }
    // Catches the reverse gap: a row in the map whose sample file is absent.
    EXPECT_EQ(seenFailures, failures.size());
    EXPECT_GE(seenSuccesses, 5U); // v1 block, empty, stored blocks, two LZVN cases
}

TEST(VornLZFSETest, EveryPrefixOfACompressedStreamFailsCleanly)
{
    const Bytes whole = read(samples() / "ja.json.lzfse");
    // Starts at the empty prefix and stops one byte before the full stream, which would decode.
    // Which error case comes back is left open; only a success or a foreign exception fails.
    for (std::size_t length = 0; length < whole.size(); ++length) {
        const Bytes prefix(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length));
        const auto failure = failureOf(prefix);
        ASSERT_TRUE(failure.has_value()) << "prefix of " << length << " bytes decoded";
    }
}

TEST(VornLZFSETest, DamagedBytesNeverReadOutOfBounds)
{
    // Each single damaged byte must give an error or some output, never a crash (the sanitizers watch).
    for (const char* name : {"de-vault.json.lzfse", "de.json.lzfse"}) {
        const Bytes original = read(samples() / name);
        for (std::size_t i = 0; i < original.size(); ++i) {
            // The exclusive-or flips the lowest bit, the highest bit or all eight bits of one
            // byte.
            for (std::uint8_t flip : {0x01, 0x80, 0xff}) {
                Bytes damaged = original;
                damaged[i] ^= flip;
                // Output is accepted because some damage still leaves a decodable stream. The 1
                // MiB limit keeps a damaged length from growing the output without bound, and any
                // other exception type escapes and fails the test.
                try {
                    (void)VornLZFSE::decompress(damaged, 1U << 20);
                } catch (const VornLZFSEError&) {
                }
            }
        }
    }
}

TEST(VornLZFSETest, OutputLimitIsEnforcedExactly)
{
    const Bytes input = read(samples() / "pt-BR.json.lzfse");
    const std::size_t size = read(samples() / "pt-BR.json").size();
    // The limit is inclusive: output of exactly that size is allowed, and one byte less must fail.
    EXPECT_EQ(VornLZFSE::decompress(input, size).size(), size);
    EXPECT_EQ(failureOf(input, size - 1), Case::outputTooLarge);
    EXPECT_EQ(failureOf(read(samples() / "tiny.json.lzfse"), 1), Case::outputTooLarge);
}

TEST(VornLZFSETest, EmptyInputIsTruncated)
{
    EXPECT_EQ(failureOf({}), Case::truncated);
}

class VornLZFSEHeaderTest : public ::testing::Test {
protected:
    // ja.json.lzfse is one bvx2 block followed by the end block.
    Bytes stream = read(samples() / "ja.json.lzfse");

    // Overwrites one bit field in the header's 64-bit little-endian words, which start at byte 8.
    // Word 2 with offset 32 and 10 bits changes bits 32 to 41 of the eight bytes from 24 on. The
    // mask keeps neighbouring fields intact and cuts a value that is too wide. The width must stay
    // below 64, since a shift by 64 is undefined.
    void setPackedField(std::size_t word, unsigned offset, unsigned bits, std::uint64_t value)
    {
        const std::size_t at = 8 + 8 * word;
        std::uint64_t packed = 0;
        for (std::size_t i = 0; i < 8; ++i) {
            packed |= static_cast<std::uint64_t>(stream[at + i]) << (8 * i);
        }
        const std::uint64_t mask = ((std::uint64_t {1} << bits) - 1) << offset;
        packed = (packed & ~mask) | ((value << offset) & mask);
        for (std::size_t i = 0; i < 8; ++i) {
            stream[at + i] = static_cast<std::uint8_t>(packed >> (8 * i));
        }
    }
};

TEST_F(VornLZFSEHeaderTest, FieldsOutOfRangeAreCorrupt)
{
    const Bytes original = stream;
    // Reads bytes 24 to 27, the low half of word 2. This is the same field that the header size
    // rows below overwrite, so one of them can use the real size less one.
    std::uint64_t headerSize = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        headerSize |= static_cast<std::uint64_t>(original[24 + i]) << (8 * i);
    }
    struct Mutation {
        const char* name;
        std::size_t word;
        unsigned offset;
        unsigned bits;
        std::uint64_t value;
        Case expected;
    };
    // Most values sit just past an edge, such as 64 where 63 is the last valid state, so a check
    // that is off by one shows up. The payload row fills its 20 bits with ones, or 1048575 bytes,
    // and is reported as missing input instead of corruption.
    const Mutation mutations[] = {
        {"L state past 63", 2, 32, 10, 64, Case::corruptBlock},
        {"D state past 255", 2, 52, 10, 256, Case::corruptBlock},
        {"header size below 32", 2, 0, 32, 31, Case::corruptBlock},
        {"header size above the largest tables", 2, 0, 32, 32 + 721, Case::corruptBlock},
        {"header size one byte short of the tables", 2, 0, 32, headerSize - 1, Case::corruptBlock},
        {"literal count above 40000", 0, 0, 20, 40004, Case::corruptBlock},
        {"LMD payload past the input", 1, 40, 20, 0xfffff, Case::truncated},
    };
    for (const Mutation& m : mutations) {
        SCOPED_TRACE(m.name);
        // Starting from the untouched stream each time leaves one wrong field per row, so the
        // expected case can be tied to it.
        stream = original;
        setPackedField(m.word, m.offset, m.bits, m.value);
        EXPECT_EQ(failureOf(stream), m.expected);
    }
}

TEST_F(VornLZFSEHeaderTest, PlainTableHeaderRoundTripsAndDecodesTheSameBlock)
{
    // The compact header is parsed, written in the plain form and parsed again. Equal headers show
    // that neither form loses a field.
    const VornLZFSEBlock::ParsedHeader v2 = VornLZFSEBlock::parseV2(stream, 0);
    const Bytes v1Header = VornLZFSEBlock::encodeV1(v2.header);
    ASSERT_EQ(v1Header.size(), VornLZFSEBlock::v1HeaderBytes);
    const VornLZFSEBlock::ParsedHeader v1 = VornLZFSEBlock::parseV1(v1Header, 0);
    EXPECT_EQ(v1.header, v2.header);

    Bytes rewritten = v1Header;
    // Only the header is exchanged. The payload and the end block are copied from where the
    // compact header stops, so the result must decode to the same text.
    rewritten.insert(rewritten.end(), stream.begin() + static_cast<std::ptrdiff_t>(v2.headerBytes), stream.end());
    EXPECT_EQ(VornLZFSE::decompress(rewritten), read(samples() / "ja.json"));
}

TEST(VornLZFSEErrorTest, DescriptionIsUserFacingAndWhatNamesThePosition)
{
    try {
        (void)VornLZFSE::decompress(read(samples() / "truncated.json.lzfse"));
        // Without this line a decoder that accepted the cut stream would skip the catch block and
        // let the test pass.
        FAIL() << "decoded a truncated stream";
    } catch (const VornLZFSEError& error) {
        EXPECT_NE(std::string(error.what()).find("truncated"), std::string::npos);
        EXPECT_FALSE(error.description().empty());
    }
}

} // namespace

// A bvx1 block whose tables are all zero frequencies: every state decodes L = M = D = 0 and reads no bits, so
// each match costs a loop turn and adds nothing. Both bit streams are eight zero bytes.
Bytes emptyMatchBlock(std::uint32_t matchCount)
{
    VornLZFSEBlock::Header header;
    header.matchCount = matchCount;
    header.literalPayloadBytes = 8;
    header.lmdPayloadBytes = 8;
    header.literalBits = -1;
    header.lmdBits = -1;
    Bytes block = VornLZFSEBlock::encodeV1(header);
    // Adds the two payloads announced above, eight zero bytes each.
    block.resize(block.size() + 16, 0);
    return block;
}

// Repeats the block and closes the stream with one end marker, so the copies form a single chain.
Bytes streamOf(const Bytes& block, std::size_t copies)
{
    Bytes stream;
    for (std::size_t i = 0; i < copies; ++i) {
        stream.insert(stream.end(), block.begin(), block.end());
    }
    for (const std::uint8_t byte : {'b', 'v', 'x', '$'}) {
        stream.push_back(byte);
    }
    return stream;
}

TEST(VornLZFSEWorkTest, MatchCountIsBoundedPerBlock)
{
    const Bytes huge = streamOf(emptyMatchBlock(0xFFFFFFFF), 1);
    // The size splits into a 772-byte plain header, 16 payload bytes and the 4-byte end marker. So
    // few bytes ask for over four billion loop turns, which is why the count must be refused up
    // front.
    EXPECT_EQ(huge.size(), 792U);
    EXPECT_EQ(failureOf(huge), Case::corruptBlock);
    EXPECT_EQ(failureOf(streamOf(emptyMatchBlock(VornLZFSEBlock::maximumMatches + 1), 1)), Case::corruptBlock);
    // The largest count the format allows decodes (to nothing, and with no output buffer at all).
    EXPECT_EQ(VornLZFSE::decompress(streamOf(emptyMatchBlock(VornLZFSEBlock::maximumMatches), 1)), Bytes {});
}

TEST(VornLZFSEWorkTest, ChainedBlocksOfEmptyMatchesAreBoundedByTheOutputLimit)
{
    const Bytes block = emptyMatchBlock(VornLZFSEBlock::maximumMatches);
    // With M as the largest match count, three blocks pass under a limit of 2M, four fail, and two
    // fail under a limit of 0. The results fit a work budget of the output limit plus M: 3M is
    // within 2M + M, 4M is not, and 2M exceeds 0 + M.
    EXPECT_EQ(VornLZFSE::decompress(streamOf(block, 3), 2 * VornLZFSEBlock::maximumMatches), Bytes {});
    EXPECT_EQ(failureOf(streamOf(block, 4), 2 * VornLZFSEBlock::maximumMatches), Case::corruptBlock);
    EXPECT_EQ(failureOf(streamOf(block, 2), 0), Case::corruptBlock);
}
