#include "kelo/core/services/KeloApplicationIdentity.h"

#include <gtest/gtest.h>

#include "kelo/core/services/BundleEnvironment.h"
#include "vornkit/process/VornChildEnvironment.h"

// The framework's defaults are what the programs used before they named themselves: a program that forgets to
// install its identity still finds its settings, keyring items and resources.
TEST(KeloApplicationIdentityTest, MatchesTheFrameworkDefaultsAndWithholdsTheMasterPassword)
{
    const VornApplicationIdentity previous = VornApplicationIdentity::current();
    EXPECT_EQ(KeloApplicationIdentity::value(), VornApplicationIdentity {});
    KeloApplicationIdentity::install();
    EXPECT_TRUE(VornChildEnvironment::isWithheld(BundleEnvironment::masterPasswordVariable));
    VornApplicationIdentity::install(previous);
}
