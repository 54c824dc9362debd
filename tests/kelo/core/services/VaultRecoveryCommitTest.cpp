#include "kelo/core/services/VaultRecoveryCommit.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <functional>
#include <ostream>
#include <stdexcept>

#include <gtest/gtest.h>

#include "FakeRandomSource.h"
#include "SystemSources.h"
#include "VaultRecoveryTestSupport.h"
#include "kelo/core/services/VaultStoreError.h"

// Vault and keyslot are replaced by two renames; these tests stop the change at every point between its steps,
// by an error and by a real crash of a child process, and check what a user can still do afterwards.
namespace {

namespace fs = std::filesystem;
using Step = VaultRecoveryCommit::Step;
using Bytes = std::vector<std::uint8_t>;

enum class Operation { recoverWithNewKey, rotateWithNewKey, rotateWithoutKeyslot };

struct StopCase {
    Operation operation;
    Step step;
    // Whether the vault has already been replaced when the change stops at this step.
    bool vaultReplaced;
};

std::string caseName(const StopCase& c)
{
    const char* operation = c.operation == Operation::recoverWithNewKey  ? "recover"
                            : c.operation == Operation::rotateWithNewKey ? "rotate"
                                                                         : "rotateWithoutKeyslot";
    return std::string(operation) + "_" + std::string(VaultRecoveryCommit::rawValue(c.step));
}

void PrintTo(const StopCase& c, std::ostream* out)
{
    *out << caseName(c);
}

// Every salt, nonce and recovery key drawn from a source that repeats one byte is the same, so the test knows
// the recovery key a crashed child made without hearing from it.
constexpr std::uint8_t fixedRandomByte = 0x5A;

class VaultRecoveryStopTest : public VaultRecoveryFixture, public ::testing::WithParamInterface<StopCase> {
protected:
    void SetUp() override
    {
        VaultRecoveryFixture::SetUp();
        createVault(GetParam().operation != Operation::rotateWithoutKeyslot);
        m_vaultBefore = VornTestFiles::readBytes(m_vault);
        if (fs::exists(keyslotPath())) {
            m_keyslotBefore = VornTestFiles::readBytes(keyslotPath());
        }
        FakeRandomSource fixed({fixedRandomByte});
        m_newRecoveryKey = std::string(RecoveryKeyCodec::generate(fixed).view());
    }

    // Runs the case's operation with a store whose random source is the fixed one.
    void runOperation(VaultRecoveryCommit::StepHook hook)
    {
        FakeRandomSource fixed({fixedRandomByte});
        const VaultStore store(m_base, testRounds, 10, {m_clock, fixed});
        const VaultMasterPasswordRotation rotation(store, m_biometric, std::move(hook));
        if (GetParam().operation == Operation::recoverWithNewKey) {
            static_cast<void>(rotation.recoverVaultAndResetMasterPassword(m_vault, m_oldRecoveryKey, newPassword, true));
        } else {
            static_cast<void>(rotation.rotateMasterPasswordAndRecoveryKey(m_vault, oldPassword, newPassword, false));
        }
    }

    [[nodiscard]] std::vector<std::string> temporaryFiles() const
    {
        std::vector<std::string> names;
        for (const std::string& name : hiddenFilesBesideVault()) {
            if (name.ends_with(".tmp")) {
                names.push_back(name);
            }
        }
        return names;
    }

    // Whatever the stop left, the vault opens with exactly one of the two passwords and every recovery key the
    // user may have seen resets it: the one held before the change, and the new one once the vault is replaced
    // (a crash right after that leaves the new key unseen, so the old one must still work then too).
    void expectUsableAfterStop()
    {
        const bool oldOpens = vaultOpensWith(oldPassword);
        const bool newOpens = vaultOpensWith(newPassword);
        ASSERT_NE(oldOpens, newOpens) << "the vault must open with exactly one of the passwords";
        EXPECT_EQ(newOpens, GetParam().vaultReplaced);

        if (!m_keyslotBefore.empty()) {
            EXPECT_TRUE(keyResetsVault(m_oldRecoveryKey)) << "the key the user held";
        }
        if (newOpens) {
            EXPECT_TRUE(keyResetsVault(m_newRecoveryKey)) << "the new key";
        }
    }

