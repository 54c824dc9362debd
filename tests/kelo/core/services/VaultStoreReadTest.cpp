// Reading the vault file: what it is is checked from the open file before any byte is read.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "SystemSources.h"
#include "VornTestEnvironment.h"
#include "kelo/core/crypto/VaultCryptoError.h"
#include "kelo/core/services/VaultStore.h"
#include "kelo/core/services/VaultStoreError.h"

namespace {

// It adds nothing to the base fixture; the separate name groups these tests into a suite of their
// own.
class VaultStoreReadTest : public VornTempHomeTest {};

} // namespace

TEST_F(VaultStoreReadTest, SaysWhetherTheVaultPathIsNotAFileOrTooLarge)
{
    const auto folder = makeFolder("vaults");
    const VaultStore store(folder, VaultCryptoEngine::minimumKDFRounds, VaultStore::defaultMaxBackups,
                           VaultStore::Ports {systemClock(), systemRandom()});

    const auto huge = folder / "huge.vornvault";
    {
        const int fd = ::open(huge.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        // off_t{2} << 30 is 2,147,483,648 bytes, or 2 GiB. The off_t operand matters, because the
        // same shift on a 32-bit int would overflow.
        ASSERT_EQ(::ftruncate(fd, off_t{2} << 30), 0); // sparse: costs no disk
        ::close(fd);
    }
    const auto fifo = folder / "fifo.vornvault";
    // Nothing ever opens the other end of this pipe, so a plain blocking open for reading would
    // wait for a writer and hang the test.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

    const struct {
        std::filesystem::path path;
        VornFileReadError::Case expected;
    } cases[] = {
        {huge, VornFileReadError::Case::tooLarge},
        {fifo, VornFileReadError::Case::notRegularFile},
        {"/dev/zero", VornFileReadError::Case::notRegularFile},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.string());
        const auto started = std::chrono::steady_clock::now();
        // Only the read error is caught here. An exception of another type leaves the test body,
        // and the framework reports that as a failure.
        try {
            (void)store.loadVault(c.path, "password");
            ADD_FAILURE() << "opened";
        } catch (const VornFileReadError& error) {
            EXPECT_EQ(error.errorCase(), c.expected) << error.what();
        }
        // The bound catches a refusal that comes only after much reading, such as going through
        // the 2 GiB file first.
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
    }
    // A path with nothing at it is reported by the store's own error type, not by the file read
    // error expected above.
    EXPECT_THROW((void)store.loadVault(folder / "absent.vornvault", "password"), VaultStoreError);
}

namespace {

// Bytes this process has read through read(2) and its kin so far.
std::uint64_t bytesReadByThisProcess()
{
    // Each line is a name ending in a colon and a number, so one pass of the loop takes one line.
    // rchar also counts bytes served from the page cache, which suits a sparse file.
    std::ifstream io("/proc/self/io");
    std::string key;
    std::uint64_t value = 0;
    while (io >> key >> value) {
        if (key == "rchar:")
            return value;
    }
    return 0;
}

} // namespace

// A large file that is no vault is refused by its header, not after it was read whole.
TEST_F(VaultStoreReadTest, ALargeFileThatIsNoVaultIsRefusedAfterReadingItsHeader)
{
    const auto folder = makeFolder("vaults");
    const VaultStore store(folder, VaultCryptoEngine::minimumKDFRounds, VaultStore::defaultMaxBackups,
                           VaultStore::Ports {systemClock(), systemRandom()});
    constexpr off_t size = off_t{64} << 20;
    const struct {
        const char* name;
        std::string start;
        VaultCryptoError::Case expected;
    } cases[] = {
        {"zeros", "", VaultCryptoError::Case::invalidMagicHeader},
        {"version 2", std::string("VKV1\x02\x00\x04\xbb\xa0", 9), VaultCryptoError::Case::unsupportedFormatVersion},
        {"no rounds", std::string("VKV1\x01\x00\x00\x00\x00", 9), VaultCryptoError::Case::invalidKDFRounds},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = folder / (std::string(c.name) + ".vornvault");
        {
            const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
            ASSERT_GE(fd, 0);
            ASSERT_EQ(::write(fd, c.start.data(), c.start.size()), static_cast<ssize_t>(c.start.size()));
            ASSERT_EQ(::ftruncate(fd, size), 0); // sparse: costs no disk
            ::close(fd);
        }
        // Taken after the file is written and just before the load, so the difference covers
        // little besides the load.
        const std::uint64_t before = bytesReadByThisProcess();
        try {
            (void)store.loadVault(path, "password");
            ADD_FAILURE() << "opened";
        } catch (const VaultCryptoError& error) {
            EXPECT_EQ(error.errorCase(), c.expected) << error.what();
        }
        // The limit is 1 MiB against a file of 64 MiB, which leaves room for small reads such as
        // those of the counter itself.
        EXPECT_LT(bytesReadByThisProcess() - before, std::uint64_t{1} << 20);
    }

    // A file shorter than any envelope is still damaged, whatever it starts with.
    const auto shortFile = folder / "short.vornvault";
    // The unnamed stream is destroyed at the end of this statement, so the four bytes are flushed
    // and the file closed before the load.
    std::ofstream(shortFile, std::ios::binary) << "VKV1";
    try {
        (void)store.loadVault(shortFile, "password");
        ADD_FAILURE() << "opened";
    } catch (const VaultCryptoError& error) {
        EXPECT_EQ(error.errorCase(), VaultCryptoError::Case::corruptedPayload) << error.what();
    }
}
