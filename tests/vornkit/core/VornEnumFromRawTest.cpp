/*
 * Checks the lookup that turns text back into an enum value by comparing it with the raw text of
 * each candidate. Case and blanks count, and a text without a match gives no value.
 */
#include "vornkit/core/VornEnumFromRaw.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string_view>

namespace {

enum class EnumFromRawTestShade { light, dark };

std::string_view enumFromRawTestRaw(EnumFromRawTestShade shade)
{
    return shade == EnumFromRawTestShade::light ? "light" : "dark";
}

} // namespace

TEST(VornEnumFromRawTest, MatchesTheRawTextExactlyAndNothingElse)
{
    constexpr std::array shades {EnumFromRawTestShade::light, EnumFromRawTestShade::dark};
    const auto lookUp = [&](std::string_view text) {
        return vornEnumFromRaw<EnumFromRawTestShade>(shades, text, enumFromRawTestRaw);
    };
    EXPECT_EQ(lookUp("light"), EnumFromRawTestShade::light);
    EXPECT_EQ(lookUp("dark"), EnumFromRawTestShade::dark);
    for (const std::string_view other : {"Light", "DARK", " dark", "dark ", "", "dim"}) {
        SCOPED_TRACE(other);
        EXPECT_FALSE(lookUp(other).has_value());
    }
    // "light" is a valid raw text, but only candidates in the given list are considered.
    EXPECT_EQ(vornEnumFromRaw<EnumFromRawTestShade>({EnumFromRawTestShade::dark}, "light", enumFromRawTestRaw),
              std::nullopt);
}