    Bytes m_vaultBefore;
    Bytes m_keyslotBefore;
    std::string m_newRecoveryKey;
};

TEST_P(VaultRecoveryStopTest, CrashAtThisStepLeavesAVaultAndKeyslotThatBelongTogether)
{
    const Step crashAt = GetParam().step;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // A real crash: no destructor, no clean-up, no rollback runs after this point.
        try {
            runOperation([crashAt](Step step) {
                if (step == crashAt) {
                    ::_exit(0);
                }
            });
        } catch (...) {
            ::_exit(3);
        }
        ::_exit(2);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0) << "the child never reached the step (2: finished, 3: failed)";

    expectUsableAfterStop();
}

TEST_P(VaultRecoveryStopTest, FailureAtThisStepIsUndoneOrCompletesTheChange)
{
    const Step failAt = GetParam().step;
    // After the commit point nothing fails any more.
    const bool failureReported = !GetParam().vaultReplaced;
    try {
        runOperation([failAt](Step step) {
            if (step == failAt) {
                throw std::runtime_error("injected failure");
            }
        });
        EXPECT_FALSE(failureReported) << "the injected failure was swallowed";
    } catch (const std::runtime_error& error) {
        EXPECT_TRUE(failureReported) << error.what();
        EXPECT_STREQ(error.what(), "injected failure");
    }
    EXPECT_TRUE(temporaryFiles().empty());
    if (!GetParam().vaultReplaced) {
        // Undone: both files exactly as they were, and no companion.
        EXPECT_EQ(VornTestFiles::readBytes(m_vault), m_vaultBefore);
        if (!m_keyslotBefore.empty()) {
            EXPECT_EQ(VornTestFiles::readBytes(keyslotPath()), m_keyslotBefore);
        } else {
            EXPECT_FALSE(fs::exists(keyslotPath()));
        }
        EXPECT_FALSE(fs::exists(previousKeyslotPath()));
    }
    expectUsableAfterStop();
}

INSTANTIATE_TEST_SUITE_P(
    EveryStep, VaultRecoveryStopTest,
    ::testing::Values(StopCase{Operation::recoverWithNewKey, Step::beforeStagingKeyslot, false},
                      StopCase{Operation::recoverWithNewKey, Step::beforeKeepingPreviousKeyslot, false},
                      StopCase{Operation::recoverWithNewKey, Step::beforeReplacingKeyslot, false},
                      StopCase{Operation::recoverWithNewKey, Step::beforeReplacingVault, false},
                      StopCase{Operation::recoverWithNewKey, Step::afterReplacingVault, true},
                      StopCase{Operation::rotateWithNewKey, Step::beforeStagingKeyslot, false},
                      StopCase{Operation::rotateWithNewKey, Step::beforeKeepingPreviousKeyslot, false},
                      StopCase{Operation::rotateWithNewKey, Step::beforeReplacingKeyslot, false},
                      StopCase{Operation::rotateWithNewKey, Step::beforeReplacingVault, false},
                      StopCase{Operation::rotateWithNewKey, Step::afterReplacingVault, true},
                      StopCase{Operation::rotateWithoutKeyslot, Step::beforeStagingKeyslot, false},
                      StopCase{Operation::rotateWithoutKeyslot, Step::beforeKeepingPreviousKeyslot, false},
                      StopCase{Operation::rotateWithoutKeyslot, Step::beforeReplacingKeyslot, false},
                      StopCase{Operation::rotateWithoutKeyslot, Step::beforeReplacingVault, false},
                      StopCase{Operation::rotateWithoutKeyslot, Step::afterReplacingVault, true}),
    [](const ::testing::TestParamInfo<StopCase>& info) { return caseName(info.param); });


// Two rotations in a row, the first killed at one step and the second killed or failing at another: whatever is
// left, the vault opens with one of the three passwords and the recovery key made with that password resets it.
struct TwoStops {
    Step first;
    Step second;
    bool secondFails; // an ordinary error (a full disk) instead of a kill
};

