#include "kelo/core/services/VaultRecoveryCommit.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <functional>
#include <ostream>
#include <set>
#include <stdexcept>

#include <gtest/gtest.h>

#include "FakeRandomSource.h"
#include "SystemSources.h"
#include "VaultRecoveryTestSupport.h"
#include "kelo/core/services/VaultPendingRecoveryKey.h"
#include "kelo/core/services/VaultStoreError.h"
#include "vornkit/files/VornPrivateFile.h"

// A password change or a new recovery key, stopped at every step by an error or a real crash, or run to its end
// and confirmed: what an attacker holding the old password and the old recovery key can reach in a copy of the
// folder, and what the user can still do.
namespace {

namespace fs = std::filesystem;
using Step = VaultRecoveryCommit::Step;
using Bytes = std::vector<std::uint8_t>;

enum class Operation { rotate, recover, regenerate };
enum class Stop { killed, failed, completed, confirmed };

struct ChangeCase {
    Operation operation;
    Stop stop;
    Step step; // where a kill or failure strikes
};

std::string caseName(const ChangeCase& c)
{
    const char* operation = c.operation == Operation::rotate    ? "rotate"
                            : c.operation == Operation::recover ? "recover"
                                                                : "regenerate";
    const char* stop = c.stop == Stop::killed ? "killedAt_" : c.stop == Stop::failed ? "failsAt_" : "";
    std::string name = std::string(operation) + "_" + stop;
    if (c.stop == Stop::killed || c.stop == Stop::failed) {
        return name + std::string(VaultRecoveryCommit::rawValue(c.step));
    }
    return name + (c.stop == Stop::completed ? "completed" : "confirmed");
}

void PrintTo(const ChangeCase& c, std::ostream* out)
{
    *out << caseName(c);
}

// The order of the steps each operation passes, and the last one before its change takes effect.
std::vector<Step> stepsOf(Operation operation)
{
    if (operation == Operation::regenerate) {
        return {Step::beforeWritingPendingKey, Step::beforeReplacingKeyslot, Step::beforeSettlingPendingKey,
                Step::afterCommit};
    }
    return {Step::beforeWritingPendingKey, Step::beforeReplacingVault, Step::beforeSettlingPendingKey,
            Step::beforeReplacingKeyslot, Step::afterCommit};
}

bool takesEffectBefore(Operation operation, Step step)
{
    const Step commitPoint = operation == Operation::regenerate ? Step::beforeReplacingKeyslot : Step::beforeReplacingVault;
    const std::vector<Step> steps = stepsOf(operation);
    return std::find(steps.begin(), steps.end(), step) > std::find(steps.begin(), steps.end(), commitPoint);
}

std::vector<ChangeCase> everyChangeCase()
{
    std::vector<ChangeCase> cases;
    for (const Operation operation : {Operation::rotate, Operation::recover, Operation::regenerate}) {
        for (const Step step : stepsOf(operation)) {
            cases.push_back({operation, Stop::killed, step});
            cases.push_back({operation, Stop::failed, step});
        }
        cases.push_back({operation, Stop::completed, Step::afterCommit});
        cases.push_back({operation, Stop::confirmed, Step::afterCommit});
    }
    return cases;
}

// Every salt, nonce and recovery key drawn from a source that repeats one byte is the same, so the test knows
// the recovery key a killed child made without hearing from it.
constexpr std::uint8_t fixedRandomByte = 0x5A;

std::string keyMadeWith(std::uint8_t randomByte)
{
    FakeRandomSource fixed({randomByte});
    return std::string(RecoveryKeyCodec::generate(fixed).view());
}

// Every secret the given ones lead to through the regular files in the folders, each whole file and each pending
// entry tried as an envelope, until nothing new turns up.
std::set<std::string> secretsReachedFrom(std::set<std::string> secrets, const std::vector<fs::path>& folders)
{
    std::vector<Bytes> blobs;
    for (const fs::path& folder : folders) {
        for (const auto& entry : fs::directory_iterator(folder)) {
            if (!entry.is_regular_file()) {
                continue;
            }
            Bytes bytes = VornTestFiles::readBytes(entry.path());
            if (const auto pending = VaultPendingRecoveryKey::decode(bytes)) {
                for (const VaultPendingRecoveryKey::Entry& sealed : *pending) {
                    blobs.push_back(sealed.sealedKey);
                }
            }
            blobs.push_back(std::move(bytes));
        }
    }
    for (bool grew = true; grew;) {
        grew = false;
        const std::set<std::string> known = secrets;
        for (const Bytes& blob : blobs) {
            for (const std::string& secret : known) {
                try {
                    const VornSecureBuffer opened = VaultCryptoEngine::decryptRaw(blob, secret);
                    grew = secrets.insert(std::string(opened.view())).second || grew;
                } catch (const std::exception&) {
                }
            }
        }
    }
    return secrets;
}

class VaultRecoveryChangeTest : public VaultRecoveryFixture, public ::testing::WithParamInterface<ChangeCase> {
protected:
    void SetUp() override
    {
        VaultRecoveryFixture::SetUp();
        createVault();
        m_newRecoveryKey = keyMadeWith(fixedRandomByte);
        m_newPassword = GetParam().operation == Operation::regenerate ? oldPassword : newPassword;
    }

    void runOperation(const VaultRecoveryCommit::StepHook& hook) const
    {
        FakeRandomSource fixed({fixedRandomByte});
        const VaultStore store(m_base, testRounds, 10, {m_clock, fixed});
        const VaultMasterPasswordRotation rotation(store, m_biometric, hook);
        switch (GetParam().operation) {
        case Operation::rotate:
            static_cast<void>(rotation.rotateMasterPasswordAndRecoveryKey(m_vault, oldPassword, newPassword, false));
            break;
        case Operation::recover:
            static_cast<void>(rotation.recoverVaultAndResetMasterPassword(m_vault, m_oldRecoveryKey, newPassword, true));
            break;
        case Operation::regenerate:
            static_cast<void>(rotation.regenerateRecoveryKey(m_vault, oldPassword));
            break;
        }
    }

