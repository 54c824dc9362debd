/*
 * Pins down the functions that turn memory figures into what the status views show: percent texts,
 * bar widths, step looks, titles and colour roles. They are called directly, without a window or
 * an application. Most checks are tables of input and expected output, including NaN and
 * infinities, so that odd figures still give a finite width and a short text. The colour tests
 * change one field at a time on the same record, so each expectation also depends on the fields
 * set before it.
 */
#include "vornkit/desktop/status/VornStatusGeometry.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace {

namespace G = VornStatusGeometry;
using Role = G::Role;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// Fills in just the fields that decide a step's state; the remaining ones keep their defaults.
VornHeapOffloadLiveProgress record(bool running, bool completed, std::int64_t step, std::int64_t total = 4)
{
    VornHeapOffloadLiveProgress p;
    p.isRunning = running;
    p.isCompletedSummary = completed;
    p.stepIndex = step;
    p.totalSteps = total;
    return p;
}

TEST(VornStatusGeometryTest, OffloadPercentRoundsHalfAwayAndSurvivesAnyDouble)
{
    struct Case {
        double fraction;
        const char* text;
    };
    // The fraction times 100 is rounded with halves going away from zero: 0.005 is 0.5 and gives
    // 1%, -0.015 is -1.5 and gives -2%. Values above 1 are not cut to 100%, but the result stops
    // at 1000000 either way, and NaN counts as 0.
    for (const Case& c : {Case {0, "0%"}, Case {0.004, "0%"}, Case {0.005, "1%"}, Case {0.996, "100%"},
                          Case {1.25, "125%"}, Case {-0.015, "-2%"}, Case {-1, "-100%"}, Case {2, "200%"},
                          Case {nan, "0%"}, Case {inf, "1000000%"}, Case {-inf, "-1000000%"},
                          Case {1e300, "1000000%"}, Case {std::numeric_limits<double>::max(), "1000000%"}}) {
        EXPECT_EQ(G::offloadPercentText(c.fraction), c.text) << c.fraction;
    }
}

TEST(VornStatusGeometryTest, OffloadFillIsNeverWiderThanTheRoomNorNegative)
{
    struct Case {
        double fraction;
        double bar;
        double room;
        double width;
    };
    // The width is fraction times bar, at least 6 for a small positive fraction and at most the
    // room: 1.25 of 300 is 375, which fits into 400 but is cut to 320. Infinity on an empty bar
    // gives 0, where a plain product would be NaN. A room of -5 sets no limit, so half of 300
    // stays 150.
    for (const Case& c : {Case {0, 300, 320, 0}, Case {0.001, 300, 320, 6}, Case {0.5, 300, 320, 150},
                          Case {1.25, 300, 400, 375}, Case {1.25, 300, 320, 320}, Case {2, 300, 320, 320},
                          Case {-1, 300, 320, 0}, Case {nan, 300, 320, 0}, Case {inf, 300, 320, 320},
                          Case {-inf, 300, 320, 0}, Case {0.5, 0, 0, 0}, Case {0.5, nan, nan, 0},
                          Case {inf, 0, 0, 0}, Case {0.5, 300, -5, 150}}) {
        const double width = G::offloadFillWidth(c.fraction, c.bar, c.room);
        EXPECT_DOUBLE_EQ(width, c.width) << c.fraction << " on " << c.bar;
        EXPECT_TRUE(std::isfinite(width));
    }
}

TEST(VornStatusGeometryTest, GaugeFillShowsAtLeastFourPointsForAnyPositiveFraction)
{
    struct Case {
        double fraction;
        double width;
    };
    // On a track of 200, a fraction of 0.001 would be 0.2 wide and is raised to 4, while zero,
    // negative and NaN fractions stay empty. Fractions above 1 stop at the full 200.
    for (const Case& c : {Case {0, 0}, Case {0.001, 4}, Case {0.5, 100}, Case {1, 200}, Case {2, 200}, Case {-1, 0},
                          Case {nan, 0}, Case {inf, 200}, Case {-inf, 0}}) {
        EXPECT_DOUBLE_EQ(G::gaugeFillWidth(c.fraction, 200), c.width) << c.fraction;
    }
    // An unusable track width still leaves the minimum of 4 for a positive fraction.
    EXPECT_DOUBLE_EQ(G::gaugeFillWidth(0.5, nan), 4);
    // Halves round up, results stay within 0 to 100, and NaN gives 0.
    EXPECT_EQ(G::wholePercent(49.5), 50);
    EXPECT_EQ(G::wholePercent(nan), 0);
    EXPECT_EQ(G::wholePercent(-3), 0);
    EXPECT_EQ(G::wholePercent(inf), 100);
}

