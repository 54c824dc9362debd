#include "SystemSources.h"
#include "kelo/core/services/VaultBiometricUnlock.h"


#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "FakePresenceCheck.h"
#include "VornTestEnvironment.h"
#include "kelo/core/services/VaultStore.h"
#include "kelo/core/services/VaultStoreError.h"
#include "vornkit/keychain/VornKeychainError.h"
#include "vornkit/keychain/VornMemoryKeychain.h"

namespace {

namespace fs = std::filesystem;
using Outcome = VornPresenceCheck::Outcome;
constexpr std::string_view service = VaultBiometricUnlock::keychainService;

// Counts what reaches the keyring, to prove which paths never read the secret.
class CountingKeychain final : public VornKeychain {
public:
    void save(std::string_view secret, std::string_view service, std::string_view account) override
    {
        ++saves;
        inner.save(secret, service, account);
    }
    [[nodiscard]] std::optional<VornSecureBuffer> load(std::string_view service, std::string_view account) override
    {
        ++loads;
        if (loadFailure.has_value()) {
            throw *loadFailure;
        }
        return inner.load(service, account);
    }
    void remove(std::string_view service, std::string_view account) noexcept override { inner.remove(service, account); }
    [[nodiscard]] bool contains(std::string_view service, std::string_view account) noexcept override
    {
        ++probes;
        return inner.contains(service, account);
    }

    VornMemoryKeychain inner;
    int saves = 0;
    int loads = 0;
    int probes = 0;
    std::optional<VornKeychainError> loadFailure;
};

class VaultBiometricUnlockTest : public VornTempHomeTest {
protected:
    void SetUp() override
    {
        VornTempHomeTest::SetUp();
        m_vault = makeFolder("vaults") / "work.vornvault";
    }

    [[nodiscard]] std::string account() const { return VaultBiometricUnlock::biometricAccountKey(m_vault); }