    void runCase()
    {
        const ChangeCase c = GetParam();
        if (c.stop == Stop::killed) {
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                // A real crash: no destructor, no clean-up, no rollback runs after this point.
                try {
                    runOperation([&c](Step step) {
                        if (step == c.step) {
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
            return;
        }
        if (c.stop == Stop::failed) {
            try {
                runOperation([&c](Step step) {
                    if (step == c.step) {
                        throw std::runtime_error("No space left on device");
                    }
                });
                EXPECT_TRUE(takesEffectBefore(c.operation, c.step)) << "a failure before the commit point was swallowed";
            } catch (const std::runtime_error&) {
                EXPECT_FALSE(takesEffectBefore(c.operation, c.step)) << "a failure after the commit point was reported";
            }
            return;
        }
        runOperation({});
        if (c.stop == Stop::confirmed) {
            const VaultCryptoEngine::DocumentOpenResult opened = m_store->loadVaultWithSessionKey(m_vault, m_newPassword);
            EXPECT_TRUE(VaultPendingRecoveryKey(*m_store).confirm(
                m_vault, *opened.sessionKey, m_newRecoveryKey,
                VaultPendingRecoveryKey::digest(VornTestFiles::readBytes(keyslotPath()))));
        }
    }

    [[nodiscard]] bool takesEffect() const
    {
        return GetParam().stop == Stop::completed || GetParam().stop == Stop::confirmed ||
               takesEffectBefore(GetParam().operation, GetParam().step);
    }

    // Every secret the old password and the old recovery key lead to through the files beside the vault (each
    // whole file and each pending entry tried as an envelope), and whether one of them opens the vault.
    struct Reach {
        std::set<std::string> secrets;
        bool opensVault = false;
    };
    [[nodiscard]] Reach reachFromOldSecrets() const
    {
        Reach reach;
        // A new key alone changes no password: only the old key is a revoked secret then.
        std::set<std::string> retired = {m_oldRecoveryKey};
        if (GetParam().operation != Operation::regenerate) {
            retired.insert(std::string(oldPassword));
        }
        reach.secrets = secretsReachedFrom(std::move(retired), {m_base});
        if (GetParam().operation != Operation::regenerate) {
            for (const std::string& secret : reach.secrets) {
                reach.opensVault = reach.opensVault || vaultOpensWith(secret);
            }
        }
        return reach;
    }

    void expectOldSecretsReachNothingNew(const char* when, bool effect) const
    {
        SCOPED_TRACE(when);
        const Reach reach = reachFromOldSecrets();
        if (effect) {
            EXPECT_FALSE(reach.opensVault);
            EXPECT_EQ(reach.secrets.count(m_newRecoveryKey), 0u) << "the new recovery key";
            if (GetParam().operation != Operation::regenerate) {
                EXPECT_EQ(reach.secrets.count(std::string(newPassword)), 0u) << "the new password";
            }
        }
        if (GetParam().operation != Operation::regenerate) {
            // Whatever happened, the new key and password are reachable only by the new password (sealed under its
            // vault key) or the new key itself, never by the old ones. (A new key alone is sealed under the
            // password in force, which the old key yields until the new keyslot is in place.)
            EXPECT_EQ(reach.secrets.count(m_newRecoveryKey), 0u);
            EXPECT_EQ(reach.secrets.count(std::string(newPassword)), 0u);
        }
    }

    std::string m_newRecoveryKey;
    std::string_view m_newPassword;
};

TEST_P(VaultRecoveryChangeTest, OldSecretsReachNothingNewAndThePasswordSetLastOpensTheVault)
{
    runCase();
    ASSERT_FALSE(HasFatalFailure());
    const bool effect = takesEffect();
    const std::string_view passwordSetLast = effect ? m_newPassword : oldPassword;
    ASSERT_TRUE(vaultOpensWith(passwordSetLast));
    if (GetParam().operation != Operation::regenerate) {
        EXPECT_NE(vaultOpensWith(oldPassword), vaultOpensWith(newPassword));
    }
    if (GetParam().stop == Stop::failed && !effect) {
        EXPECT_FALSE(fs::exists(pendingPath())) << "a failed change leaves nothing of the attempted one";
    }
    expectOldSecretsReachNothingNew("as the change left the folder", effect);

    // The next unlock with the password set last. A new key whose keyslot a kill stopped short of is completed.
    const VaultPendingRecoveryKey::Lookup lookup = unlockLookUp(passwordSetLast);
    // (A failed keyslot write is undone for a new key alone, left to this unlock after a password change.)
    const ChangeCase c = GetParam();
    const bool keyslotStillOld = c.operation == Operation::regenerate
                                     ? c.stop == Stop::killed && c.step == Step::beforeReplacingKeyslot
                                     : (c.stop == Stop::killed && c.step == Step::beforeSettlingPendingKey) ||
                                           ((c.stop == Stop::killed || c.stop == Stop::failed) &&
                                            c.step == Step::beforeReplacingKeyslot);
    const bool completed = keyslotStillOld;
    EXPECT_EQ(lookup.completedKeyslot, completed);
    if ((effect || completed) && GetParam().stop != Stop::confirmed) {
        ASSERT_TRUE(lookup.pending.has_value()) << "the new key is shown at the next unlock";
        EXPECT_EQ(lookup.pending->key.view(), m_newRecoveryKey);
        EXPECT_EQ(keyslotPassword(m_newRecoveryKey), std::string(passwordSetLast));
        EXPECT_EQ(lookup.pending->keyslot, VaultPendingRecoveryKey::digest(VornTestFiles::readBytes(keyslotPath())));
        EXPECT_TRUE(keyResetsVault(m_newRecoveryKey));
    } else {
        EXPECT_FALSE(lookup.pending.has_value());
        EXPECT_FALSE(fs::exists(pendingPath()));
        // The key the user holds: the old one until the change took effect.
        EXPECT_EQ(keyResetsVault(m_oldRecoveryKey), !effect);
        if (effect) {
            EXPECT_TRUE(keyResetsVault(m_newRecoveryKey));
        }
    }
    if (effect || completed) {
        EXPECT_FALSE(keyResetsVault(m_oldRecoveryKey)) << "the old recovery key opens nothing current";
    }
    expectOldSecretsReachNothingNew("after the next unlock", effect || completed);
    for (const std::string& name : hiddenFilesBesideVault()) {
        EXPECT_TRUE(name == pendingPath().filename().string() || name.ends_with(".tmp")) << name;
    }
}

INSTANTIATE_TEST_SUITE_P(EveryStep, VaultRecoveryChangeTest, ::testing::ValuesIn(everyChangeCase()),
                         [](const ::testing::TestParamInfo<ChangeCase>& info) { return caseName(info.param); });

// A session opened before a password change looks up the pending key while the change stands at each of its
// steps: once the vault is replaced it is stale and decides nothing (nothing shown, written or dropped), and the
// next unlock with the password set last shows the change's new key.
class StaleSessionLookUpTest : public VaultRecoveryFixture, public ::testing::WithParamInterface<Operation> {};

TEST_P(StaleSessionLookUpTest, AStaleSessionNeverDropsTheChangesPendingKey)
{
    const Operation operation = GetParam();
    for (const Step step : stepsOf(operation)) {
        SCOPED_TRACE(std::string(VaultRecoveryCommit::rawValue(step)));
        fs::remove_all(m_base);
        createVault();
        const VaultCryptoEngine::DocumentOpenResult stale = m_store->loadVaultWithSessionKey(m_vault, oldPassword);
        std::optional<VaultPendingRecoveryKey::Lookup> lookup;
        std::optional<Bytes> pendingBefore;
        std::optional<Bytes> pendingAfter;
        const auto readPending = [this]() -> std::optional<Bytes> {
            return fs::exists(pendingPath()) ? std::optional<Bytes>(VornTestFiles::readBytes(pendingPath())) : std::nullopt;
        };
        const VaultRecoveryCommit::StepHook hook = [&](Step reached) {
            if (reached == step) {
                pendingBefore = readPending();
                lookup = VaultPendingRecoveryKey(*m_store).lookUp(m_vault, *stale.sessionKey, oldPassword);
                pendingAfter = readPending();
            }
        };
        FakeRandomSource fixed({fixedRandomByte});
        const VaultStore store(m_base, testRounds, 10, {m_clock, fixed});
        const VaultMasterPasswordRotation change(store, m_biometric, hook);
        if (operation == Operation::rotate) {
            static_cast<void>(change.rotateMasterPasswordAndRecoveryKey(m_vault, oldPassword, newPassword, false));
        } else {
            static_cast<void>(change.recoverVaultAndResetMasterPassword(m_vault, m_oldRecoveryKey, newPassword, true));
        }
        ASSERT_TRUE(lookup.has_value());
        if (takesEffectBefore(operation, step)) {
            EXPECT_TRUE(lookup->staleSession);
            EXPECT_FALSE(lookup->pending.has_value());
            EXPECT_FALSE(lookup->droppedStale);
            EXPECT_FALSE(lookup->completedKeyslot);
            EXPECT_EQ(pendingAfter, pendingBefore) << "the pending file is left as the change has it";
        }
        const VaultPendingRecoveryKey::Lookup next = unlockLookUp(newPassword);
        EXPECT_FALSE(next.staleSession);
        ASSERT_TRUE(next.pending.has_value()) << "the change's key is shown at the next unlock";
        EXPECT_EQ(next.pending->key.view(), keyMadeWith(fixedRandomByte));
        EXPECT_TRUE(keyResetsVault(keyMadeWith(fixedRandomByte)));
        stale.sessionKey->zeroize();
    }
}

INSTANTIATE_TEST_SUITE_P(RotateAndRecover, StaleSessionLookUpTest,
                         ::testing::Values(Operation::rotate, Operation::recover),
                         [](const ::testing::TestParamInfo<Operation>& info) {
                             return info.param == Operation::rotate ? std::string("rotate") : std::string("recover");
                         });

// A regeneration killed at each step, twice in a row, before the first key was ever confirmed: the next unlock
// shows a key that opens the vault, the newest one that reached the disk.
class TwoKilledRegenerationsTest : public VaultRecoveryFixture,
                                   public ::testing::WithParamInterface<std::pair<Step, Step>> {};

TEST_P(TwoKilledRegenerationsTest, TheKeyShownAtTheNextUnlockOpensTheVault)
{
    createVault();
    regenerateAndKillAt(GetParam().first, 0x5A);
    regenerateAndKillAt(GetParam().second, 0x6B);
    const VaultPendingRecoveryKey::Lookup lookup = unlockLookUp(oldPassword);
    std::string expected = m_oldRecoveryKey;
    if (GetParam().second != Step::beforeWritingPendingKey) {
        expected = keyMadeWith(0x6B);
    } else if (GetParam().first != Step::beforeWritingPendingKey) {
        expected = keyMadeWith(0x5A);
    }
    if (expected == m_oldRecoveryKey) {
        EXPECT_FALSE(lookup.pending.has_value());
    } else {
        ASSERT_TRUE(lookup.pending.has_value());
        EXPECT_EQ(lookup.pending->key.view(), expected);
    }
    EXPECT_EQ(keyslotPassword(expected), std::string(oldPassword));
    EXPECT_TRUE(keyResetsVault(expected));
}

std::vector<std::pair<Step, Step>> everyPairOfRegenerationSteps()
{
    std::vector<std::pair<Step, Step>> pairs;
    for (const Step first : stepsOf(Operation::regenerate)) {
        for (const Step second : stepsOf(Operation::regenerate)) {
            pairs.emplace_back(first, second);
        }
    }
    return pairs;
}

INSTANTIATE_TEST_SUITE_P(EveryPairOfSteps, TwoKilledRegenerationsTest, ::testing::ValuesIn(everyPairOfRegenerationSteps()),
                         [](const ::testing::TestParamInfo<std::pair<Step, Step>>& info) {
                             return std::string(VaultRecoveryCommit::rawValue(info.param.first)) + "_then_" +
                                    std::string(VaultRecoveryCommit::rawValue(info.param.second));
                         });

class VaultPendingRecoveryKeyTest : public VaultRecoveryFixture {};

// A pending key file that is not the one the last change wrote (restored from a backup, planted, tampered with,
// another vault's, or the old companion that sealed later passwords under earlier ones) is never shown, and the
// next unlock removes it.
TEST_F(VaultPendingRecoveryKeyTest, StaleForeignTamperedOrLegacyFilesAreNeverShown)
{
    struct Case {
        const char* name;
        // Leaves the vault under the returned password and plants a file.
        std::function<std::string()> arrange;
    };
    const auto confirmAll = [this](std::string_view password) {
        const VaultCryptoEngine::DocumentOpenResult opened = m_store->loadVaultWithSessionKey(m_vault, password);
        const VaultPendingRecoveryKey::Lookup lookup = VaultPendingRecoveryKey(*m_store).lookUp(m_vault, *opened.sessionKey, password);
        ASSERT_TRUE(lookup.pending.has_value());
        EXPECT_TRUE(VaultPendingRecoveryKey(*m_store).confirm(m_vault, *opened.sessionKey, lookup.pending->key.view(),
                                                              lookup.pending->keyslot));
    };
    const std::vector<Case> cases = {
        {"a rotation's file restored after a later regeneration was confirmed",
         [&] {
             static_cast<void>(rotation().rotateMasterPasswordAndRecoveryKey(m_vault, oldPassword, newPassword, false));
             const Bytes restored = VornTestFiles::readBytes(pendingPath());
             confirmAll(newPassword);
             static_cast<void>(rotation().regenerateRecoveryKey(m_vault, newPassword));
             confirmAll(newPassword);
             VornTestFiles::writeBytes(pendingPath(), restored);
             return std::string(newPassword);
         }},
        {"an earlier regeneration's file restored after a later one was confirmed",
         [&] {
             static_cast<void>(rotation().regenerateRecoveryKey(m_vault, oldPassword));
             const Bytes restored = VornTestFiles::readBytes(pendingPath());
             confirmAll(oldPassword);
             static_cast<void>(rotation().regenerateRecoveryKey(m_vault, oldPassword));
             confirmAll(oldPassword);
             VornTestFiles::writeBytes(pendingPath(), restored);
             return std::string(oldPassword);
         }},
        {"the file of the password before a rotation",
         [&] {
             static_cast<void>(rotation().regenerateRecoveryKey(m_vault, oldPassword));
             const Bytes restored = VornTestFiles::readBytes(pendingPath());
             static_cast<void>(rotation().rotateMasterPasswordAndRecoveryKey(m_vault, oldPassword, newPassword, false));
             confirmAll(newPassword);
             VornTestFiles::writeBytes(pendingPath(), restored);
             return std::string(newPassword);
         }},
        {"a tampered sealed key",
         [&] {
             static_cast<void>(rotation().regenerateRecoveryKey(m_vault, oldPassword));
             Bytes bytes = VornTestFiles::readBytes(pendingPath());
             bytes[bytes.size() - 1] ^= 0x01;
             VornTestFiles::writeBytes(pendingPath(), bytes);
             return std::string(oldPassword);
         }},
        {"another vault's file",
         [&] {
             const Path other = m_base / "other.vornvault";
             static_cast<void>(m_store->saveVault(VaultTestDocuments::sample(), oldPassword, other));
             static_cast<void>(rotation().regenerateRecoveryKey(other, oldPassword));
             fs::copy_file(VaultPendingRecoveryKey::pendingURL(other), pendingPath());
             for (const Path& file : {other, VaultRecoveryKeyslot::recoveryKeyslotURL(other),
                                      VaultPendingRecoveryKey::pendingURL(other)}) {
                 fs::remove(file);
             }
             return std::string(oldPassword);
         }},
        {"garbage",
         [&] {
             VornTestFiles::writeBytes(pendingPath(), Bytes{'V', 'K', 'P', '1', 9});
             return std::string(oldPassword);
         }},
        {"the companion of earlier versions",
         [&] {
             VornTestFiles::writeBytes(VaultPendingRecoveryKey::legacyURL(m_vault), VornTestFiles::readBytes(keyslotPath()));
             return std::string(oldPassword);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(m_base);
        createVault();
        const std::string password = c.arrange();
        const Bytes keyslotBefore = VornTestFiles::readBytes(keyslotPath());
        const VaultPendingRecoveryKey::Lookup lookup = unlockLookUp(password);
        EXPECT_FALSE(lookup.pending.has_value());
        EXPECT_FALSE(lookup.completedKeyslot);
        EXPECT_EQ(VornTestFiles::readBytes(keyslotPath()), keyslotBefore) << "the keyslot in force stays";
        EXPECT_EQ(hiddenFilesBesideVault(), std::vector<std::string>{});
    }
}

// "I Saved It" for a key whose keyslot was replaced after the key was checked is refused, and the entry goes.
TEST_F(VaultPendingRecoveryKeyTest, ConfirmationRefusesAKeyWhoseKeyslotChangedSinceItWasChecked)
{
    createVault();
    const auto rotated = rotation().rotateMasterPasswordAndRecoveryKey(m_vault, oldPassword, newPassword, false);
    static_cast<void>(VaultRecoveryKeyslot(*m_store).saveRecoveryKeyslot(newPassword, m_oldRecoveryKey, m_vault));
    EXPECT_FALSE(VaultPendingRecoveryKey(*m_store).confirm(m_vault, *rotated.sessionKey, rotated.newRecoveryKey->view(),
                                                           *rotated.newKeyslot));
    EXPECT_FALSE(fs::exists(pendingPath()));
}

TEST(VaultPendingRecoveryKeyCodecTest, EncodesBackExactlyAndRefusesEverythingElse)
{
    VaultPendingRecoveryKey::Entry first;
    first.vaultSalt.fill(7);
    first.sealedKey = {1, 2, 3};
    VaultPendingRecoveryKey::Entry second;
    second.vaultSalt.fill(9);
    second.replacedKeyslot.emplace();
    second.replacedKeyslot->fill(4);
    const std::vector<VaultPendingRecoveryKey::Entry> entries{first, second};
    const Bytes bytes = VaultPendingRecoveryKey::encode(entries);
    EXPECT_EQ(VaultPendingRecoveryKey::decode(bytes), entries);
    for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
        EXPECT_FALSE(VaultPendingRecoveryKey::decode(std::span(bytes).first(cut)).has_value()) << cut;
    }
    Bytes longer = bytes;
    longer.push_back(0);
    EXPECT_FALSE(VaultPendingRecoveryKey::decode(longer).has_value());
    Bytes badFlag = bytes;
    badFlag[4 + 1 + 32] = 2;
    EXPECT_FALSE(VaultPendingRecoveryKey::decode(badFlag).has_value());
}

// "I Saved It" for a key whose keyslot was written again for the same key and password (an unlock completing it
// while a change of its own was under way) is accepted; one that yields another password is not.
TEST_F(VaultPendingRecoveryKeyTest, ConfirmationTakesAKeyslotWrittenAgainForTheSameKeyAndPassword)
{
    createVault();
    const VaultCryptoEngine::DocumentOpenResult opened = m_store->loadVaultWithSessionKey(m_vault, oldPassword);
    const VaultPendingRecoveryKey pending(*m_store);
    const VaultMasterPasswordRotation::IssuedRecoveryKey same = rotation().regenerateRecoveryKey(m_vault, oldPassword);
    static_cast<void>(VaultRecoveryKeyslot(*m_store).saveRecoveryKeyslot(oldPassword, same.key.view(), m_vault));
    ASSERT_NE(VaultPendingRecoveryKey::digest(VornTestFiles::readBytes(keyslotPath())), same.keyslot);
    EXPECT_TRUE(pending.confirm(m_vault, *opened.sessionKey, same.key.view(), same.keyslot));
    EXPECT_FALSE(fs::exists(pendingPath()));
    EXPECT_TRUE(keyResetsVault(same.key.view()));

    const VaultMasterPasswordRotation::IssuedRecoveryKey other = rotation().regenerateRecoveryKey(m_vault, oldPassword);
    static_cast<void>(VaultRecoveryKeyslot(*m_store).saveRecoveryKeyslot("another password", other.key.view(), m_vault));
    EXPECT_FALSE(pending.confirm(m_vault, *opened.sessionKey, other.key.view(), other.keyslot));
    EXPECT_FALSE(fs::exists(pendingPath()));
    opened.sessionKey->zeroize();
}

// Whatever sits at the pending key's path and is no pending file the program could have written is removed at
// the next unlock, without following a link, and reported; later changes then work.
TEST_F(VaultPendingRecoveryKeyTest, AnythingUnreadableAtThePendingPathIsRemovedWithoutFollowingALink)
{
    const Path outside = root() / "outside.bin";
    struct Case {
        const char* name;
        std::function<void()> arrange;
    };
    const std::vector<Case> cases = {
        {"over 64 KiB", [&] { VornTestFiles::writeBytes(pendingPath(), Bytes(VaultPendingRecoveryKey::maximumFileSize + 1, 'V')); }},
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(pendingPath().c_str(), 0600), 0); }},
        {"a folder", [&] { fs::create_directories(pendingPath() / "inside"); }},
        {"a dangling link", [&] { fs::create_symlink(root() / "nowhere", pendingPath()); }},
        {"a link to /dev/zero", [&] { fs::create_symlink("/dev/zero", pendingPath()); }},
        {"a link to a pending file elsewhere",
         [&] {
             static_cast<void>(rotation().regenerateRecoveryKey(m_vault, oldPassword));
             fs::rename(pendingPath(), outside);
             fs::create_symlink(outside, pendingPath());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(m_base);
        fs::remove(outside);
        createVault();
        c.arrange();
        const bool hadOutside = fs::exists(outside);
        const Bytes outsideBefore = hadOutside ? VornTestFiles::readBytes(outside) : Bytes{};
        const VaultPendingRecoveryKey::Lookup lookup = unlockLookUp(oldPassword);
        EXPECT_TRUE(lookup.removedUnreadable);
        EXPECT_FALSE(lookup.pending.has_value());
        EXPECT_FALSE(fs::exists(fs::symlink_status(pendingPath())));
        if (hadOutside) {
            EXPECT_EQ(VornTestFiles::readBytes(outside), outsideBefore) << "the link's target stays";
        }
        EXPECT_NO_THROW(static_cast<void>(rotation().regenerateRecoveryKey(m_vault, oldPassword)));
    }
}

// A writer killed at the rename of any file it writes beside the vault leaves the file it staged. Every rename
// of a password change, a new key alone, and an unlock that completes a keyslot and trims the pending file is
// struck in turn, in the data folder and in a folder the user chose; then the user unlocks, makes a new key and
// confirms it. Nothing in the folder then opens with a recovery key retired on the way.
enum class Writer { rotate, recover, regenerate, unlockCompletingAKeyslot };

struct LeftoverCase {
    Writer writer;
    bool chosenFolder;
    // Vault and keyslot are links in the data folder to files in another folder.
    bool linked = false;
};

std::string leftoverCaseName(const ::testing::TestParamInfo<LeftoverCase>& info)
{
    const char* writer = info.param.writer == Writer::rotate       ? "rotate"
                         : info.param.writer == Writer::recover    ? "recover"
                         : info.param.writer == Writer::regenerate ? "regenerate"
                                                                   : "unlockCompletingAKeyslot";
    return std::string(writer) + (info.param.chosenFolder ? "_inAChosenFolder" : "_inTheDataFolder") +
           (info.param.linked ? "_throughLinks" : "");
}

void PrintTo(const LeftoverCase& c, std::ostream* out)
{
    *out << static_cast<int>(c.writer) << (c.chosenFolder ? " in a chosen folder" : " in the data folder")
         << (c.linked ? " through links" : "");
}

// The rename to strike in a forked writer (0: none) and how many it reached.
std::atomic<int> renameToKill{0};
std::atomic<int> renamesSeen{0};

int renameOrDie(const char* from, const char* to)
{
    if (++renamesSeen == renameToKill) {
        ::raise(SIGKILL);
    }
    return ::rename(from, to);
}

class VaultRecoveryLeftoverTest : public VaultRecoveryFixture, public ::testing::WithParamInterface<LeftoverCase> {
protected:
    static constexpr std::uint8_t firstKeyByte = 0x4C;
    static constexpr std::uint8_t issuedKeyByte = 0x5A;

    void SetUp() override
    {
        VaultRecoveryFixture::SetUp();
        if (GetParam().chosenFolder) {
            m_vault = root() / "chosen" / "work.vornvault";
            fs::create_directories(m_vault.parent_path());
        }
    }

    [[nodiscard]] VaultMasterPasswordRotation::IssuedRecoveryKey regenerateWith(std::uint8_t randomByte,
                                                                               VaultRecoveryCommit::StepHook hook = {}) const
    {
        FakeRandomSource fixed({randomByte});
        const VaultStore store(m_base, testRounds, 10, {m_clock, fixed});
        return VaultMasterPasswordRotation(store, m_biometric, std::move(hook)).regenerateRecoveryKey(m_vault, oldPassword);
    }

    // In a child, as a process the system kills: `body`, and with `killAt` set, death at that rename.
    // Returns the number of renames the child reached (it exits with it when nothing kills it).
    int inChild(int killAt, const std::function<void()>& body, bool killedInBody = false) const
    {
        const pid_t child = ::fork();
        if (child == 0) {
            renameToKill = killAt;
            renamesSeen = 0;
            VornPrivateFile::detail::setFileRenameForTesting(renameOrDie);
            try {
                body();
            } catch (...) {
                ::_exit(200);
            }
            ::_exit(renamesSeen.load());
        }
        int status = 0;
        EXPECT_EQ(::waitpid(child, &status, 0), child);
        if (killAt > 0 || killedInBody) {
            EXPECT_TRUE(WIFSIGNALED(status)) << "the child was not killed";
            return killAt;
        }
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) < 200);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 0;
    }

    // The vault and keyslot as the writer finds them.
    void arrange()
    {
        fs::remove_all(m_base);
        fs::remove_all(m_vault.parent_path());
        fs::create_directories(m_vault.parent_path());
        if (GetParam().linked) {
            fs::remove_all(linkTargets());
            fs::create_directories(linkTargets());
            for (const Path& file : {m_vault, keyslotPath()}) {
                VornTestFiles::writeText(linkTargets() / file.filename(), "placeholder");
                fs::create_symlink(linkTargets() / file.filename(), file);
            }
        }
        // Each arrangement is a fresh world: what the store wrote in the last one is not this vault.
        m_store->rememberStamp(m_vault, std::nullopt);
        createVault();
        if (GetParam().writer == Writer::unlockCompletingAKeyslot) {
            // A key shown but not confirmed, then a new key alone killed before its keyslot: the unlock writes the
            // keyslot for the newer key and cuts the pending file down to it.
            static_cast<void>(regenerateWith(firstKeyByte));
            static_cast<void>(inChild(0, [this] {
                static_cast<void>(regenerateWith(issuedKeyByte, [](VaultRecoveryCommit::Step step) {
                    if (step == VaultRecoveryCommit::Step::beforeReplacingKeyslot) {
                        ::raise(SIGKILL);
                    }
                }));
            }, true));
        }
    }

    void write() const
    {
        FakeRandomSource fixed({issuedKeyByte});
        const VaultStore store(m_base, testRounds, 10, {m_clock, fixed});
        const VaultMasterPasswordRotation changes(store, m_biometric);
        switch (GetParam().writer) {
        case Writer::rotate:
            static_cast<void>(changes.rotateMasterPasswordAndRecoveryKey(m_vault, oldPassword, newPassword, false));
            break;
        case Writer::recover:
            static_cast<void>(changes.recoverVaultAndResetMasterPassword(m_vault, m_oldRecoveryKey, newPassword, true));
            break;
        case Writer::regenerate:
            static_cast<void>(regenerateWith(issuedKeyByte));
            break;
        case Writer::unlockCompletingAKeyslot:
            static_cast<void>(unlockLookUp(oldPassword));
            break;
        }
    }

    [[nodiscard]] std::string passwordInForce() const
    {
        return std::string(vaultOpensWith(newPassword) ? newPassword : oldPassword);
    }

    [[nodiscard]] Path linkTargets() const { return root() / "Sync"; }

    // The vault's folder, and the folder its links lead to.
    [[nodiscard]] std::vector<Path> foldersOfTheVault() const
    {
        std::vector<Path> folders{m_vault.parent_path()};
        if (GetParam().linked) {
            folders.push_back(linkTargets());
        }
        return folders;
    }

    [[nodiscard]] std::vector<std::string> temporariesBesideVault() const
    {
        std::vector<std::string> found;
        for (const Path& folder : foldersOfTheVault()) {
            for (const auto& entry : fs::directory_iterator(folder)) {
                if (VornPrivateFile::isTemporaryFileName(entry.path().filename().string())) {
                    found.push_back(entry.path().filename().string());
                }
            }
        }
        return found;
    }
};

TEST_P(VaultRecoveryLeftoverTest, AKillAtAnyRenameLeavesNothingARetiredKeyOpens)
{
    arrange();
    const int renames = inChild(0, [this] { write(); });
    ASSERT_GT(renames, 0);
    for (int killAt = 1; killAt <= renames; ++killAt) {
        SCOPED_TRACE("killed at rename " + std::to_string(killAt) + " of " + std::to_string(renames));
        arrange();
        static_cast<void>(inChild(killAt, [this] { write(); }));

        const std::string password = passwordInForce();
        static_cast<void>(unlockLookUp(password));
        EXPECT_EQ(temporariesBesideVault(), std::vector<std::string>{}) << "the unlock leaves no leftover";

        // The user retires every key seen so far: a new one, confirmed.
        const VaultMasterPasswordRotation::IssuedRecoveryKey fresh = [&] {
            const VaultStore store(m_base, testRounds, 10, {m_clock, systemRandom()});
            const VaultCryptoEngine::DocumentOpenResult opened = store.loadVaultWithSessionKey(m_vault, password);
            VaultMasterPasswordRotation::IssuedRecoveryKey issued =
                VaultMasterPasswordRotation(store, m_biometric).regenerateRecoveryKey(m_vault, password);
            EXPECT_TRUE(VaultPendingRecoveryKey(store).confirm(m_vault, *opened.sessionKey, issued.key.view(),
                                                               issued.keyslot));
            opened.sessionKey->zeroize();
            return issued;
        }();
        EXPECT_EQ(filesOpenedBy({m_oldRecoveryKey, keyMadeWith(firstKeyByte), keyMadeWith(issuedKeyByte)}, {},
                                foldersOfTheVault()),
                  std::vector<std::string>{});
        EXPECT_EQ(filesOpenedBy({std::string(fresh.key.view())}, {}, foldersOfTheVault()),
                  std::vector<std::string>{keyslotPath().filename().string()});
        EXPECT_EQ(temporariesBesideVault(), std::vector<std::string>{});
        if (GetParam().linked) {
            EXPECT_TRUE(fs::is_symlink(m_vault));
            EXPECT_TRUE(fs::is_symlink(keyslotPath()));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EveryRename, VaultRecoveryLeftoverTest,
                         ::testing::ValuesIn(std::vector<LeftoverCase>{
                             {Writer::rotate, false}, {Writer::recover, false}, {Writer::regenerate, false},
                             {Writer::unlockCompletingAKeyslot, false}, {Writer::rotate, true},
                             {Writer::recover, true}, {Writer::regenerate, true},
                             {Writer::unlockCompletingAKeyslot, true}, {Writer::rotate, false, true},
                             {Writer::recover, false, true}, {Writer::regenerate, false, true},
                             {Writer::unlockCompletingAKeyslot, false, true}}),
                         leftoverCaseName);

class VaultRecoveryCommitFileTest : public VaultRecoveryFixture {};

// What the system refuses while vault and keyslot change reaches the caller as the store's error naming the file,
// with the system's reason, whichever operation met it; nothing changed.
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
        {"rotation, the pending key's place is a folder",
         [&] {
             createVault();
             fs::create_directories(pendingPath() / "occupied");
         },
         [&] { static_cast<void>(rotation().rotateMasterPasswordAndRecoveryKey(m_vault, oldPassword, newPassword, false)); },
         [&] { return pendingPath(); }, EISDIR},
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
             const Bytes bytes{1, 2, 3};
             static_cast<void>(VaultRecoveryCommit::commit(goneFolder / "work.vornvault",
                                                           VaultRecoveryCommit::Change{bytes, std::nullopt, {}}));
         },
         [&] { return goneFolder; }, ENOENT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(m_base);
        c.arrange();
        const Bytes vaultBefore = fs::exists(m_vault) ? VornTestFiles::readBytes(m_vault) : Bytes{};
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
        if (!vaultBefore.empty()) {
            EXPECT_EQ(VornTestFiles::readBytes(m_vault), vaultBefore);
        }
    }
}

} // namespace

namespace {

// A vault and a keyslot the user keeps in a synced folder, reached through links beside the default vault (the
// keyslot through a chain of two, the first relative).
class VaultLinkedFilesTest : public VaultRecoveryFixture {
protected:
    void SetUp() override
    {
        VaultRecoveryFixture::SetUp();
        m_sync = root() / "Sync";
        fs::create_directories(m_sync / "keys");
        fs::create_directories(m_base);
        m_vaultTarget = m_sync / "work.vornvault";
        m_keyslotTarget = m_sync / "keys" / "work-recovery.vornrecovery";
        fs::create_symlink(m_vaultTarget, m_vault);
        fs::create_symlink(fs::path("..") / ".." / ".." / "Sync" / "keyslot-link", keyslotPath());
        fs::create_symlink(m_keyslotTarget, m_sync / "keyslot-link");
    }

