/*
 * Tests the building blocks under the secret handling: digests against known answers, a buffer
 * that owns secret bytes, and random numbers drawn from a scripted source. The last part hooks the
 * wiping allocator and collects the contents of blocks as they are released. A buffer is then
 * taken through several ways of losing its storage, and what was collected must be all zeros.
 */
#include "vornkit/security/VornHash.h"
#include "vornkit/core/VornRandomSource.h"
#include "vornkit/core/VornSecureBuffer.h"

#include <algorithm>
#include <functional>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "FakeRandomSource.h"

TEST(VornHashTest, KnownDigests)
{
    EXPECT_EQ(VornHash::hex(VornHash::sha256(std::string_view("abc"))),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(VornHash::hex(VornHash::sha256(std::string_view(""))),
              "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    // RFC 4231 test case 2.
    const std::string key = "Jefe";
    const std::string data = "what do ya want for nothing?";
    const auto mac = VornHash::hmac(VornHash::Algorithm::sha256,
                                    std::span(reinterpret_cast<const std::uint8_t*>(key.data()), key.size()),
                                    std::span(reinterpret_cast<const std::uint8_t*>(data.data()), data.size()));
    EXPECT_EQ(VornHash::hex(mac), "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
}

TEST(VornSecureBufferTest, MoveLeavesSourceEmptyAndComparesInConstantTime)
{
    VornSecureBuffer a(std::string_view("secret"));
    VornSecureBuffer b = std::move(a);
    EXPECT_TRUE(a.empty()); // NOLINT(bugprone-use-after-move)
    EXPECT_EQ(b.view(), "secret");
    const VornSecureBuffer c = b.copy();
    EXPECT_TRUE(c.equals(b.bytes()));
    b.wipe();
    EXPECT_TRUE(b.empty());
    // The copy has storage of its own: wiping b empties b alone, so six bytes are now compared
    // with none.
    EXPECT_FALSE(c.equals(b.bytes()));
}

TEST(VornRandomSourceTest, UniformStaysInRangeAndFailureIsLoud)
{
    // Each draw takes four bytes, the first being the highest: 00 00 00 07 is 7, while the reverse
    // order would be 117440512 and give 2.
    FakeRandomSource fake({0xff, 0xff, 0xff, 0xff, 0x00, 0x00, 0x00, 0x07});
    // The all-ones draw lies in the biased top range for 10 and is rejected; the next draw gives 7.
    EXPECT_EQ(fake.uniform(10), 7u);
    for (int i = 0; i < 100; ++i) {
        EXPECT_LT(VornSystemRandomSource::shared().uniform(6), 6u);
    }
    FakeRandomSource broken = FakeRandomSource::failing();
    // A source that cannot deliver must throw, as a returned number could not be told from a real
    // draw.
    EXPECT_THROW((void)broken.uniform(10), VornRandomFailure);
}

namespace {

// Every byte of every block the wiping allocator freed while a case ran.
std::vector<std::uint8_t> g_releasedBytes;

// The bytes are copied during the call because the block is about to be freed and cannot be read
// later.
void recordRelease(const std::uint8_t* data, std::size_t size)
{
    g_releasedBytes.insert(g_releasedBytes.end(), data, data + size);
}

// The observer and the byte list are shared by the whole program, so the observer is installed for
// each test and taken out again after it. Otherwise buffers freed by unrelated tests would be
// recorded too.
class WipedOnReleaseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_releasedBytes.clear();
        VornSecureWipeTesting::setReleaseObserver(recordRelease);
    }
    void TearDown() override { VornSecureWipeTesting::setReleaseObserver(nullptr); }

    // Whether the freed blocks held anything but zeros when they were handed back.
    [[nodiscard]] static bool everyReleasedByteIsZero()
    {
        // This is also true when nothing was recorded, so a caller has to check the number of
        // bytes as well.
        return std::all_of(g_releasedBytes.begin(), g_releasedBytes.end(), [](std::uint8_t b) { return b == 0; });
    }
};

} // namespace

TEST_F(WipedOnReleaseTest, ABufferIsZeroWhenItsStorageIsFreedOnEveryPath)
{
    const std::vector<std::pair<const char*, std::function<void()>>> paths = {
        {"destroyed", [] { VornSecureBuffer secret(std::string_view("correct horse battery staple")); }},
        {"grown", [] {
             VornSecureBuffer secret(std::string_view("correct horse"));
             secret.append(std::string_view(" battery staple and a much longer tail that forces a reallocation"));
         }},
        {"moved over", [] {
             VornSecureBuffer first(std::string_view("correct horse battery staple"));
             VornSecureBuffer second(std::string_view("another secret entirely"));
             // Two secrets are at stake here: the one second held before the assignment, and the
             // one it takes over from first.
             second = std::move(first);
         }},
        {"copied", [] {
             const VornSecureBuffer secret(std::string_view("correct horse battery staple"));
             const VornSecureBuffer copy = secret.copy();
         }},
        {"filled after made for overwrite", [] {
             // The size is exactly the 28 characters of the text below, which std::copy writes
             // without a bounds check. A longer text needs a larger number here.
             VornSecureBuffer secret = VornSecureBuffer::forOverwrite(28);
             const std::string_view text = "correct horse battery staple";
             std::copy(text.begin(), text.end(), secret.data());
         }},
    };
    for (const auto& [name, path] : paths) {
        // Starting empty for each path keeps the bytes of an earlier one from satisfying the size
        // check.
        g_releasedBytes.clear();
        path();
        // 13 is the length of "correct horse", the shortest secret in the table. It shows that a
        // block really passed the observer, without which the zero check would prove nothing.
        EXPECT_GE(g_releasedBytes.size(), 13u) << name;
        EXPECT_TRUE(everyReleasedByteIsZero()) << name;
    }
}