    CountingKeychain m_keychain;
    FakePresenceCheck m_presence;
    VaultBiometricUnlock m_unlock{m_keychain, m_presence};
    fs::path m_vault;
};

// --- account derivation ---

TEST(VaultBiometricAccountTest, IsVaultPrefixAndTwentyFourLowerHexDigitsOfThePathsSha256)
{
    // Independently computed: SHA-256 of the UTF-8 path, first 12 bytes as lower-case hex.
    EXPECT_EQ(VaultBiometricUnlock::biometricAccountKey("/tmp/vault-account/work.vornvault"),
              "vault-e6d030abb1f9a105ead41b9b");

    const std::string account = VaultBiometricUnlock::biometricAccountKey("/home/someone/Vaults/Team Ü.vornvault");
    ASSERT_EQ(account.size(), 30u);
    EXPECT_TRUE(account.starts_with("vault-"));
    for (char c : account.substr(6)) {
        EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')) << account;
    }
    EXPECT_EQ(account, VaultBiometricUnlock::biometricAccountKey("/home/someone/Vaults/Team Ü.vornvault"));
}

TEST(VaultBiometricAccountTest, DotComponentsAreRemovedBeforeHashing)
{
    struct Case {
        const char* name;
        const char* path;
    };
    const std::string plain = VaultBiometricUnlock::biometricAccountKey("/srv/vaults/work.vornvault");
    for (const Case& c : {Case{"single dot", "/srv/vaults/./work.vornvault"},
                          Case{"dot dot", "/srv/other/../vaults/work.vornvault"},
                          Case{"doubled separator", "/srv//vaults/work.vornvault"}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(VaultBiometricUnlock::biometricAccountKey(c.path), plain);
    }
}

TEST(VaultBiometricAccountTest, DifferentFoldersAndNamesGetDifferentAccounts)
{
    const std::string a = VaultBiometricUnlock::biometricAccountKey("/srv/a/work.vornvault");
    EXPECT_NE(a, VaultBiometricUnlock::biometricAccountKey("/srv/b/work.vornvault"));
    EXPECT_NE(a, VaultBiometricUnlock::biometricAccountKey("/srv/a/home.vornvault"));
}

TEST_F(VaultBiometricUnlockTest, RelativePathGivesTheAccountOfItsAbsolutePath)
{
    const fs::path previous = fs::current_path();
    fs::current_path(m_vault.parent_path());
    const std::string relative = VaultBiometricUnlock::biometricAccountKey("work.vornvault");
    fs::current_path(previous);
    EXPECT_EQ(relative, account());
}

// --- probe, store, remove ---

TEST_F(VaultBiometricUnlockTest, ProbeFollowsStoreAndRemoveWithoutReadingTheSecret)
{
    EXPECT_FALSE(m_unlock.hasBiometricCredentialNonBlocking(m_vault));
    m_unlock.storeBiometricMasterPassword("first pässword", m_vault);
    EXPECT_TRUE(m_unlock.hasBiometricCredentialNonBlocking(m_vault));
    EXPECT_TRUE(m_unlock.hasBiometricCredential(m_vault));
    EXPECT_FALSE(m_unlock.hasBiometricCredentialNonBlocking(m_vault.parent_path() / "other.vornvault"));
    EXPECT_EQ(m_keychain.inner.load(service, account()), "first pässword");

    m_unlock.removeBiometricMasterPassword(m_vault);
    EXPECT_FALSE(m_unlock.hasBiometricCredentialNonBlocking(m_vault));
    EXPECT_EQ(m_keychain.loads, 0);
    EXPECT_TRUE(m_presence.reasons.empty());
}

TEST_F(VaultBiometricUnlockTest, StoringTwiceLeavesOneItemWithTheSecondPassword)
{
    m_unlock.storeBiometricMasterPassword("first", m_vault);
    m_unlock.storeBiometricMasterPassword("second", m_vault);
    EXPECT_EQ(m_keychain.inner.count(), 1u);
    EXPECT_EQ(m_keychain.inner.load(service, account()), "second");
}

TEST_F(VaultBiometricUnlockTest, RemovingWithoutAnItemCompletes)
{
    m_unlock.removeBiometricMasterPassword(m_vault);
    EXPECT_FALSE(m_unlock.hasBiometricCredentialNonBlocking(m_vault));
    EXPECT_EQ(m_keychain.inner.count(), 0u);
}

TEST_F(VaultBiometricUnlockTest, AvailabilityIsThePresenceChecksAnswer)
{
    EXPECT_TRUE(m_unlock.isTouchIDAvailable());
    m_presence.availabilityAnswer = {false, "No fingerprint reader"};
    EXPECT_FALSE(m_unlock.isTouchIDAvailable());
    EXPECT_TRUE(m_presence.reasons.empty());
}

// --- authenticate and read ---

TEST_F(VaultBiometricUnlockTest, VerifiedCheckHandsOutTheStoredPassword)
{
    m_unlock.storeBiometricMasterPassword("correct horse ğüşö", m_vault);
    const VornSecureBuffer password = m_unlock.authenticateAndRetrieveBiometricPassword(m_vault, "Unlock Work");
    EXPECT_EQ(password.view(), "correct horse ğüşö");
    EXPECT_EQ(m_presence.reasons, std::vector<std::string>{"Unlock Work"});
    EXPECT_EQ(m_keychain.loads, 1);
}

TEST_F(VaultBiometricUnlockTest, WithoutAnItemFailsNotEnrolledBeforeAnyPrompt)
{
    try {
        static_cast<void>(m_unlock.authenticateAndRetrieveBiometricPassword(m_vault, "Unlock"));
        FAIL() << "expected biometricNotEnrolledForVault";
    } catch (const VaultStoreError& error) {
        EXPECT_EQ(error.errorCase(), VaultStoreError::Case::biometricNotEnrolledForVault);
    }
    EXPECT_TRUE(m_presence.reasons.empty());
    EXPECT_EQ(m_presence.availabilityCalls, 0);
    EXPECT_EQ(m_keychain.loads, 0);
}

struct RefusalCase {
    const char* name;
    VornPresenceCheck::Availability availability;
    VornPresenceCheck::Result verify;
    VaultStoreError::Case expectedCase;
    std::string expectedDetail;
    bool prompted;
};

// Test names carry the case's name; the default printer would dump the bytes (and pointers) of the struct.
void PrintTo(const RefusalCase& c, std::ostream* out)
{
    *out << c.name;
}

class VaultBiometricRefusalTest : public VaultBiometricUnlockTest,
                                  public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(VaultBiometricRefusalTest, NeverReadsTheSecretAndReportsThePlatformsWords)
{
    const RefusalCase& c = GetParam();
    m_unlock.storeBiometricMasterPassword("secret", m_vault);
    m_presence.availabilityAnswer = c.availability;
    m_presence.verifyAnswer = c.verify;
    try {
        static_cast<void>(m_unlock.authenticateAndRetrieveBiometricPassword(m_vault, "Unlock"));
        FAIL() << "expected a refusal";
    } catch (const VaultStoreError& error) {
        EXPECT_EQ(error.errorCase(), c.expectedCase);
        EXPECT_EQ(error.detail(), c.expectedDetail);
        EXPECT_EQ(std::string(error.what()).find("secret"), std::string::npos);
    }
    EXPECT_EQ(m_keychain.loads, 0);
    EXPECT_EQ(m_presence.reasons.size(), c.prompted ? 1u : 0u);
    EXPECT_TRUE(m_unlock.hasBiometricCredentialNonBlocking(m_vault)) << "a refusal leaves the item alone";
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, VaultBiometricRefusalTest,
    ::testing::Values(
        RefusalCase{"declined", {true, {}}, {Outcome::declined, {}}, VaultStoreError::Case::biometricFailed,
                    "Authentication declined", true},
        RefusalCase{"declinedWithDetail", {true, {}}, {Outcome::declined, "Cancelled by the user"},
                    VaultStoreError::Case::biometricFailed, "Cancelled by the user", true},
        RefusalCase{"failed", {true, {}}, {Outcome::failed, "Fingerprint did not match"},
                    VaultStoreError::Case::biometricFailed, "Fingerprint did not match", true},
        RefusalCase{"failedWithoutDetail", {true, {}}, {Outcome::failed, {}}, VaultStoreError::Case::biometricFailed,
                    "Authentication failed", true},
        RefusalCase{"unavailableBeforeAsking", {false, "No fingerprint reader"}, {Outcome::verified, {}},
                    VaultStoreError::Case::biometricUnavailable, "No fingerprint reader", false},
        RefusalCase{"unavailableWithoutReason", {false, {}}, {Outcome::verified, {}},
                    VaultStoreError::Case::biometricUnavailable, "Biometrics unavailable", false},
        RefusalCase{"unavailableWhileAsking", {true, {}}, {Outcome::unavailable, "fprintd went away"},
                    VaultStoreError::Case::biometricUnavailable, "fprintd went away", true}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

TEST_F(VaultBiometricUnlockTest, DeclinedCheckReadsAsThePlatformsMessage)
{
    m_unlock.storeBiometricMasterPassword("secret", m_vault);
    m_presence.verifyAnswer = {Outcome::declined, {}};
    try {
        static_cast<void>(m_unlock.authenticateAndRetrieveBiometricPassword(m_vault, "Unlock"));
        FAIL();
    } catch (const VaultStoreError& error) {
        EXPECT_EQ(error.description(VornLanguage::en), "Touch ID authentication failed: Authentication declined");
    }
}

TEST_F(VaultBiometricUnlockTest, EmptyStoredPasswordCountsAsNotEnrolled)
{
    m_keychain.inner.save("", service, account());
    try {
        static_cast<void>(m_unlock.authenticateAndRetrieveBiometricPassword(m_vault, "Unlock"));
        FAIL() << "expected biometricNotEnrolledForVault";
    } catch (const VaultStoreError& error) {
        EXPECT_EQ(error.errorCase(), VaultStoreError::Case::biometricNotEnrolledForVault);
    }
}

TEST_F(VaultBiometricUnlockTest, ItemRemovedWhileTheUserIsAskedCountsAsNotEnrolled)
{
    m_unlock.storeBiometricMasterPassword("secret", m_vault);
    m_presence.duringVerify = [this] { m_unlock.removeBiometricMasterPassword(m_vault); };
    try {
        static_cast<void>(m_unlock.authenticateAndRetrieveBiometricPassword(m_vault, "Unlock"));
        FAIL() << "expected biometricNotEnrolledForVault";
    } catch (const VaultStoreError& error) {
        EXPECT_EQ(error.errorCase(), VaultStoreError::Case::biometricNotEnrolledForVault);
    }
}

TEST_F(VaultBiometricUnlockTest, ItemBelongsToTheVaultPathNotToItsContent)
{
    m_unlock.storeBiometricMasterPassword("secret", m_vault);
    const fs::path moved = m_vault.parent_path() / "renamed.vornvault";
    EXPECT_THROW(static_cast<void>(m_unlock.authenticateAndRetrieveBiometricPassword(moved, "Unlock")),
                 VaultStoreError);
    EXPECT_EQ(m_unlock.authenticateAndRetrieveBiometricPassword(m_vault.parent_path() / "." / "work.vornvault", "Unlock")
                  .view(),
              "secret");
}

TEST_F(VaultBiometricUnlockTest, TheDefaultVaultsItemIsReachedThroughTheUnlockObject)
{
    const VaultStore store(m_vault.parent_path(), 10000, 10, VaultStore::Ports {systemClock(), systemRandom()});
    EXPECT_EQ(VaultBiometricUnlock::keychainService, "com.zarquelon.vornkelo.biometric");
    EXPECT_FALSE(m_unlock.hasBiometricCredentialNonBlocking(store.defaultVaultURL()));
    m_unlock.storeBiometricMasterPassword("default secret", store.defaultVaultURL());
    EXPECT_TRUE(m_unlock.hasBiometricCredential(store.defaultVaultURL()));
    EXPECT_EQ(m_keychain.inner.load(service, VaultBiometricUnlock::biometricAccountKey(store.defaultVaultURL()))->view(),
              "default secret");
    EXPECT_EQ(m_unlock.authenticateAndRetrieveBiometricPassword(store.defaultVaultURL(), "Unlock").view(),
              "default secret");
    EXPECT_TRUE(m_unlock.isTouchIDAvailable());
    m_unlock.removeBiometricMasterPassword(store.defaultVaultURL());
    EXPECT_FALSE(m_unlock.hasBiometricCredentialNonBlocking(store.defaultVaultURL()));
}

TEST_F(VaultBiometricUnlockTest, AKeyringThatCannotBeReadAfterTheCheckIsAKeyringFailure)
{
    m_unlock.storeBiometricMasterPassword("secret", m_vault);
    m_keychain.loadFailure = VornKeychainError(2, "Cannot autolaunch D-Bus without X11 $DISPLAY");
    try {
        static_cast<void>(m_unlock.authenticateAndRetrieveBiometricPassword(m_vault, "Unlock"));
        FAIL() << "expected keychainReadFailed";
    } catch (const VaultStoreError& error) {
        EXPECT_EQ(error.errorCase(), VaultStoreError::Case::keychainReadFailed);
        EXPECT_EQ(error.description(VornLanguage::en),
                  "The keyring could not be read: Cannot autolaunch D-Bus without X11 $DISPLAY");
    }
    EXPECT_EQ(m_keychain.loads, 1);
}

} // namespace