    // Both links still in place and pointing where they did; the targets hold what the secrets in force open.
    void expectLinksKeptAndTargetsCurrent(std::string_view password, std::string_view recoveryKey) const
    {
        EXPECT_TRUE(fs::is_symlink(m_vault));
        EXPECT_EQ(fs::read_symlink(m_vault), m_vaultTarget);
        EXPECT_TRUE(fs::is_symlink(keyslotPath()));
        EXPECT_TRUE(fs::is_symlink(m_sync / "keyslot-link"));
        EXPECT_EQ(fs::read_symlink(m_sync / "keyslot-link"), m_keyslotTarget);
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(m_vaultTarget)));
        EXPECT_EQ(VornTestFiles::modeOf(m_vaultTarget), 0600u);
        EXPECT_NO_THROW(static_cast<void>(m_store->loadVault(m_vaultTarget, password)));
        try {
            const VornSecureBuffer held =
                RecoveryKeyCodec::unwrapMasterPassword(VornTestFiles::readBytes(m_keyslotTarget), recoveryKey);
            EXPECT_EQ(held.view(), password);
        } catch (const std::exception& error) {
            ADD_FAILURE() << "the keyslot's target does not open with the key in force: " << error.what();
        }
        for (const fs::path& folder : {m_sync, m_sync / "keys"}) {
            for (const auto& entry : fs::directory_iterator(folder)) {
                EXPECT_FALSE(entry.path().filename().string().starts_with(".")) << entry.path();
            }
        }
    }

