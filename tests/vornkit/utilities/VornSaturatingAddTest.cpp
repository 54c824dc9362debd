/*
 * Checks that vornSaturatingAdd gives the exact sum where it fits and the nearer end of the range
 * where it does not.
 */
#include "vornkit/utilities/VornSaturatingAdd.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

TEST(VornSaturatingAddTest, HoldsAtTheInt64RangeInsteadOfWrapping)
{
    constexpr std::int64_t max = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t min = std::numeric_limits<std::int64_t>::min();
    struct Case {
        std::int64_t a;
        std::int64_t b;
        std::int64_t sum;
    };
    // Operands of opposite sign cannot overflow, so max + min is exactly -1. The last row reaches
    // max without being held there.
    for (const Case& c : {Case {2, 3, 5}, Case {-2, 3, 1}, Case {max, 1, max}, Case {1, max, max},
                          Case {max, max, max}, Case {min, -1, min}, Case {-1, min, min}, Case {min, min, min},
                          Case {max, min, -1}, Case {max - 1, 1, max}}) {
        SCOPED_TRACE(std::to_string(c.a) + " + " + std::to_string(c.b));
        EXPECT_EQ(vornSaturatingAdd(c.a, c.b), c.sum);
    }
}
