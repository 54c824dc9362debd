#pragma once

#include <gtest/gtest.h>

#include "vornkit/keychain/VornKeychain.h"

// What every keyring must do; run against the in-memory store and the real Secret Service.
inline void checkKeychainContract(VornKeychain& keychain)
{
    const std::string service = "com.zarquelon.test";
    const std::string account = "vault-0123456789abcdef01234567";

    EXPECT_FALSE(keychain.load(service, account).has_value());
    EXPECT_FALSE(keychain.contains(service, account));
    keychain.remove(service, account); // a missing pair is not an error

    keychain.save("şifre-ü-🔑", service, account);
    EXPECT_EQ(keychain.load(service, account), "şifre-ü-🔑");
    EXPECT_TRUE(keychain.contains(service, account));

    keychain.save("second", service, account);
    EXPECT_EQ(keychain.load(service, account), "second");

    // Pairs are independent of each other.
    keychain.save("other", service, "vault-other");
    EXPECT_EQ(keychain.load(service, account), "second");
    EXPECT_FALSE(keychain.contains("com.zarquelon.elsewhere", account));

    keychain.remove(service, account);
    EXPECT_FALSE(keychain.load(service, account).has_value());
    EXPECT_FALSE(keychain.contains(service, account));
    EXPECT_EQ(keychain.load(service, "vault-other"), "other");
}