    // No file beside the links or their targets answers to a retired secret with one in force, and no retired
    // secret (or anything it leads to) opens the vault.
    void expectRetiredSecretsReachNothingCurrent(const std::set<std::string>& retired, std::string_view password,
                                                 std::string_view recoveryKey) const
    {
        const std::set<std::string> reached = secretsReachedFrom(retired, {m_base, m_sync, m_sync / "keys"});
        EXPECT_EQ(reached.count(std::string(password)), 0u) << "the password in force";
        EXPECT_EQ(reached.count(std::string(recoveryKey)), 0u) << "the recovery key in force";
        for (const std::string& secret : reached) {
            EXPECT_FALSE(vaultOpensWith(secret));
        }
    }

    void confirm(std::string_view password, std::string_view recoveryKey, const VaultPendingRecoveryKey::Digest& keyslot) const
    {
        const VaultCryptoEngine::DocumentOpenResult opened = m_store->loadVaultWithSessionKey(m_vault, password);
        EXPECT_TRUE(VaultPendingRecoveryKey(*m_store).confirm(m_vault, *opened.sessionKey, recoveryKey, keyslot));
        opened.sessionKey->zeroize();
        EXPECT_FALSE(fs::exists(pendingPath()));
    }

    Path m_sync;
    Path m_vaultTarget;
    Path m_keyslotTarget;
};