TEST(VornStatusGeometryTest, StepStatesFollowTheRunsFlagsAndStep)
{
    struct Case {
        bool running;
        bool completed;
        std::int64_t step;
        int n;
        bool done;
        bool active;
        bool usesAccent;
        double opacity;
    };
    // Steps before the current one are done, and the current one is active only while running. A
    // completed run marks every step done, yet its current step may still be active, as in the
    // first row. Opacity is 0.22 for active, otherwise 0.14 for done and 0.06 for the rest, and
    // the accent needs an active step that is not done. Step 0 means none has begun; step 6 of 4
    // leaves all of them done.
    const std::vector<Case> cases {
        {true, true, 2, 2, true, true, false, 0.22},   {true, true, 2, 3, true, false, false, 0.14},
        {false, true, 2, 4, true, false, false, 0.14}, {true, false, 3, 2, true, false, false, 0.14},
        {true, false, 3, 3, false, true, true, 0.22},  {true, false, 3, 4, false, false, false, 0.06},
        {false, false, 3, 2, true, false, false, 0.14}, {false, false, 3, 3, false, false, false, 0.06},
        {true, false, 0, 1, false, false, false, 0.06}, {true, false, 6, 4, true, false, false, 0.14},
    };
    for (const Case& c : cases) {
        const auto look = G::offloadStep(record(c.running, c.completed, c.step), c.n);
        EXPECT_EQ(look.done, c.done) << c.running << c.completed << c.step << c.n;
        EXPECT_EQ(look.active, c.active) << c.running << c.completed << c.step << c.n;
        EXPECT_EQ(look.usesAccent, c.usesAccent);
        EXPECT_DOUBLE_EQ(look.fillOpacity, c.opacity);
        // Done decides the role ahead of active, so the first row expects success although its
        // step is active too.
        if (c.done) {
            EXPECT_EQ(look.role, Role::success);
        } else if (!c.active) {
            EXPECT_EQ(look.role, Role::textMuted);
        }
    }
}

TEST(VornStatusGeometryTest, OffloadTextsAndAccent)
{
    auto p = record(true, false, 2, 7);
    EXPECT_EQ(G::offloadStepChipText(p, VornLanguage::en), "STEP 2/7");
    EXPECT_EQ(G::offloadStepChipText(p, VornLanguage::tr), "ADIM 2/7");
    p.livePressure = "critical";
    EXPECT_EQ(G::offloadAccent(p), Role::danger);
    // Levels are compared with exact case, so "Critical" is an unknown level and falls back to the
    // default accent.
    p.livePressure = "Critical";
    EXPECT_EQ(G::offloadAccent(p), Role::accentViolet);
    p.livePressure = "warning";
    EXPECT_EQ(G::offloadAccent(p), Role::warning);
    // Units are decimal: 1500 bytes are 1.5 KB, not 1.46.
    p.allocatedBytes = 1500;
    p.targetBytes = 2'000'000'000;
    EXPECT_EQ(G::offloadByteCounterText(p), "1.5 KB / 2.00 GB");
    // Without a target there is nothing to count towards, so the text is empty; the same goes for
    // a run that has stopped, even with a target set.
    p.targetBytes = 0;
    EXPECT_EQ(G::offloadByteCounterText(p), "");
    p.targetBytes = 5;
    p.isRunning = false;
    EXPECT_EQ(G::offloadByteCounterText(p), "");
    // Completion outranks pressure, so even a critical level shows success.
    p.isCompletedSummary = true;
    p.livePressure = "critical";
    EXPECT_EQ(G::offloadAccent(p), Role::success);
    EXPECT_EQ(G::offloadStepChipText(p, VornLanguage::tr), "TAMAMLANDI");
}

TEST(VornStatusGeometryTest, PillTitleAndColour)
{
    VornVirtualMemorySummary s;
    s.pressureLevel = "normal";
    EXPECT_EQ(G::pillTitle(s, VornLanguage::en), "VM ON");
    EXPECT_EQ(G::pillTitle(s, VornLanguage::tr), "Sanal Bellek ON");
    EXPECT_EQ(G::pillRole(s), Role::accentCyan);
    s.pressureLevel = "Warning";
    EXPECT_EQ(G::pillRole(s), Role::accentCyan);
    s.pressureLevel = "warning";
    EXPECT_EQ(G::pillRole(s), Role::warning);
    // With a swap total but no disk pool, the title shows used and total swap, even when nothing
    // is used yet.
    s.swapTotalBytes = 2'000'000'000;
    s.pressureLevel = "normal";
    EXPECT_EQ(G::pillTitle(s, VornLanguage::en), "VM: Swap 0 B / 2.00 GB");
    // Once a pool is active, the title adds the used swap to the pool's size and leaves out the
    // swap total.
    s.activeDiskPoolCount = 1;
    s.diskPoolVirtualBytes = 64'000'000'000;
    s.swapUsedBytes = 1'200'000'000;
    s.pressureLevel = "warning";
    EXPECT_EQ(G::pillTitle(s, VornLanguage::en), "VM: Pool 64.00 GB + Swap 1.20 GB");
    EXPECT_EQ(G::pillTitle(s, VornLanguage::tr), "Sanal Bellek: Pool 64.00 GB + Swap 1.20 GB");
    // An active pool outranks a warning in the pill's colour, but a critical level outranks the
    // pool.
    EXPECT_EQ(G::pillRole(s), Role::accentViolet);
    s.pressureLevel = "critical";
    EXPECT_EQ(G::pillRole(s), Role::danger);
}

TEST(VornStatusGeometryTest, CardStatusColour)
{
    VornVirtualMemorySummary s;
    EXPECT_EQ(G::cardStatusRole(s), Role::success);
    // Unlike the pill, the card does not change colour for a warning.
    s.pressureLevel = "warning";
    EXPECT_EQ(G::cardStatusRole(s), Role::success);
    s.pressureLevel = "critical";
    EXPECT_EQ(G::cardStatusRole(s), Role::danger);
    s.pressureLevel = "normal";
    // A single used byte of swap is enough to change the colour, and a mounted RAM disk then takes
    // precedence over swap.
    s.swapUsedBytes = 1;
    EXPECT_EQ(G::cardStatusRole(s), Role::accentCyan);
    s.mountedRAMDiskCount = 1;
    EXPECT_EQ(G::cardStatusRole(s), Role::accentViolet);
}

} // namespace
