/*
 * Runs the Secret Service keyring through the shared keyring contract on a real session bus, then
 * checks what a stored item reveals and which secrets are refused. The tests use one shared
 * keychain and one service name, so the second removes the pair it saved.
 */
#include "vornkit/keychain/VornSecretServiceKeychain.h"

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "KeychainContract.h"
#include "vornkit/keychain/VornKeychainError.h"

// Runs inside a private D-Bus session with a freshly unlocked gnome-keyring.
TEST(VornSecretServiceKeychainTest, KeepsOneSecretPerPairInTheRealKeyring)
{
    ASSERT_NE(std::getenv("DBUS_SESSION_BUS_ADDRESS"), nullptr) << "needs the D-Bus test wrapper";
    checkKeychainContract(VornSecretServiceKeychain::shared());
}

TEST(VornSecretServiceKeychainTest, SecretNeverAppearsInAttributesOrLabel)
{
    VornSecretServiceKeychain& keychain = VornSecretServiceKeychain::shared();
    keychain.save("hunter2-secret", "com.zarquelon.test", "vault-label");
    // secret-tool prints every attribute and the label of matching items, and the secret itself last.
    FILE* pipe = ::popen("secret-tool search --all service com.zarquelon.test 2>&1", "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
        output += buffer;
    }
    ::pclose(pipe);
    ASSERT_NE(output.find("vault-label"), std::string::npos) << output;
    std::size_t lines = 0;
    // Stepping one past each hit keeps find from returning the same position again. The count is
    // of occurrences, so a copy in the label or an attribute would raise it to 2.
    for (std::size_t at = 0; (at = output.find("hunter2-secret", at)) != std::string::npos; ++at) {
        ++lines;
    }
    EXPECT_EQ(lines, 1u) << "only the secret line may hold it:\n" << output;
    EXPECT_NE(output.find("secret = hunter2-secret"), std::string::npos) << output;
    keychain.remove("com.zarquelon.test", "vault-label");
}

TEST(VornSecretServiceKeychainTest, RefusesSecretWithNulByte)
{
    using namespace std::string_view_literals;
    // The sv suffix keeps all three characters; a plain literal would be cut at the NUL when
    // converted.
    EXPECT_THROW(VornSecretServiceKeychain::shared().save("a\0b"sv, "com.zarquelon.test", "vault-nul"),
                 VornKeychainError);
    EXPECT_FALSE(VornSecretServiceKeychain::shared().contains("com.zarquelon.test", "vault-nul"));
}