// Save, a save with a backup, rotation, a new key, a reset and an unlock completing an interrupted new key all
// write through the links: the links stay, their targets are updated, and nothing in either folder is left under
// a retired secret.
TEST_F(VaultLinkedFilesTest, EveryWriteOfVaultAndKeyslotGoesThroughTheLinksToTheirTargets)
{
    // The user's files exist in the synced folder before the links to them are made.
    VornTestFiles::writeText(m_vaultTarget, "placeholder");
    VornTestFiles::writeText(m_keyslotTarget, "placeholder");
    std::set<std::string> retired;

    static_cast<void>(m_store->saveVault(VaultTestDocuments::sample(), oldPassword, m_vault));
    const std::string firstKey(RecoveryKeyCodec::generate(systemRandom()).view());
    static_cast<void>(VaultRecoveryKeyslot(*m_store).saveRecoveryKeyslot(oldPassword, firstKey, m_vault));
    expectLinksKeptAndTargetsCurrent(oldPassword, firstKey);

    {
        SCOPED_TRACE("a save with the session key and a backup");
        const Bytes before = VornTestFiles::readBytes(m_vaultTarget);
        VaultCryptoEngine::DocumentOpenResult opened = m_store->loadVaultWithSessionKey(m_vault, oldPassword);
        opened.document.vaultName = "Edited";
        m_store->saveVault(opened.document, *opened.sessionKey, m_vault, true);
        opened.sessionKey->zeroize();
        EXPECT_EQ(m_store->loadVault(m_vaultTarget, oldPassword).vaultName, "Edited");
        // Backups stay in the data folder, named after the vault the user opened, holding the previous content.
        const std::vector<Path> backups = m_store->listBackups();
        ASSERT_EQ(backups.size(), 1u);
        EXPECT_TRUE(backups[0].filename().string().starts_with("work-")) << backups[0];
        EXPECT_EQ(VornTestFiles::readBytes(backups[0]), before);
        expectLinksKeptAndTargetsCurrent(oldPassword, firstKey);
    }

    std::string recoveryKey;
    {
        SCOPED_TRACE("rotation");
        const VaultMasterPasswordRotation::ResealedVault rotated =
            rotation().rotateMasterPasswordAndRecoveryKey(m_vault, oldPassword, newPassword, false);
        ASSERT_TRUE(rotated.newRecoveryKey.has_value());
        recoveryKey = std::string(rotated.newRecoveryKey->view());
        confirm(newPassword, recoveryKey, rotated.newKeyslot.value());
        retired = {std::string(oldPassword), firstKey};
        expectLinksKeptAndTargetsCurrent(newPassword, recoveryKey);
        expectRetiredSecretsReachNothingCurrent(retired, newPassword, recoveryKey);
    }
    {
        SCOPED_TRACE("a new recovery key");
        const VaultMasterPasswordRotation::IssuedRecoveryKey issued = rotation().regenerateRecoveryKey(m_vault, newPassword);
        retired.insert(recoveryKey);
        recoveryKey = std::string(issued.key.view());
        confirm(newPassword, recoveryKey, issued.keyslot);
        expectLinksKeptAndTargetsCurrent(newPassword, recoveryKey);
        expectRetiredSecretsReachNothingCurrent(retired, newPassword, recoveryKey);
    }
    const std::string resetPassword = "reset pässword 3";
    {
        SCOPED_TRACE("a reset with the recovery key");
        const VaultMasterPasswordRotation::ResealedVault reset =
            rotation().recoverVaultAndResetMasterPassword(m_vault, recoveryKey, resetPassword, true);
        ASSERT_TRUE(reset.newRecoveryKey.has_value());
        retired.insert(recoveryKey);
        retired.insert(std::string(newPassword));
        recoveryKey = std::string(reset.newRecoveryKey->view());
        confirm(resetPassword, recoveryKey, reset.newKeyslot.value());
        expectLinksKeptAndTargetsCurrent(resetPassword, recoveryKey);
        expectRetiredSecretsReachNothingCurrent(retired, resetPassword, recoveryKey);
    }
    {
        SCOPED_TRACE("an unlock completing a new key killed before its keyslot");
        regenerateAndKillAt(Step::beforeReplacingKeyslot, fixedRandomByte, resetPassword);
        ASSERT_FALSE(HasFatalFailure());
        const VaultPendingRecoveryKey::Lookup lookup = unlockLookUp(resetPassword);
        EXPECT_TRUE(lookup.completedKeyslot);
        ASSERT_TRUE(lookup.pending.has_value());
        EXPECT_EQ(lookup.pending->key.view(), keyMadeWith(fixedRandomByte));
        retired.insert(recoveryKey);
        recoveryKey = keyMadeWith(fixedRandomByte);
        confirm(resetPassword, recoveryKey, lookup.pending->keyslot);
        expectLinksKeptAndTargetsCurrent(resetPassword, recoveryKey);
        expectRetiredSecretsReachNothingCurrent(retired, resetPassword, recoveryKey);
    }
}

