/*
 * Checks the text form, byte order and random generation of UUID values. Parsing takes the plain
 * 36-character form in either case and refuses everything else in the list, while output has an
 * upper-case and a lower-case variant. Random values are made from scripted byte sources, so the
 * exact bits can be compared, and then from the system source, where distinctness is checked.
 * Ordering, hashing and the nil value are covered through standard containers and direct
 * comparison.
 */
#include "vornkit/core/VornUUID.h"

#include <set>
#include <unordered_set>

#include <gtest/gtest.h>

#include "FakeRandomSource.h"

TEST(VornUUIDTest, ReadsEitherCaseAndWritesUpperCase)
{
    const auto upper = VornUUID::parse("8956ADDE-87F9-49F8-9501-5B27B414E7A2");
    const auto lower = VornUUID::parse("8956adde-87f9-49f8-9501-5b27b414e7a2");
    const auto mixed = VornUUID::parse("8956AdDe-87f9-49F8-9501-5b27B414e7A2");
    // Stops the test here if one is empty, since the lines below dereference all three.
    ASSERT_TRUE(upper && lower && mixed);
    EXPECT_EQ(*upper, *lower);
    EXPECT_EQ(*upper, *mixed);
    EXPECT_EQ(lower->string(), "8956ADDE-87F9-49F8-9501-5B27B414E7A2");
    EXPECT_EQ(upper->lowercaseString(), "8956adde-87f9-49f8-9501-5b27b414e7a2");
    // Bytes are kept in the order the text shows them: the first digit pair is byte 0, the last is
    // byte 15.
    EXPECT_EQ(upper->bytes()[0], 0x89);
    EXPECT_EQ(upper->bytes()[15], 0xA2);
}

TEST(VornUUIDTest, RefusesEveryOtherForm)
{
    const char* bad[] = {
        "",
        "8956ADDE87F949F895015B27B414E7A2",        // no hyphens
        "{8956ADDE-87F9-49F8-9501-5B27B414E7A2}",  // braces
        "8956ADDE-87F9-49F8-9501-5B27B414E7A",     // one digit short
        "8956ADDE-87F9-49F8-9501-5B27B414E7A22",   // one digit long
        "8956ADDE-87F9-49F8-9501-5B27B414E7AG",    // not hexadecimal
        "8956ADD-E87F9-49F8-9501-5B27B414E7A2",    // hyphen moved
        "8956ADDE-87F9-49F8-9501_5B27B414E7A2",    // wrong separator
        " 8956ADDE-87F9-49F8-9501-5B27B414E7A",    // leading blank
        "urn:uuid:8956ADDE-87F9-49F8-9501-5B27B4", // prefix
        "+956ADDE-87F9-49F8-9501-5B27B414E7A2",    // sign where a digit belongs
    };
    // Several entries keep the length of 36, so a length check alone would not refuse them.
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(VornUUID::parse(text).has_value());
    }
}

TEST(VornUUIDTest, RandomSetsVersionFourAndVariantBits)
{
    FakeRandomSource random({0xFF});
    const VornUUID all = VornUUID::random(random);
    // Byte 6 keeps its low four bits under a 4 (FF becomes 4F), and byte 8 keeps its low six bits
    // under binary 10 (FF becomes BF).
    EXPECT_EQ(all.string(), "FFFFFFFF-FFFF-4FFF-BFFF-FFFFFFFFFFFF");
    FakeRandomSource zeros({0x00});
    // With all bits clear the same two bytes become 40 and 80, so the fixed bits are set as well
    // as cleared.
    EXPECT_EQ(VornUUID::random(zeros).string(), "00000000-0000-4000-8000-000000000000");
    // One value costs exactly 16 bytes of the source; the fixed bits are written over drawn ones.
    EXPECT_EQ(random.bytesDrawn(), 16u);
}

TEST(VornUUIDTest, RandomFailurePropagates)
{
    FakeRandomSource failing = FakeRandomSource::failing();
    // A failing source must surface as an exception, not as a UUID made of unfilled bytes.
    EXPECT_THROW((void)VornUUID::random(failing), VornRandomFailure);
}

TEST(VornUUIDTest, SystemRandomGivesDistinctValues)
{
    std::unordered_set<VornUUID> seen;
    for (int i = 0; i < 64; ++i) {
        seen.insert(VornUUID::random());
    }
    EXPECT_EQ(seen.size(), 64u);
}

TEST(VornUUIDTest, OrdersByBytesAndRoundTripsText)
{
    // The two differ in the last byte alone, so the comparison has to run through all 16.
    const VornUUID low = *VornUUID::parse("00000000-0000-4000-8000-000000000001");
    const VornUUID high = *VornUUID::parse("00000000-0000-4000-8000-000000000002");
    EXPECT_LT(low, high);
    EXPECT_TRUE(VornUUID().isNil());
    EXPECT_FALSE(low.isNil());
    std::set<VornUUID> ordered{high, low};
    EXPECT_EQ(*ordered.begin(), low);
    EXPECT_EQ(*VornUUID::parse(high.string()), high);
    EXPECT_NE(std::hash<VornUUID>{}(low), std::hash<VornUUID>{}(high));
}
