/*
 * Checks how a vault's state becomes a live activity tile and how that tile reaches the one file
 * the suite bus names for the app. The first tests treat makeTile as a mapping from lock flag,
 * score, item count, time and PID to the tile's fields. The fixture tests then drive a publisher
 * over a bus in a temporary home: they hand tiles to publish, call waitForIdle so that the file
 * has settled, and decode it again through storedTile. Reading earlier would race with the write,
 * except after withdraw or the publisher's destruction, which settle the file themselves.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <vector>

#include "VornTestEnvironment.h"
#include "kelo/app/services/KeloLiveTilePublisher.h"
#include "vornkit/suite/VornSuiteTelemetryBus.h"

namespace {

using Tone = VornLiveActivityTile::Tone;
// Fixed and in whole seconds, so that no test depends on the clock and a timestamp can be compared
// for exact equality after a round trip through the tile's file.
const auto now = std::chrono::system_clock::time_point(std::chrono::seconds(1'800'000'000));

TEST(KeloLiveTileTest, LockedTileCarriesNoVaultFacts)
{
    // With the lock flag ignored, this state would show as "Health 12%" and "40 items"; the fixed
    // texts expected below prove that neither fact reaches a locked tile.
    const auto tile = KeloLiveTilePublisher::makeTile({false, 12, 40}, now, 77);
    EXPECT_EQ(tile.app, VornSuiteApp::vornKelo);
    EXPECT_EQ(tile.timestamp, now);
    EXPECT_EQ(tile.senderPID, 77);
    EXPECT_EQ(tile.titleEN, "Vault Locked");
    EXPECT_EQ(tile.titleTR, "Kasa Kilitli");
    EXPECT_EQ(tile.primaryMetric, "AES-256-GCM");
    EXPECT_EQ(tile.secondaryMetric, "VKV1");
    EXPECT_FALSE(tile.progress);
    EXPECT_EQ(tile.tone, Tone::neutral);
    EXPECT_EQ(tile.priority, 40);
    EXPECT_FALSE(tile.symbolName.empty()); // the app's own symbol
}

TEST(KeloLiveTileTest, UnlockedTileFollowsTheScoreBands)
{
    struct Case {
        std::optional<std::int64_t> score;
        std::string secondary;
        double progress;
        Tone tone;
    };
    // Both sides of each band edge are covered: 80 is still success and 79 a warning, 55 still a
    // warning and 54 danger. A missing score counts as full health, while 0 is a real score and
    // shows as 0%.
    const std::vector<Case> cases{
        {std::nullopt, "Health 100%", 1.0, Tone::success}, {80, "Health 80%", 0.8, Tone::success},
        {79, "Health 79%", 0.79, Tone::warning},           {55, "Health 55%", 0.55, Tone::warning},
        {54, "Health 54%", 0.54, Tone::danger},            {0, "Health 0%", 0.0, Tone::danger},
    };
    for (const Case& c : cases) {
        const auto tile = KeloLiveTilePublisher::makeTile({true, c.score, 3}, now, 1);
        EXPECT_EQ(tile.titleEN, "Vault Unlocked");
        EXPECT_EQ(tile.titleTR, "Kasa Açık");
        EXPECT_EQ(tile.primaryMetric, "3 items");
        EXPECT_EQ(tile.secondaryMetric, c.secondary);
        // Stops the test here if the value is absent, because the next line dereferences it.
        // Progress is the score divided by 100, so 79 gives 0.79.
        ASSERT_TRUE(tile.progress);
        EXPECT_DOUBLE_EQ(*tile.progress, c.progress);
        EXPECT_EQ(tile.tone, c.tone);
        EXPECT_EQ(tile.priority, 55);
    }
}

class KeloLiveTilePublisherTest : public VornTempHomeTest {
protected:
    // Made once the temporary home exists: a member initialiser would run before it and write into the working folder.
    void SetUp() override
    {
        VornTempHomeTest::SetUp();
        bus.emplace(std::filesystem::path(dataHome() / "SuiteTelemetry"));
    }

    // Asks the bus for the path instead of building it, so the test looks where the publisher is
    // meant to write. An absent file gives nullopt, which the withdrawal checks rely on.
    [[nodiscard]] std::optional<VornLiveActivityTile> storedTile() const
    {
        const auto path = bus->liveTilePath(VornSuiteApp::vornKelo);
        if (!std::filesystem::exists(path)) {
            return std::nullopt;
        }
        return VornLiveActivityTile::decode(VornTestFiles::readText(path));
    }

    // Empty until SetUp fills it, so it may be dereferenced only after that.
    std::optional<VornSuiteTelemetryBus> bus;
};

TEST_F(KeloLiveTilePublisherTest, TheLastTileHandedInIsTheOneOnDisk)
{
    KeloLiveTilePublisher publisher(*bus);
    for (int round = 0; round < 20; ++round) {
        for (std::int64_t count = 0; count <= 50; ++count) {
            // Nothing waits between these 51 calls, so a new tile can arrive while an older one is
            // still pending. The counts differ by round: round 3 hands in 300 to 350 and must
            // leave "350 items", so a leftover from round 2 could not pass.
            publisher.publish(KeloLiveTilePublisher::makeTile({true, std::nullopt, round * 100 + count}, now, getpid()));
        }
        publisher.waitForIdle();
        const auto tile = storedTile();
        ASSERT_TRUE(tile);
        EXPECT_EQ(tile->primaryMetric, std::to_string(round * 100 + 50) + " items");
    }
    publisher.publish(KeloLiveTilePublisher::makeTile({false, std::nullopt, 0}, now, getpid()));
    publisher.waitForIdle();
    EXPECT_EQ(storedTile()->titleEN, "Vault Locked");
}

TEST_F(KeloLiveTilePublisherTest, WithdrawRemovesTheTileAndOutlastsLaterPublications)
{
    {
        KeloLiveTilePublisher publisher(*bus);
        publisher.publish(KeloLiveTilePublisher::makeTile({true, 90, 4}, now, getpid()));
        publisher.waitForIdle();
        ASSERT_TRUE(storedTile());

        // The termination lock schedules a locked tile just before the removal: it must not come back.
        publisher.publish(KeloLiveTilePublisher::makeTile({false, std::nullopt, 0}, now, getpid()));
        // No waitForIdle comes before the next check, so it holds only if withdraw has dropped the
        // pending tile and removed the file by the time it returns.
        publisher.withdraw();
        EXPECT_FALSE(storedTile());
        publisher.publish(KeloLiveTilePublisher::makeTile({false, std::nullopt, 0}, now, getpid()));
        publisher.waitForIdle();
        EXPECT_FALSE(storedTile());
    }
    // The destructor writes a tile that is still waiting, so the end of the scope is one more
    // moment at which a withdrawn tile could return.
    EXPECT_FALSE(storedTile());
}

// A save rewrites and syncs the tile's file only when what it shows changed: a tile that differs from the last one
// written only in its time leaves the file as it is (the same inode, the first time kept).
TEST_F(KeloLiveTilePublisherTest, ATileThatShowsTheSameIsNotWrittenAgain)
{
    KeloLiveTilePublisher publisher(*bus);
    const auto path = bus->liveTilePath(VornSuiteApp::vornKelo);
    // A changed inode number marks a rewrite, which works as long as a write puts a new file in
    // place of the old one. 0 stands for no file, so the very first write counts as a change too.
    const auto inode = [&] {
        struct stat status {};
        return ::stat(path.c_str(), &status) == 0 ? status.st_ino : ino_t(0);
    };
    struct Step {
        KeloLiveTileState state;
        int secondsLater;
        bool written;
    };
    // Each tile is compared with the last one written, not with all earlier ones: the final step
    // shows the same as the one at 62 seconds, yet is written because the locked tile came
    // between.
    const std::vector<Step> steps{
        {{true, 90, 4}, 0, true},
        {{true, 90, 4}, 5, false},             // a save that changed neither count nor score
        {{true, 90, 4}, 60, false},
        {{true, 90, 5}, 61, true},             // one more item
        {{true, 85, 5}, 62, true},             // the score moved
        {{true, 85, 5}, 63, false},
        {{false, std::nullopt, 0}, 64, true},  // locked
        {{false, std::nullopt, 0}, 65, false},
        {{true, 85, 5}, 66, true},             // back to a tile shown before
    };
    // Time of the last tile expected to be written. Skipped steps leave it alone: after the steps
    // at 5 and 60 seconds the file must still carry the time of the first.
    auto shownAt = now;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const Step& step = steps[i];
        const auto before = inode();
        const auto at = now + std::chrono::seconds(step.secondsLater);
        publisher.publish(KeloLiveTilePublisher::makeTile(step.state, at, getpid()));
        publisher.waitForIdle();
        if (step.written) {
            shownAt = at;
        }
        const auto tile = storedTile();
        ASSERT_TRUE(tile) << "step " << i;
        EXPECT_EQ(tile->timestamp, shownAt) << "step " << i;
        EXPECT_EQ(inode() != before, step.written) << "step " << i;
    }
}

// A tile whose file is gone (removed from outside, or a write that failed) is written again even if it shows the
// same.
TEST_F(KeloLiveTilePublisherTest, ATileWhoseFileIsGoneIsWrittenAgain)
{
    KeloLiveTilePublisher publisher(*bus);
    publisher.publish(KeloLiveTilePublisher::makeTile({true, 90, 4}, now, getpid()));
    publisher.waitForIdle();
    ASSERT_TRUE(storedTile());
    std::filesystem::remove(bus->liveTilePath(VornSuiteApp::vornKelo));
    // Differs from the first tile only in its time, so a comparison of what is shown would skip
    // it; the missing file alone makes the write due.
    publisher.publish(KeloLiveTilePublisher::makeTile({true, 90, 4}, now + std::chrono::seconds(1), getpid()));
    publisher.waitForIdle();
    EXPECT_TRUE(storedTile());
}

TEST_F(KeloLiveTilePublisherTest, DestructionWritesTheTileStillWaiting)
{
    {
        KeloLiveTilePublisher publisher(*bus);
        // The scope ends without waitForIdle, so the destructor itself has to finish the write.
        publisher.publish(KeloLiveTilePublisher::makeTile({true, 70, 9}, now, getpid()));
    }
    const auto tile = storedTile();
    ASSERT_TRUE(tile);
    EXPECT_EQ(tile->primaryMetric, "9 items");
}

} // namespace
