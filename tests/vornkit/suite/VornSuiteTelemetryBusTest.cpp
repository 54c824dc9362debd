/*
 * Runs the telemetry bus against a temporary folder, a local notifier and substitute system paths,
 * so no test depends on the machine's real memory figures. Status snapshots and live tiles are
 * published as files and read back while their stamp is recent and their sender is alive, with a
 * notification counted when one is posted. The virtual memory summary starts from the kernel's
 * reading and takes in a fresh heap snapshot, or looks for mounted sparse disks when there is
 * none. Further tests cover the summary's texts and sums, and the dock's drop targets and hover
 * messages.
 */
#include "vornkit/suite/VornSuiteTelemetryBus.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <gtest/gtest.h>

#include "CommaDecimalLocale.h"
#include "VornTestEnvironment.h"
#include "vornkit/suite/VornKernelMemoryReading.h"
#include "vornkit/suite/VornSuiteLocalNotifier.h"
#include "vornkit/suite/VornSuiteRecordError.h"

namespace {

using namespace std::chrono_literals;
// Records are stamped relative to this fixed moment, and the same moment is passed to the read
// calls as the current time, so no test has to wait for a record to age.
const auto telemetryStamp = std::chrono::system_clock::time_point(std::chrono::seconds(1'772'360'130));
// The test process is the one sender certain to be alive while the tests run, so records carrying
// this PID can be refused only for other reasons.
const std::int32_t self = static_cast<std::int32_t>(::getpid());

// Builds a valid tile from a live sender; callers vary the app, priority, time and progress. It
// goes through make, which limits the progress and fills in the symbol, so symbolName is not set
// here.
VornLiveActivityTile tile(VornSuiteApp app, std::int64_t priority, std::chrono::system_clock::time_point when = telemetryStamp,
                          std::optional<double> progress = std::nullopt)
{
    return VornLiveActivityTile::make({.app = app,
                                       .timestamp = when,
                                       .senderPID = self,
                                       .titleEN = "Title",
                                       .titleTR = "Başlık",
                                       .primaryMetric = "3 items",
                                       .progress = progress,
                                       .tone = VornLiveActivityTile::Tone::active,
                                       .priority = priority});
}

// Takes its figures from the fixture but replaces the stamp and the PID, since the process the
// fixture names need not exist on the test machine.
VornHeapLiveStatus heapSnapshot(std::chrono::system_clock::time_point when)
{
    auto heap = VornHeapLiveStatus::decode(VornTestFiles::readText(VornTestFiles::dataPath("suite/heap-live.json")));
    heap.timestamp = when;
    heap.senderPID = self;
    return heap;
}

// Each test gets its own shared folder, notifier and bus. Everything the bus would look up on the
// system is pointed at test data or at paths below root() that do not exist until a test creates
// them.
class VornSuiteTelemetryBusTest : public VornTempHomeTest {
protected:
    void SetUp() override
    {
        // The base class goes first because the paths below are built from root(). The sources
        // must be complete before the bus is constructed with them.
        VornTempHomeTest::SetUp();
        sources.procDirectory = VornTestFiles::dataPath("suite/proc");
        sources.cacheDirectory = root() / "cache";
        sources.heapConfigFile = root() / "heap-config.json";
        sources.volumesDirectory = root() / "volumes";
        bus = std::make_unique<VornSuiteTelemetryBus>(root() / "shared", &notifier, sources);
        // Counts telemetry notifications. Tests read the count straight after publishing, so they
        // rely on the local notifier calling its observers before the publish call returns.
        updates = notifier.observe(VornSuiteSignals::telemetryUpdated, [this](const std::string&) { ++posted; });
    }

    VornSuiteTelemetryBus::SystemSources sources;
    VornSuiteLocalNotifier notifier;
    // Declared after the notifier it holds a pointer to. Members are destroyed in reverse order,
    // so the bus goes before the notifier does.
    std::unique_ptr<VornSuiteTelemetryBus> bus;
    VornSuiteNotifier::Token updates {};
    int posted = 0;
};

TEST_F(VornSuiteTelemetryBusTest, SnapshotsArePrivateFilesReadWhileFreshAndFromALiveSender)
{
    // A bus built without arguments uses the user's data folder; the fixture's bus is given its
    // folder explicitly.
    EXPECT_EQ(VornSuiteTelemetryBus().baseDirectory(), dataHome() / "ZarquelOn" / "SuiteTelemetry");
    VornCalmLiveStatus calm;
    calm.timestamp = telemetryStamp;
    calm.senderPID = self;
    bus->publishCalmStatus(calm, true);
    EXPECT_EQ(posted, 1);
    const auto file = root() / "shared" / "vorncalm-live.json";
    // Only the owner may read the file or enter the folder.
    EXPECT_EQ(VornTestFiles::modeOf(file), 0600u);
    EXPECT_EQ(VornTestFiles::modeOf(root() / "shared"), 0700u);
    // A reader 15 s later or 15 s earlier than the stamp still gets the record, so small clock
    // differences are tolerated. At 15.5 s it counts as stale.
    EXPECT_EQ(bus->readCalmStatus(telemetryStamp + 15s, 15), calm);
    EXPECT_EQ(bus->readCalmStatus(telemetryStamp - 15s, 15), calm);
    EXPECT_FALSE(bus->readCalmStatus(telemetryStamp + 15s + 500ms, 15));

    // Publishing does not check the sender: the file is written, and it is the read that refuses
    // it. The false argument keeps the notification count at 1.
    calm.senderPID = 0;
    bus->publishCalmStatus(calm, false);
    EXPECT_EQ(posted, 1);
    EXPECT_FALSE(bus->readCalmStatus(telemetryStamp, 15));
    EXPECT_TRUE(std::filesystem::exists(file));
}

// NaN cannot be encoded, so no file appears, yet the requested notification still goes out. Peers
// must therefore cope with an update that brings no new snapshot.
TEST_F(VornSuiteTelemetryBusTest, AnUnencodableRecordIsNotWrittenButPeersAreStillTold)
{
    VornTuneLiveStatus tune;
    tune.timestamp = telemetryStamp;
    tune.senderPID = self;
    tune.volume = std::nan("");
    bus->publishTuneStatus(tune, true);
    EXPECT_EQ(posted, 1);
    EXPECT_FALSE(std::filesystem::exists(root() / "shared" / "vorntune-live.json"));
}

TEST_F(VornSuiteTelemetryBusTest, GaugeAndReapNeverNotifyAndClearingTouchesOnlyTheSevenSnapshots)
{
    VornGaugeLiveStatus gauge;
    gauge.timestamp = telemetryStamp;
    gauge.senderPID = self;
    // Unlike the other publish calls used here, this one has no notify argument, and the count
    // below stays at 0.
    bus->publishGaugeStatus(gauge);
    bus->publishHeapStatus(heapSnapshot(telemetryStamp), false);
    EXPECT_EQ(posted, 0);
    EXPECT_EQ(bus->readGaugeStatus(telemetryStamp, 5), gauge);
    // Kelo has no status snapshot, so clearing it does nothing. Clearing the heap removes its file
    // alone, leaves the gauge's in place and posts no notification.
    bus->clearStatus(VornSuiteApp::vornKelo);
    bus->clearStatus(VornSuiteApp::vornHeap);
    EXPECT_FALSE(std::filesystem::exists(root() / "shared" / "vornheap-live.json"));
    EXPECT_TRUE(std::filesystem::exists(root() / "shared" / "vorngauge-live.json"));
    EXPECT_EQ(posted, 0);
}

TEST_F(VornSuiteTelemetryBusTest, SnapshotsThatAreLinksOrTooLargeAreNotRead)
{
    bus->publishHeapStatus(heapSnapshot(telemetryStamp), false);
    const auto file = root() / "shared" / "vornheap-live.json";
    // The real file keeps its valid content and is only reached through a link of the expected
    // name, so the refusal is due to the link and not to the data.
    std::filesystem::rename(file, root() / "real.json");
    std::filesystem::create_symlink(root() / "real.json", file);
    EXPECT_FALSE(bus->readHeapStatus(telemetryStamp, 5));
    // Removing a symbolic link leaves its target alone. Without this step, writing to the path
    // could go through the link into real.json.
    std::filesystem::remove(file);
    VornTestFiles::writeText(file, std::string(VornSuiteTelemetryBus::maxSnapshotBytes + 1, ' '));
    EXPECT_FALSE(bus->readHeapStatus(telemetryStamp, 5));
}

TEST_F(VornSuiteTelemetryBusTest, TilesAreClampedAndTakeTheirAppsSymbol)
{
    // make limits the progress to the range 0 to 1 and takes NaN as 0.0. A tile without progress
    // leaves the key out, so it differs from one at 0.
    EXPECT_EQ(tile(VornSuiteApp::vornKelo, 0, telemetryStamp, 1.7).progress, 1.0);
    EXPECT_EQ(tile(VornSuiteApp::vornKelo, 0, telemetryStamp, -0.2).progress, 0.0);
    EXPECT_EQ(tile(VornSuiteApp::vornKelo, 0, telemetryStamp, std::nan("")).progress, 0.0);
    EXPECT_EQ(tile(VornSuiteApp::vornKelo, 0).symbolName, "key.viewfinder");
    EXPECT_FALSE(VornJson::parse(tile(VornSuiteApp::vornKelo, 0).encode()).contains("progress"));

    const auto written = VornLiveActivityTile::decode(VornTestFiles::readText(VornTestFiles::dataPath("suite/tile-kelo.json")));
    EXPECT_EQ(written.tone, VornLiveActivityTile::Tone::success);
    EXPECT_EQ(written.secondaryMetric, "Health 92");
    // Decoding does not apply the limits of make: 1.5 is kept as written. An unknown spelling of
    // the tone, however, refuses the whole tile instead of falling back to a default.
    auto json = VornJson::parse(VornTestFiles::readText(VornTestFiles::dataPath("suite/tile-kelo.json")));
    json["progress"] = 1.5;
    EXPECT_EQ(VornLiveActivityTile::decode(json.dump()).progress, 1.5);
    json["tone"] = "Danger";
    EXPECT_THROW((void)VornLiveActivityTile::decode(json.dump()), VornSuiteRecordError);
}

// Tiles are sorted by descending priority, and equal priorities by time with the newest first.
// Stale tiles, tiles without a live sender and files that do not qualify must drop out before
// that.
TEST_F(VornSuiteTelemetryBusTest, TilesAreReadFreshAndInPriorityThenTimeOrder)
{
    // Reading with no folder present gives an empty list and must not create the folder.
    EXPECT_TRUE(bus->readLiveTiles(telemetryStamp, 60).empty());
    EXPECT_FALSE(std::filesystem::exists(root() / "shared" / "LiveTiles"));

    // Heap and tune share priority 5 and differ by 2 s, which tests the tie. Kelo is the oldest of
    // the three but has priority 10, which shows that priority comes before time.
    bus->publishLiveTile(tile(VornSuiteApp::vornHeap, 5, telemetryStamp - 2s), false);
    bus->publishLiveTile(tile(VornSuiteApp::vornTune, 5, telemetryStamp), false);
    bus->publishLiveTile(tile(VornSuiteApp::vornKelo, 10, telemetryStamp - 5s), false);
    // The calm tile is 61 s old against a limit of 60 s, and the fader tile has no sender. Both
    // have priority 99, so either would come first in the list if it slipped through.
    auto stale = tile(VornSuiteApp::vornCalm, 99, telemetryStamp - 61s);
    bus->publishLiveTile(stale, false);
    auto orphan = tile(VornSuiteApp::vornFader, 99);
    orphan.senderPID = 0;
    bus->publishLiveTile(orphan, false);
    EXPECT_EQ(posted, 0);
    EXPECT_EQ(VornTestFiles::modeOf(bus->liveTilePath(VornSuiteApp::vornKelo)), 0600u);

    // Another program's file with an upper-case extension counts; a hidden one does not.
    const auto folder = root() / "shared" / "LiveTiles";
    // The file name does not mention the gauge, yet the tile is expected as the gauge's: the app
    // comes from the record and not from the name.
    VornTestFiles::writeText(folder / "other.JSON", tile(VornSuiteApp::vornGauge, 7).encode());
    VornTestFiles::writeText(folder / ".hidden.json", tile(VornSuiteApp::vornReap, 50).encode());
    VornTestFiles::writeText(folder / "big.json", std::string(VornSuiteTelemetryBus::maxTileBytes + 1, ' '));

    std::vector<VornSuiteApp> order;
    for (const auto& t : bus->readLiveTiles(telemetryStamp, 60)) {
        order.push_back(t.app);
    }
    // By priority this is 10, 7, 5 and 5, with the tune tile ahead of the heap tile because it is
    // two seconds newer.
    EXPECT_EQ(order, (std::vector<VornSuiteApp> {VornSuiteApp::vornKelo, VornSuiteApp::vornGauge, VornSuiteApp::vornTune,
                                                 VornSuiteApp::vornHeap}));

    // Clearing a tile posts nothing, so the count of 1 below comes from the publish call that asks
    // for a notification.
    bus->clearLiveTile(VornSuiteApp::vornKelo);
    EXPECT_FALSE(std::filesystem::exists(bus->liveTilePath(VornSuiteApp::vornKelo)));
    bus->publishLiveTile(tile(VornSuiteApp::vornKelo, 1), true);
    EXPECT_EQ(posted, 1);
}

TEST_F(VornSuiteTelemetryBusTest, AFloodedTileFolderIsReadOnlyUpToItsBound)
{
    const auto folder = root() / "shared" / "LiveTiles";
    // Publishing one tile first lets the bus create the folder that the loop then fills.
    bus->publishLiveTile(tile(VornSuiteApp::vornKelo, 1), false);
    // All these tiles are fresh, valid and from a live sender, so the bound on files is the only
    // thing that can shorten the list.
    for (std::size_t i = 0; i < VornSuiteTelemetryBus::maxTileFiles + 50; ++i) {
        VornTestFiles::writeText(folder / ("t" + std::to_string(i) + ".json"), tile(VornSuiteApp::vornGauge, 1).encode());
    }
    EXPECT_LE(bus->readLiveTiles(telemetryStamp, 60).size(), VornSuiteTelemetryBus::maxTileFiles);
}

TEST_F(VornSuiteTelemetryBusTest, ATileFolderFloodedWithOtherNamesCostsABoundedWalk)
{
    const auto folder = root() / "shared" / "LiveTiles";
    bus->publishLiveTile(tile(VornSuiteApp::vornKelo, 1), false);
    // None of these names qualifies as a tile: even numbers end in .txt and odd ones have no
    // extension. A limit on accepted files alone would not stop the walk, so the names looked at
    // need a limit of their own.
    for (std::size_t i = 0; i < VornSuiteTelemetryBus::maxTileNames * 3; ++i) {
        const auto name = folder / ("n" + std::to_string(i) + (i % 2 == 0 ? ".txt" : ""));
        VornTestFiles::writeText(name, "");
    }
    (void)bus->readLiveTiles(telemetryStamp, 60);
    // With three times as many names as allowed, the scan has to stop exactly at the limit.
    EXPECT_EQ(bus->lastTileScanNames(), VornSuiteTelemetryBus::maxTileNames);
}

TEST_F(VornSuiteTelemetryBusTest, TextsThatAreNotUTF8AreNotWrittenAndNothingIsThrown)
{
    auto broken = tile(VornSuiteApp::vornKelo, 1);
    // The byte 0xFF cannot occur in UTF-8, and 0xC3 in the tune title below starts a two-byte
    // sequence that is never completed.
    broken.titleEN = "bad \xff title";
    EXPECT_NO_THROW(bus->publishLiveTile(broken, true));
    EXPECT_FALSE(std::filesystem::exists(bus->liveTilePath(VornSuiteApp::vornKelo)));

    VornTuneLiveStatus tune;
    tune.timestamp = telemetryStamp;
    tune.senderPID = self;
    tune.title = "\xc3";
    EXPECT_NO_THROW(bus->publishTuneStatus(tune, true));
    // Two publish calls asked for a notification and one was posted. A tile that cannot be encoded
    // stays silent, whereas a status snapshot that cannot be encoded still notifies, as the NaN
    // test above shows.
    EXPECT_EQ(posted, 1);
    EXPECT_FALSE(std::filesystem::exists(root() / "shared" / "vorntune-live.json"));
}

TEST_F(VornSuiteTelemetryBusTest, KernelReadingComesFromProc)
{
    const auto kernel = VornKernelMemoryReading::read(sources.procDirectory);
    // The kernel states memory in units of 1024 bytes, so this is 16'000'000 kB times 1024.
    // Readings are in bytes from here on, and the texts later divide by powers of 1000.
    EXPECT_EQ(kernel.physicalTotalBytes, 16'384'000'000);
    EXPECT_EQ(kernel.physicalUsedBytes, 10'240'000'000);
    EXPECT_EQ(kernel.compressedBytes, 512'000'000);
    EXPECT_EQ(kernel.swapTotalBytes, 2'048'000'000);
    EXPECT_EQ(kernel.swapUsedBytes, 256'000'000);
    EXPECT_TRUE(kernel.swapEncrypted);
    EXPECT_EQ(kernel.pressureLevel, "warning");

    // Without the files the sizes are 0 and the level is normal, so callers get a usable reading
    // instead of an error.
    const auto missing = VornKernelMemoryReading::read(root() / "no-proc");
    EXPECT_EQ(missing.physicalTotalBytes, 0);
    EXPECT_TRUE(missing.swapEncrypted);
    EXPECT_EQ(missing.pressureLevel, "normal");
}

// The summary accepts a snapshot 18 s old and no longer one 19 s old. When it is accepted, its
// figures replace or extend the kernel's, one by one.
TEST_F(VornSuiteTelemetryBusTest, SummaryMergesAFreshHeapSnapshot)
{
    auto heap = heapSnapshot(telemetryStamp - 18s);
    heap.swapTotalBytes = 1; // smaller than the kernel's: the kernel's stays
    heap.physicalTotalBytes = 0; // not positive: the kernel's stays
    bus->publishHeapStatus(heap, false);
    const auto summary = bus->readVirtualMemorySummary(telemetryStamp);
    EXPECT_TRUE(summary.isVornHeapRunning);
    EXPECT_EQ(summary.physicalTotalBytes, 16'384'000'000);
    // The snapshot's 12 GB replaces the kernel's 10.24 GB, although its total was not used: each
    // figure is decided separately.
    EXPECT_EQ(summary.physicalUsedBytes, 12'000'000'000);
    EXPECT_EQ(summary.swapTotalBytes, 2'048'000'000);
    EXPECT_EQ(summary.swapUsedBytes, 1'500'000'000);
    EXPECT_EQ(summary.swapFileCount, 2);
    EXPECT_EQ(summary.activeDiskPoolCount, 1);
    EXPECT_EQ(summary.frozenPIDs, std::vector<std::int32_t> {777});
    EXPECT_EQ(summary.compactBadgeText(), "Pool 12.00 GB + Swap 1.50 GB");

    // Every figure of the virtual expansion comes over from the snapshot as it was written.
    VornVirtualExpansionFigures figures;
    // The values differ from one another, so two figures mixed up on the way would not go
    // unnoticed.
    figures.activeDiskPoolCount = 2;
    figures.diskPoolVirtualBytes = 3;
    figures.diskPoolActualDiskBytes = 4;
    figures.diskPoolNames = {"p1", "p2"};
    figures.mountedSparseDiskCount = 5;
    figures.sparseDiskVirtualBytes = 6;
    figures.sparseDiskActualBytes = 7;
    figures.sparseDiskNames = {"s"};
    figures.mountedRAMDiskCount = 8;
    figures.ramDiskTotalBytes = 9;
    figures.ramDiskNames = {"r"};
    figures.frozenAppCount = 10;
    figures.frozenPIDs = {11, 12};
    figures.reclaimedFromFrozenBytes = 13;
    // Assigning through the base reference replaces just the expansion figures and keeps the
    // snapshot's stamp, sender and memory readings, so it is still fresh when read.
    static_cast<VornVirtualExpansionFigures&>(heap) = figures;
    bus->publishHeapStatus(heap, false);
    EXPECT_EQ(static_cast<const VornVirtualExpansionFigures&>(bus->readVirtualMemorySummary(telemetryStamp)), figures);

    // One second too old: the expansion figures return to zero and the pressure level comes from
    // the kernel reading alone.
    bus->publishHeapStatus(heapSnapshot(telemetryStamp - 19s), false);
    const auto fallback = bus->readVirtualMemorySummary(telemetryStamp);
    EXPECT_FALSE(fallback.isVornHeapRunning);
    EXPECT_EQ(fallback.swapFileCount, 0);
    EXPECT_EQ(fallback.activeDiskPoolCount, 0);
    EXPECT_TRUE(fallback.frozenPIDs.empty());
    EXPECT_EQ(fallback.pressureLevel, "warning");
}

// A sparse disk counts when a bundle in a pool folder has a volume of the same name. Here alpha
// lies in both folders but is counted once, beta comes from the custom folder alone, and ghost has
// no volume.
TEST_F(VornSuiteTelemetryBusTest, WithoutASnapshotMountedSparseDisksAreFoundOnceByName)
{
    const auto pools = sources.cacheDirectory / "VornHeap" / "Pools";
    const auto custom = root() / "custom-pools";
    std::filesystem::create_directories(pools / "alpha.sparsebundle");
    std::filesystem::create_directories(pools / "ghost.sparsebundle"); // not mounted
    // The extension differs in case from the first alpha bundle, so it has to be matched without
    // regard to case for both to be seen as the same disk.
    std::filesystem::create_directories(custom / "alpha.SparseBundle");
    std::filesystem::create_directories(custom / "ghost.sparsebundle");
    std::filesystem::create_directories(custom / "beta.sparsebundle");
    std::filesystem::create_directories(sources.volumesDirectory / "alpha");
    // A volume whose name merely begins with ghost must not make the ghost bundle count as
    // mounted.
    std::filesystem::create_directories(sources.volumesDirectory / "ghost-not");
    std::filesystem::create_directories(sources.volumesDirectory / "beta");
    // The path has leading spaces and a trailing line break, as the \n in the raw string is a JSON
    // escape. Both must be trimmed, or the custom folder and with it beta would not be found.
    VornTestFiles::writeText(sources.heapConfigFile, R"({"customPoolDirectory": "  )" + custom.string() + R"(\n"})");
    ::chmod(sources.heapConfigFile.c_str(), 0600);

    const auto disks = bus->detectMountedVornHeapSparseDisks();
    EXPECT_EQ(disks.count, 2);
    EXPECT_EQ(disks.names, (std::vector<std::string> {"alpha", "beta"}));
    EXPECT_GT(disks.capacityBytes, 0);

    // The summary uses the same detection when no heap snapshot has been published.
    const auto summary = bus->readVirtualMemorySummary(telemetryStamp);
    EXPECT_EQ(summary.mountedSparseDiskCount, 2);
    EXPECT_EQ(summary.sparseDiskNames, disks.names);
}

// Texts use decimal units, so 1'500'000'000 bytes read as 1.50 GB. The cases also fix which figure
// is shown when several are present.
TEST(VornVirtualMemorySummaryTest, BadgeTokenAndUsageTexts)
{
    VornVirtualMemorySummary pool;
    pool.activeDiskPoolCount = 1;
    pool.diskPoolVirtualBytes = 12'000'000'000;
    pool.swapUsedBytes = 1'500'000'000;
    EXPECT_EQ(pool.compactBadgeText(), "Pool 12.00 GB + Swap 1.50 GB");

    VornVirtualMemorySummary swapOnly;
    swapOnly.swapTotalBytes = 2'000'000'000;
    EXPECT_EQ(swapOnly.compactBadgeText(), "Swap 0 B / 2.00 GB");
    // With a RAM disk mounted and no swap in use, the badge names the disk and drops the idle
    // swap.
    swapOnly.mountedRAMDiskCount = 1;
    swapOnly.ramDiskTotalBytes = 1'000'000'000;
    EXPECT_EQ(swapOnly.compactBadgeText(), "RAMDisk 1.00 GB");

    // Returns the short token for a given amount of swap in use and allocated, with every other
    // figure at zero.
    const auto token = [](std::int64_t used, std::int64_t allocated) {
        VornVirtualMemorySummary s;
        s.swapUsedBytes = used;
        s.swapTotalBytes = allocated;
        return s.compactVirtualUsedToken();
    };
    EXPECT_EQ(token(0, 0), "0G");
    // Below one gigabyte the token changes to megabytes. 1.5G keeps one decimal, while 150G and
    // 40G have none.
    EXPECT_EQ(token(512'000'000, 0), "512M");
    EXPECT_EQ(token(1'500'000'000, 0), "1.5G");
    EXPECT_EQ(token(150'000'000'000, 0), "150G");
    // With nothing in use, the token shows the allocated size instead of 0G.
    EXPECT_EQ(token(0, 4'000'000'000), "4.0G");
    EXPECT_EQ(token(0, 40'000'000'000), "40G");

    EXPECT_EQ(VornVirtualMemorySummary().virtualSpaceUsageText(), "0 B");
    EXPECT_EQ(VornVirtualMemorySummary().compactBadgeText(), "");
    // The pool sets no swap total, so the 1.50 GB of swap in use counts as capacity too: 12.00 +
    // 1.50 = 13.50 GB. The used share is 1.5 / 13.5, about 11.1 percent.
    EXPECT_EQ(pool.virtualSpaceUsageText(), "1.50 GB / 13.50 GB");
    EXPECT_NEAR(pool.virtualUsedPercent(), 1.5 / 13.5 * 100, 1e-9);
}

// A Qt program runs under the user's C locale: the figures keep their decimal point, and the kernel's are read with
// it.
TEST_F(VornSuiteTelemetryBusTest, FiguresKeepTheirDecimalPointUnderACommaLocale)
{
    const CommaDecimalLocale comma;
    // Without the locale the texts would come out right for any implementation, so the test is
    // skipped rather than passed.
    if (!comma.active())
        GTEST_SKIP() << "the de_DE.UTF-8 locale is not installed (scripts/install-deps generates it)";
    VornVirtualMemorySummary summary;
    summary.swapUsedBytes = 1'500'000'000;
    EXPECT_EQ(summary.compactVirtualUsedToken(), "1.5G");
    summary.swapUsedBytes = 0;
    summary.swapTotalBytes = 4'000'000'000;
    EXPECT_EQ(summary.compactVirtualUsedToken(), "4.0G");

    const auto proc = makeFolder("proc-comma");
    std::filesystem::create_directories(proc / "pressure");
    // The folder holds nothing but the pressure file, and the level is still derived from it. A
    // parser that follows the locale would stop at the point and read 10.25 as 10.
    VornTestFiles::writeText(proc / "pressure" / "memory",
                             "some avg10=0.50 avg60=0.10 avg300=0.00 total=1\nfull avg10=10.25 avg60=0.00 avg300=0.00 total=1\n");
    EXPECT_EQ(VornKernelMemoryReading::read(proc).pressureLevel, "critical");
}

// Each figure is at the 64-bit maximum, so adding any two would overflow. Capacity and use both
// stop at that maximum, which makes the percentage exactly 100 rather than negative or above 100.
TEST(VornVirtualMemorySummaryTest, SumsFromAHostileSnapshotSaturate)
{
    VornVirtualMemorySummary s;
    s.diskPoolVirtualBytes = std::numeric_limits<std::int64_t>::max();
    s.sparseDiskVirtualBytes = std::numeric_limits<std::int64_t>::max();
    s.ramDiskTotalBytes = std::numeric_limits<std::int64_t>::max();
    s.swapUsedBytes = std::numeric_limits<std::int64_t>::max();
    s.physicalTotalBytes = std::numeric_limits<std::int64_t>::max();
    EXPECT_EQ(s.totalEffectiveMemoryCapacityBytes(), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(s.totalEffectiveUsedBytes(), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(s.virtualUsedPercent(), 100.0);
    EXPECT_FALSE(s.compactVirtualUsedToken().empty());
}

// The target is chosen by how much of the dragged frame overlaps it. The second argument is the
// mini panel's frame and the third the studio window's; either may be missing.
TEST(VornSuiteDockTest, DropTargets)
{
    const VornScreenRect dragged {0, 0, 100, 100};
    // The dragged frame spans 0 to 100, so a panel starting at 78 covers 22 of 100 columns, or 22
    // percent, and is hit. Starting at 79 it covers 21 percent, which is too little.
    EXPECT_EQ(VornSuiteTelemetryBus::detectDockDropTarget(dragged, VornScreenRect {78, 0, 200, 100}, std::nullopt), "mini");
    EXPECT_EQ(VornSuiteTelemetryBus::detectDockDropTarget(dragged, VornScreenRect {79, 0, 200, 100}, std::nullopt), std::nullopt);
    // The mini panel is still just out of reach, while the studio window covers the whole dragged
    // frame.
    EXPECT_EQ(VornSuiteTelemetryBus::detectDockDropTarget(dragged, VornScreenRect {79, 0, 200, 100}, VornScreenRect {-10, -10, 300, 300}),
              "studio");
    // The frame lies wholly inside the panel but is a single unit wide, and such a sliver is not
    // taken as a drag.
    EXPECT_EQ(VornSuiteTelemetryBus::detectDockDropTarget({0, 0, 1, 100}, VornScreenRect {-10, -10, 300, 300}, std::nullopt),
              std::nullopt);
}

TEST_F(VornSuiteTelemetryBusTest, DockHoverCarriesOnlyMiniOrStudio)
{
    // Declared before the token, so it outlives the observer that writes to it by reference.
    std::vector<std::optional<std::string>> heard;
    const auto token = bus->observeCalmDockHover([&](const std::optional<std::string>& t) { heard.push_back(t); });
    ASSERT_TRUE(token);
    bus->postCalmDockHoverTarget("mini");
    bus->postCalmDockHoverTarget(std::nullopt);
    // The capital letter makes this an unknown target. Observers still hear about it, but as no
    // target, which explains the second empty entry in the expected list.
    bus->postCalmDockHoverTarget("Studio");
    bus->postCalmDockHoverTarget("studio");
    EXPECT_EQ(heard, (std::vector<std::optional<std::string>> {"mini", std::nullopt, std::nullopt, "studio"}));
}

} // namespace
