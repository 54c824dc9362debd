#include "vornkit/keychain/VornMemoryKeychain.h"

#include <gtest/gtest.h>

#include "KeychainContract.h"

TEST(VornMemoryKeychainTest, KeepsOneSecretPerPair)
{
    VornMemoryKeychain keychain;
    checkKeychainContract(keychain);
    keychain.save("a", "s", "x");
    keychain.save("b", "s", "x");
    EXPECT_EQ(keychain.count(), 2u); // "other" from the contract plus this pair
}
