/*
 * Points the system bus address at a path in the temporary home where no socket exists, then
 * checks that the presence check reports itself unavailable and gives a reason, and that asking it
 * to verify ends as unavailable too.
 */
#include "vornkit/presence/VornFprintdPresenceCheck.h"

#include <cstdlib>

#include <gtest/gtest.h>

#include "VornTestEnvironment.h"

// Without a reachable fprintd (here: a system bus address that leads nowhere) biometrics are unavailable,
// and verification never claims success.
class VornFprintdPresenceCheckTest : public VornTempHomeTest {
protected:
    void SetUp() override
    {
        VornTempHomeTest::SetUp();
        const char* old = std::getenv("DBUS_SYSTEM_BUS_ADDRESS");
        // An unset variable is kept apart from an empty one, so that TearDown can unset the first
        // and put the second back as it was.
        m_old = old ? std::optional<std::string>(old) : std::nullopt;
        const std::string address = "unix:path=" + (root() / "no-system-bus").string();
        ::setenv("DBUS_SYSTEM_BUS_ADDRESS", address.c_str(), 1);
    }
    void TearDown() override
    {
        if (m_old) {
            ::setenv("DBUS_SYSTEM_BUS_ADDRESS", m_old->c_str(), 1);
        } else {
            ::unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
        }
        VornTempHomeTest::TearDown();
    }

private:
    std::optional<std::string> m_old;
};

TEST_F(VornFprintdPresenceCheckTest, UnavailableWithoutFprintd)
{
    VornFprintdPresenceCheck check;
    const auto availability = check.availability();
    EXPECT_FALSE(availability.available);
    EXPECT_FALSE(availability.reason.empty());

    const auto result = check.verify("Unlock the vault");
    EXPECT_EQ(result.outcome, VornPresenceCheck::Outcome::unavailable);
}
