#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "VornTestEnvironment.h"
#include "kelo/core/services/VaultPendingRecoveryKey.h"
#include "kelo/core/services/VaultRecoveryKeyslot.h"
#include "vornkit/files/VornPrivateFile.h"

namespace fs = std::filesystem;

namespace {

class VaultPendingLeftoverTest : public VornTempHomeTest {
protected:
    // What a writer killed between staging `target` and its rename leaves: the temporary, nothing else.
    static void stageAndDie(const fs::path& target)
    {
        const pid_t child = ::fork();
        if (child == 0) {
            const std::vector<std::uint8_t> bytes(64, 0x5A);
            VornPrivateFile::StagedFile staged(target, bytes);
            ::_exit(0); // no destructor runs: the temporary stays as a kill leaves it
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }

    // The temporaries in `folder` staged for the file named `name`.
    static std::vector<std::string> temporariesOf(const fs::path& folder, const std::string& name)
    {
        std::vector<std::string> found;
        for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
            const std::string file = entry.path().filename().string();
            if (file.starts_with("." + name + ".") && file.ends_with(".tmp")) {
                found.push_back(file);
            }
        }
        return found;
    }
};

TEST_F(VaultPendingLeftoverTest, EveryFileOfTheVaultHasItsKilledWritersTemporariesSwept)
{
    const fs::path folder = makeFolder("chosen");
    const fs::path vault = folder / "work.vornvault";
    // Every name a writer of this vault stages under, the older pending file's included.
    const std::vector<fs::path> family = {vault, VaultRecoveryKeyslot::recoveryKeyslotURL(vault),
                                          VaultPendingRecoveryKey::pendingURL(vault),
                                          VaultPendingRecoveryKey::legacyURL(vault)};
    const fs::path stranger = folder / "notes.txt";
    for (const fs::path& target : family) {
        stageAndDie(target);
        ASSERT_EQ(temporariesOf(folder, target.filename().string()).size(), 1U) << target;
    }
    stageAndDie(stranger);

    VaultPendingRecoveryKey::removeLeftovers(vault);

    for (const fs::path& target : family) {
        EXPECT_TRUE(temporariesOf(folder, target.filename().string()).empty()) << target;
    }
    // Another program's file in the user's folder is none of ours.
    EXPECT_EQ(temporariesOf(folder, "notes.txt").size(), 1U);
}

} // namespace