// A link that leads nowhere, or round in a loop, fails the save or the change with the store's error naming what is
// missing; the link stays and nothing is written anywhere.
TEST_F(VaultLinkedFilesTest, ALinkLeadingNowhereOrInALoopIsAClearErrorAndChangesNothing)
{
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::function<void()> act;
        Path named;
        int reason;
    };
    const Path loopA = m_sync / "loop-a";
    const Path loopB = m_sync / "loop-b";
    const std::vector<Case> cases = {
        {"a save, the vault's target is gone", [] {},
         [&] { static_cast<void>(m_store->saveVault(VaultTestDocuments::sample(), oldPassword, m_vault)); },
         m_vaultTarget, ENOENT},
        {"a save, the vault's link goes round",
         [&] {
             fs::remove(m_vault);
             fs::create_symlink(loopA, m_vault);
             fs::create_symlink(loopB, loopA);
             fs::create_symlink(loopA, loopB);
         },
         [&] { static_cast<void>(m_store->saveVault(VaultTestDocuments::sample(), oldPassword, m_vault)); }, m_vault,
         ELOOP},
        {"a rotation, the keyslot's target is gone",
         [&] { static_cast<void>(m_store->saveVault(VaultTestDocuments::sample(), oldPassword, m_vaultTarget)); },
         [&] { static_cast<void>(rotation().rotateMasterPasswordAndRecoveryKey(m_vault, oldPassword, newPassword, false)); },
         m_keyslotTarget, ENOENT},
        // Written under the target's own name, which the store remembers apart from the link's: the link's memory
        // is let go, as a session's is when it ends, so the change starts from the file as it is.
        {"a new key, the keyslot's target is gone",
         [&] {
             static_cast<void>(m_store->saveVault(VaultTestDocuments::sample(), oldPassword, m_vaultTarget));
             m_store->rememberStamp(m_vault, std::nullopt);
         },
         [&] { static_cast<void>(rotation().regenerateRecoveryKey(m_vault, oldPassword)); }, m_keyslotTarget, ENOENT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        const Bytes vaultBefore = fs::exists(m_vaultTarget) ? VornTestFiles::readBytes(m_vaultTarget) : Bytes{};
        try {
            c.act();
            ADD_FAILURE() << "no error";
        } catch (const VaultStoreError& error) {
            EXPECT_EQ(error.errorCase(), VaultStoreError::Case::fileAccessFailed);
            EXPECT_EQ(error.path(), c.named);
            EXPECT_EQ(error.detail(), std::system_category().message(c.reason));
        }
        EXPECT_TRUE(fs::is_symlink(m_vault));
        EXPECT_TRUE(fs::is_symlink(keyslotPath()));
        EXPECT_FALSE(fs::exists(m_keyslotTarget));
        if (!vaultBefore.empty()) {
            EXPECT_EQ(VornTestFiles::readBytes(m_vaultTarget), vaultBefore);
            EXPECT_TRUE(vaultOpensWith(oldPassword));
        }
        EXPECT_FALSE(fs::exists(fs::symlink_status(pendingPath())));
        for (const fs::path& folder : {m_base, m_sync}) {
            for (const auto& entry : fs::directory_iterator(folder)) {
                EXPECT_FALSE(VornPrivateFile::isTemporaryFileName(entry.path().filename().string())) << entry.path();
            }
        }
        fs::remove(m_vaultTarget);
        fs::remove(loopA);
        fs::remove(loopB);
        fs::remove(m_vault);
        fs::create_symlink(m_vaultTarget, m_vault);
    }
}