std::string twoStopsName(const TwoStops& c)
{
    return std::string(VaultRecoveryCommit::rawValue(c.first)) + "_then_" +
           std::string(VaultRecoveryCommit::rawValue(c.second)) + (c.secondFails ? "_fails" : "_killed");
}

void PrintTo(const TwoStops& c, std::ostream* out)
{
    *out << twoStopsName(c);
}

std::vector<TwoStops> everyPairOfStops()
{
    const Step steps[] = {Step::beforeStagingKeyslot, Step::beforeKeepingPreviousKeyslot, Step::beforeReplacingKeyslot,
                          Step::beforeReplacingVault, Step::afterReplacingVault};
    std::vector<TwoStops> cases;
    for (const Step first : steps) {
        // An ordinary failure is undone in the same process: it matters after the first crash left the keyslot
        // or the vault replaced.
        const bool withFailures = first == Step::beforeReplacingVault || first == Step::afterReplacingVault;
        for (const Step second : steps) {
            cases.push_back({first, second, false});
            if (withFailures) {
                cases.push_back({first, second, true});
            }
        }
    }
    return cases;
}

class TwoInterruptedRotationsTest : public VaultRecoveryFixture, public ::testing::WithParamInterface<TwoStops> {
protected:
    static constexpr std::string_view thirdPassword = "third pässword 3";
    static constexpr std::uint8_t firstRandomByte = 0x5A;
    static constexpr std::uint8_t secondRandomByte = 0x6B;

    void rotate(std::string_view from, std::string_view to, std::uint8_t randomByte,
                const VaultRecoveryCommit::StepHook& hook) const
    {
        FakeRandomSource fixed({randomByte});
        const VaultStore store(m_base, testRounds, 10, {m_clock, fixed});
        const VaultMasterPasswordRotation rotation(store, m_biometric, hook);
        static_cast<void>(rotation.rotateMasterPasswordAndRecoveryKey(m_vault, from, to, false));
    }

    // A real crash at `step`: no destructor, no clean-up, no rollback runs after it.
    void rotateAndKillAt(Step step, std::string_view from, std::string_view to, std::uint8_t randomByte) const
    {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            try {
                rotate(from, to, randomByte, [step](Step reached) {
                    if (reached == step) {
                        ::raise(SIGKILL);
                    }
                });
            } catch (...) {
                ::_exit(3);
            }
            ::_exit(2);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child never reached the step";
    }

    [[nodiscard]] static std::string keyMadeWith(std::uint8_t randomByte)
    {
        FakeRandomSource fixed({randomByte});
        return std::string(RecoveryKeyCodec::generate(fixed).view());
    }
};

TEST_P(TwoInterruptedRotationsTest, TheRecoveryKeyOfThePasswordThatOpensTheVaultStillResetsIt)
{
    createVault();
    rotateAndKillAt(GetParam().first, oldPassword, newPassword, firstRandomByte);
    const std::string_view current = vaultOpensWith(oldPassword) ? oldPassword : newPassword;
    ASSERT_TRUE(vaultOpensWith(current));

    if (GetParam().secondFails) {
        const Step failAt = GetParam().second;
        try {
            rotate(current, thirdPassword, secondRandomByte, [failAt](Step reached) {
                if (reached == failAt) {
                    throw std::runtime_error("No space left on device");
                }
            });
        } catch (const std::runtime_error&) {
        }
    } else {
        rotateAndKillAt(GetParam().second, current, thirdPassword, secondRandomByte);
    }

    std::string recoveryKey;
    if (vaultOpensWith(oldPassword)) {
        recoveryKey = m_oldRecoveryKey;
    } else if (vaultOpensWith(newPassword)) {
        recoveryKey = keyMadeWith(firstRandomByte);
    } else {
        ASSERT_TRUE(vaultOpensWith(thirdPassword)) << "the vault opens with none of the passwords";
        recoveryKey = keyMadeWith(secondRandomByte);
    }
    EXPECT_NO_THROW(static_cast<void>(
        rotation().recoverVaultAndResetMasterPassword(m_vault, recoveryKey, "fourth", false)));
    EXPECT_TRUE(vaultOpensWith("fourth"));
}

