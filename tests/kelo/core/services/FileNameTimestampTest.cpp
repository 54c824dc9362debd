/*
 * Checks the time stamps meant for file names, exactly for UTC and by shape for local time.
 */
#include "kelo/core/services/FileNameTimestamp.h"

#include <gtest/gtest.h>

#include "vornkit/core/VornISO8601.h"

TEST(FileNameTimestampTest, UTCStampPadsEveryFieldAndDropsTheFraction)
{
    struct Case {
        const char* iso;
        const char* stamp;
    };
    const Case cases[] = {
        {"2026-01-02T03:04:05Z", "20260102-030405"},
        {"1999-12-31T23:59:59Z", "19991231-235959"},
        {"2024-02-29T00:00:00Z", "20240229-000000"},
    };
    for (const Case& c : cases) {
        // The extra 999 ms expose rounding: 23:59:59.999 on the last day of 1999 must stay
        // 19991231-235959 and not move into 2000.
        const auto time = VornISO8601::toTimePoint(VornISO8601::parse(c.iso)).value() + std::chrono::milliseconds(999);
        EXPECT_EQ(FileNameTimestamp::utc(time), c.stamp) << c.iso;
    }
}

TEST(FileNameTimestampTest, LocalStampHasTheSameShape)
{
    // The local value depends on the machine's time zone, so only its shape is checked: eight
    // digits, a hyphen, six digits.
    const std::string stamp = FileNameTimestamp::local(std::chrono::system_clock::now());
    // A fatal check, because the lines below index into the string.
    ASSERT_EQ(stamp.size(), 15U);
    EXPECT_EQ(stamp[8], '-');
    for (std::size_t index = 0; index < stamp.size(); ++index) {
        if (index != 8) {
            EXPECT_TRUE(stamp[index] >= '0' && stamp[index] <= '9') << stamp;
        }
    }
}
