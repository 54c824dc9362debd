// Reading the vault file: what it is is checked from the open file before any byte is read.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>

#include <gtest/gtest.h>

#include "SystemSources.h"
#include "VornTestEnvironment.h"
#include "kelo/core/services/VaultStore.h"
#include "kelo/core/services/VaultStoreError.h"

namespace {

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
        ASSERT_EQ(::ftruncate(fd, off_t{2} << 30), 0); // sparse: costs no disk
        ::close(fd);
    }
    const auto fifo = folder / "fifo.vornvault";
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
        try {
            (void)store.loadVault(c.path, "password");
            ADD_FAILURE() << "opened";
        } catch (const VornFileReadError& error) {
            EXPECT_EQ(error.errorCase(), c.expected) << error.what();
        }
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
    }
    EXPECT_THROW((void)store.loadVault(folder / "absent.vornvault", "password"), VaultStoreError);
}