INSTANTIATE_TEST_SUITE_P(EveryPairOfSteps, TwoInterruptedRotationsTest, ::testing::ValuesIn(everyPairOfStops()),
                         [](const ::testing::TestParamInfo<TwoStops>& info) { return twoStopsName(info.param); });

class VaultRecoveryCommitFileTest : public VaultRecoveryFixture {};

TEST_F(VaultRecoveryCommitFileTest, FolderWhereTheKeptKeyslotMustGoStopsRecoveryWithBothFilesUnchanged)
{
    createVault();
    const Bytes vaultBefore = VornTestFiles::readBytes(m_vault);
    const Bytes keyslotBefore = VornTestFiles::readBytes(keyslotPath());
    fs::create_directories(previousKeyslotPath() / "occupied");

    EXPECT_THROW(static_cast<void>(
                     rotation().recoverVaultAndResetMasterPassword(m_vault, m_oldRecoveryKey, newPassword, true)),
                 VaultStoreError);

    EXPECT_EQ(VornTestFiles::readBytes(m_vault), vaultBefore);
    EXPECT_EQ(VornTestFiles::readBytes(keyslotPath()), keyslotBefore);
    EXPECT_TRUE(fs::is_directory(previousKeyslotPath()));
    for (const std::string& name : hiddenFilesBesideVault()) {
        EXPECT_FALSE(name.ends_with(".tmp")) << name;
    }
    EXPECT_EQ(VaultRecoveryKeyslot(*m_store).unwrapMasterPasswordFromRecoveryKeyslot(m_oldRecoveryKey, m_vault).view(),
              oldPassword);
}

// What the system refuses while vault and keyslot change reaches the caller as the store's error naming the file,
// with the system's reason, whichever operation met it.
TEST_F(VaultRecoveryCommitFileTest, RefusedFilesAreTheStoresErrorWithTheSystemsReason)
{
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::function<void()> act;
        std::function<Path()> refusedFile;
        int reason;
    };
    const std::string wellFormedKey(RecoveryKeyCodec::generate(systemRandom()).view());
    const Path goneFolder = root() / "gone";
    const std::vector<Case> cases = {
        {"rotation, the kept keyslot's place is a folder",
         [&] {
             createVault();
             fs::create_directories(previousKeyslotPath() / "occupied");
         },
         [&] { static_cast<void>(rotation().rotateMasterPasswordAndRecoveryKey(m_vault, oldPassword, newPassword, false)); },
         [&] { return previousKeyslotPath(); }, EISDIR},
        {"recovery, the keyslot's place is a folder",
         [&] {
             createVault(false);
             fs::create_directories(keyslotPath());
         },
         [&] {
             static_cast<void>(rotation().recoverVaultAndResetMasterPassword(m_vault, wellFormedKey, newPassword, true));
         },
         [&] { return keyslotPath(); }, EISDIR},
        {"new recovery key, the keyslot's place is a folder",
         [&] {
             createVault(false);
             fs::create_directories(keyslotPath() / "occupied");
         },
         [&] { static_cast<void>(rotation().regenerateRecoveryKey(m_vault, oldPassword)); },
         [&] { return keyslotPath(); }, EISDIR},
        {"commit, the vault's folder is gone",
         [] {},
         [&] {
             const Bytes bytes {1, 2, 3};
             VaultRecoveryCommit::replaceVaultAndKeyslot(goneFolder / "work.vornvault",
                                                         VaultRecoveryCommit::Change {bytes, bytes, {}, std::nullopt});
         },
         [&] { return goneFolder; }, ENOENT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(m_base);
        c.arrange();
        try {
            c.act();
            ADD_FAILURE() << "no error";
        } catch (const VaultStoreError& error) {
            EXPECT_EQ(error.errorCase(), VaultStoreError::Case::fileAccessFailed);
            // A staged file is named after its target, in the target's folder.
            const Path refused = c.refusedFile();
            EXPECT_TRUE(error.path() == refused || error.path().parent_path() == refused) << error.path();
            EXPECT_EQ(error.detail(), std::system_category().message(c.reason));
        }
    }
}

} // namespace
