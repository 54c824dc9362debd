/*
 * Checks file hashing through real files on disk: the SHA-256 of a whole file read in chunks, and
 * a cheaper fingerprint built from the size and the two ends. Expected values come from published
 * digests or from hashing the same bytes in memory with VornHash, so the file reading is compared
 * with a path that involves no file. Test content comes from patternBytes, and expectedFingerprint
 * spells out which bytes a fingerprint covers and in what order.
 */
#include "vornkit/utilities/VornChecksum.h"

#include <array>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "VornTestEnvironment.h"
#include "vornkit/files/VornPrivateFile.h"
#include "vornkit/security/VornHash.h"

namespace fs = std::filesystem;

namespace {

// The fixed start value gives the same bytes on each run, so a failure can be repeated. Unsigned
// overflow wraps by definition, and the top byte is taken because the low bits of such a generator
// repeat after short cycles.
std::vector<std::uint8_t> patternBytes(std::size_t size)
{
    std::vector<std::uint8_t> bytes(size);
    std::uint32_t state = 0x12345678;
    for (auto& byte : bytes) {
        state = state * 1664525u + 1013904223u;
        byte = static_cast<std::uint8_t>(state >> 24);
    }
    return bytes;
}

std::string expectedFingerprint(const std::vector<std::uint8_t>& content, std::size_t sample)
{
    std::vector<std::uint8_t> fed;
    const std::uint64_t size = content.size();
    for (int i = 0; i < 8; ++i) {
        // The size goes in as eight bytes, lowest first, whatever the machine's byte order: 1025
        // becomes 01 04 followed by six zeros.
        fed.push_back(static_cast<std::uint8_t>(size >> (8 * i)));
    }
    const std::size_t head = std::min(sample, content.size());
    fed.insert(fed.end(), content.begin(), content.begin() + static_cast<std::ptrdiff_t>(head));
    // Content no longer than the sample is already covered by the head. Just above that the two
    // parts overlap: with 1025 bytes and a sample of 1024, the tail starts at byte 1, so 8 + 1024
    // + 1024 bytes are hashed.
    if (sample < content.size()) {
        fed.insert(fed.end(), content.end() - static_cast<std::ptrdiff_t>(sample), content.end());
    }
    return VornHash::hex(VornHash::sha256(fed));
}

} // namespace

class VornChecksumTest : public VornTempHomeTest {};

TEST_F(VornChecksumTest, PublishedVectorsThroughRealFiles)
{
    // FIPS 180-4 examples (NIST CSRC "SHA256.pdf"): "abc", the empty message and the two-block message.
    struct Case {
        const char* content;
        const char* digest;
    };
    const Case cases[] = {
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.content);
        const fs::path file = root() / "vector.bin";
        VornTestFiles::writeText(file, c.content);
        // SHA-256 works on blocks of 64 bytes, so these chunks fall below, exactly on and far
        // above a block.
        for (const std::size_t chunk : {1u, 3u, 64u, 65536u}) {
            EXPECT_EQ(VornChecksum::sha256(file, chunk), c.digest);
        }
    }
}

TEST_F(VornChecksumTest, WholeFileDigestDoesNotDependOnChunkSize)
{
    const auto content = patternBytes(200'003);
    const fs::path file = root() / "big.bin";
    VornTestFiles::writeBytes(file, content);
    const std::string expected = VornHash::hex(VornHash::sha256(content));
    // The size fits none of the larger chunks evenly: 4096 leaves a last read of 3395 bytes. The
    // final chunk is larger than the whole file.
    for (const std::size_t chunk : {1u, 4095u, 4096u, 4097u, 1u << 20}) {
        SCOPED_TRACE(chunk);
        EXPECT_EQ(VornChecksum::sha256(file, chunk), expected);
    }
}

TEST_F(VornChecksumTest, FingerprintCoversSizeHeadAndTail)
{
    const fs::path file = root() / "sample.bin";
    // The sizes sit on both sides of one sample, where the tail comes in, and of two samples,
    // where head and tail stop overlapping.
    for (const std::size_t size : {0u, 10u, 1023u, 1024u, 1025u, 2047u, 2048u, 5000u}) {
        SCOPED_TRACE(size);
        const auto content = patternBytes(size);
        VornTestFiles::writeBytes(file, content);
        EXPECT_EQ(VornChecksum::partialFingerprint(file, 1024), expectedFingerprint(content, 1024));
    }
}

TEST_F(VornChecksumTest, FingerprintIgnoresTheMiddleButNotTheSize)
{
    auto content = patternBytes(10'000);
    const fs::path a = root() / "a.bin";
    const fs::path b = root() / "b.bin";
    const fs::path c = root() / "c.bin";
    VornTestFiles::writeBytes(a, content);
    // Byte 5000 lies between the head, which ends at 1023, and the tail, which starts at 8976.
    // Flipping all its bits guarantees a different value.
    content[5000] ^= 0xFF;
    VornTestFiles::writeBytes(b, content);
    // One more byte changes the size and also shifts the tail by one.
    content.push_back(0);
    VornTestFiles::writeBytes(c, content);
    EXPECT_EQ(VornChecksum::partialFingerprint(a, 1024), VornChecksum::partialFingerprint(b, 1024));
    EXPECT_NE(VornChecksum::sha256(a, 4096), VornChecksum::sha256(b, 4096));
    EXPECT_NE(VornChecksum::partialFingerprint(a, 1024), VornChecksum::partialFingerprint(c, 1024));
}

TEST_F(VornChecksumTest, UnreadableFilesThrowTheSystemsError)
{
    const fs::path missing = root() / "missing.bin";
    EXPECT_THROW((void)VornChecksum::sha256(missing, 4096), VornPrivateFile::FileError);
    EXPECT_THROW((void)VornChecksum::partialFingerprint(missing, 4096), VornPrivateFile::FileError);
    // Caught by hand because EXPECT_THROW checks the type alone, and the error number matters
    // here: it must tell a folder from a missing file.
    try {
        (void)VornChecksum::sha256(makeFolder("a-folder"), 4096);
        FAIL() << "hashed a folder";
    } catch (const VornPrivateFile::FileError& error) {
        EXPECT_EQ(error.errnoValue(), EISDIR);
    }
}
