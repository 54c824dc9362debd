#include "vornkit/hotkeys/VornHotkeyRepeatFilter.h"

#include <gtest/gtest.h>

namespace {

constexpr std::uint32_t keyP = 33;
constexpr std::uint32_t keyQ = 24;

TEST(VornHotkeyRepeatFilterTest, AHeldKeyIsOnePressWhateverItsRepeats)
{
    // A key held for 1.5 s: the press, then 22 repeats, each a release and a press at the same moment.
    VornHotkeyRepeatFilter filter;
    int presses = filter.isNewPress(keyP, 1000) ? 1 : 0;
    for (std::uint32_t time = 1500; time < 2500; time += 45) {
        filter.released(keyP, time);
        presses += filter.isNewPress(keyP, time) ? 1 : 0;
    }
    filter.released(keyP, 2510);
    EXPECT_EQ(presses, 1);
}

TEST(VornHotkeyRepeatFilterTest, RealPressesCount)
{
    struct Case {
        const char* name;
        std::uint32_t releasedKey;
        std::uint32_t releasedAt;
        std::uint32_t pressedKey;
        std::uint32_t pressedAt;
    };
    for (const Case& c : {Case {"pressed again later", keyP, 1100, keyP, 1180},
                          Case {"another key at the same moment", keyQ, 1100, keyP, 1100}}) {
        SCOPED_TRACE(c.name);
        VornHotkeyRepeatFilter filter;
        EXPECT_TRUE(filter.isNewPress(c.releasedKey, 1000));
        filter.released(c.releasedKey, c.releasedAt);
        EXPECT_TRUE(filter.isNewPress(c.pressedKey, c.pressedAt));
    }
    // A release is matched once: a second press at that moment is new.
    VornHotkeyRepeatFilter filter;
    filter.released(keyP, 1100);
    EXPECT_FALSE(filter.isNewPress(keyP, 1100));
    EXPECT_TRUE(filter.isNewPress(keyP, 1100));
}

} // namespace