// At a full disk an unlock cannot complete a keyslot nor trim the pending file: it says the file was kept, never
// that it dropped an entry, and the key still comes at the next unlock with room on the disk.
ssize_t fullDiskWrite(int, const void*, std::size_t)
{
    errno = ENOSPC;
    return -1;
}

TEST_F(VaultPendingRecoveryKeyTest, AFullDiskAtUnlockKeepsThePendingKeyAndSaysSo)
{
    struct Case {
        const char* name;
        std::function<void()> arrange;
        bool shownOnTheFullDisk;
    };
    const std::vector<Case> cases = {
        // The unlock would write the keyslot for the key.
        {"a new key killed before its keyslot",
         [&] { regenerateAndKillAt(Step::beforeReplacingKeyslot, fixedRandomByte); }, false},
        // The unlock would drop the older key's entry.
        {"a new key killed before the pending file was trimmed",
         [&] {
             static_cast<void>(rotation().regenerateRecoveryKey(m_vault, oldPassword));
             regenerateAndKillAt(Step::beforeSettlingPendingKey, fixedRandomByte);
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(m_base);
        createVault();
        c.arrange();
        ASSERT_FALSE(HasFatalFailure());
        const Bytes pendingBefore = VornTestFiles::readBytes(pendingPath());
        const Bytes keyslotBefore = VornTestFiles::readBytes(keyslotPath());

        VornPrivateFile::detail::setFileWriteForTesting(fullDiskWrite);
        const VaultPendingRecoveryKey::Lookup full = unlockLookUp(oldPassword);
        VornPrivateFile::detail::setFileWriteForTesting(nullptr);
        EXPECT_FALSE(full.droppedStale) << "nothing was dropped";
        EXPECT_FALSE(full.completedKeyslot);
        EXPECT_TRUE(full.keptForNextUnlock);
        EXPECT_EQ(full.pending.has_value(), c.shownOnTheFullDisk);
        EXPECT_EQ(VornTestFiles::readBytes(pendingPath()), pendingBefore);
        EXPECT_EQ(VornTestFiles::readBytes(keyslotPath()), keyslotBefore);
        EXPECT_EQ(hiddenFilesBesideVault(), std::vector<std::string>{pendingPath().filename().string()});

        const VaultPendingRecoveryKey::Lookup roomy = unlockLookUp(oldPassword);
        ASSERT_TRUE(roomy.pending.has_value()) << "the key still comes at the next unlock";
        EXPECT_EQ(roomy.pending->key.view(), keyMadeWith(fixedRandomByte));
        EXPECT_FALSE(roomy.keptForNextUnlock);
        EXPECT_TRUE(keyResetsVault(keyMadeWith(fixedRandomByte)));
    }
}

} // namespace
