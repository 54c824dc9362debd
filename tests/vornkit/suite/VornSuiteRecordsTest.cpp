/*
 * Decodes the suite's status records from fixture files and checks what decoding, the make
 * functions, the derived figures and encoding do with good and bad values. The usual path for a
 * bad value is fixture to Json, one changed key, then expectMalformed, which dumps the Json,
 * decodes it and demands a malformed error under the given key. Good records are also encoded and
 * decoded again to show that nothing is lost. Freshness depends on the record's age and on a live
 * sender, so that test sets senderPID itself. The later tests cover overflowing numbers, dates
 * outside the clock's range and non-finite numbers on writing.
 */
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "VornTestEnvironment.h"
#include "vornkit/suite/VornAgendaLiveStatus.h"
#include "vornkit/suite/VornCalmLiveStatus.h"
#include "vornkit/suite/VornScreenRect.h"
#include "vornkit/suite/VornLiveActivityTile.h"
#include "vornkit/suite/VornSuiteCLIBridge.h"
#include "vornkit/suite/VornSuiteCommandEnvelope.h"
#include "vornkit/suite/VornHeapLiveStatus.h"
#include "vornkit/suite/VornFaderAudioAppItem.h"
#include "vornkit/suite/VornFaderLiveStatus.h"
#include "vornkit/suite/VornTuneLiveStatus.h"
#include "vornkit/suite/VornGaugeLiveStatus.h"
#include "vornkit/suite/VornReapLiveStatus.h"
#include "vornkit/suite/VornSuiteRecordCoding.h"
#include "vornkit/suite/VornSuiteRecordError.h"

namespace {

using namespace std::chrono_literals;
using Json = VornJson::Json;
// This is 2026-03-01T10:15:30Z, the timestamp expected from the heap and calm fixtures. The
// freshness test measures ages from it rather than from the current time, so its result does not
// depend on when it runs.
const auto recordStamp = std::chrono::system_clock::time_point(std::chrono::seconds(1'772'360'130));

// Parses the file anew on each call, so a test can erase or overwrite keys without disturbing
// another copy.
Json fixture(const std::string& name)
{
    return VornJson::parse(VornTestFiles::readText(VornTestFiles::dataPath("suite/" + name)));
}

// Passes when decoding throws a VornSuiteRecordError of the malformed case whose key equals the
// given one. Nested values are named by a dotted path such as offloadProgress.livePressure. An
// exception of another type is not caught here, so GoogleTest reports it as a failure of the
// calling test.
template <class Record>
void expectMalformed(const Json& json, const std::string& key)
{
    try {
        (void)Record::decode(json.dump());
        // Reaching this line means the bad record was accepted; the dumped text shows which
        // variant it was, since one test calls this helper several times.
        ADD_FAILURE() << "decoded " << json.dump();
    } catch (const VornSuiteRecordError& e) {
        EXPECT_EQ(e.errorCase(), VornSuiteRecordError::Case::malformed);
        EXPECT_EQ(e.key(), key) << e.what();
    }
}

// Returns the PID of a child that has already ended. The waitpid call matters: an ended child that
// nobody has waited for stays in the process table as a zombie, and a probe for its PID would
// still find it.
pid_t exitedProcess()
{
    const pid_t child = ::fork();
    // The child leaves through _exit, which skips the exit handlers and stream buffers it
    // inherited, so it can neither print the parent's pending output again nor run the remaining
    // tests.
    if (child == 0) {
        ::_exit(0);
    }
    ::waitpid(child, nullptr, 0);
    return child;
}

TEST(VornHeapLiveStatusTest, DecodesTheSnapshotAndItsFigures)
{
    const auto heap = VornHeapLiveStatus::decode(fixture("heap-live.json").dump());
    EXPECT_EQ(heap.timestamp, recordStamp);
    EXPECT_EQ(heap.senderPID, 4242);
    EXPECT_EQ(heap.physicalTotalBytes, 17179869184);
    EXPECT_DOUBLE_EQ(heap.usedPercent, 69.8);
    EXPECT_EQ(heap.pressureLevel, "warning");
    EXPECT_EQ(heap.diskPoolNames, std::vector<std::string> {"pool-a"});
    EXPECT_EQ(heap.frozenPIDs, std::vector<std::int32_t> {777});
    EXPECT_TRUE(heap.hasVirtualDiskExpansion());
    // The two byte totals are derived rather than stored: the saturation test below shows that
    // they add the disk pool and sparse disk figures.
    EXPECT_EQ(heap.totalVirtualPoolCapacityBytes(), 12000000000);
    EXPECT_EQ(heap.totalVirtualDiskActualBytes(), 3000000000);
    ASSERT_TRUE(heap.offloadProgress);
    // Decoding keeps what was written, out of range or not.
    EXPECT_EQ(heap.offloadProgress->totalSteps, 0);
    // The fraction stays at 1.7 and the step total at 0, because limits are applied by make and
    // not by decode for this record.
    EXPECT_DOUBLE_EQ(heap.offloadProgress->fractionCompleted, 1.7);
    EXPECT_EQ(heap.offloadProgress->frozenAppNames, (std::vector<std::string> {"Foo", "Bar"}));
    // Comparing whole records after a round trip covers the fields that have no expectation of
    // their own above.
    EXPECT_EQ(VornHeapLiveStatus::decode(heap.encode()), heap);
}

TEST(VornHeapLiveStatusTest, RequiredKeysNullsAndNestedProgress)
{
    const Json good = fixture("heap-live.json");
    Json missing = good;
    missing.erase("healthScore");
    expectMalformed<VornHeapLiveStatus>(missing, "healthScore");
    // A required key set to null is refused under the same key as a missing one, so null cannot
    // pass as a zero score.
    Json null = good;
    null["healthScore"] = nullptr;
    expectMalformed<VornHeapLiveStatus>(null, "healthScore");
    Json incomplete = good;
    incomplete["offloadProgress"].erase("livePressure");
    expectMalformed<VornHeapLiveStatus>(incomplete, "offloadProgress.livePressure");
    // Keys are matched with their exact case: senderpid does not stand in for senderPID, and the
    // error names the missing spelling.
    Json wrongCase = good;
    wrongCase.erase("senderPID");
    wrongCase["senderpid"] = 1;
    expectMalformed<VornHeapLiveStatus>(wrongCase, "senderPID");
    Json tooBig = good;
    // 2147483648 is one more than a signed 32-bit integer holds. It has to be refused, since
    // narrowing it would give -2147483648, a different PID.
    tooBig["senderPID"] = 2147483648LL;
    expectMalformed<VornHeapLiveStatus>(tooBig, "senderPID");
    Json badPid = good;
    // One bad element refuses the whole list. The error names the list's key without an index,
    // although the first element, 1, is valid.
    badPid["frozenPIDs"] = Json::array({1, 3000000000LL});
    expectMalformed<VornHeapLiveStatus>(badPid, "frozenPIDs");

    // For an optional nested record, null and a missing key mean the same on reading. On writing,
    // the key is left out rather than written as null.
    Json noProgress = good;
    noProgress["offloadProgress"] = nullptr;
    EXPECT_FALSE(VornHeapLiveStatus::decode(noProgress.dump()).offloadProgress);
    noProgress.erase("offloadProgress");
    const auto heap = VornHeapLiveStatus::decode(noProgress.dump());
    EXPECT_FALSE(heap.offloadProgress);
    EXPECT_FALSE(VornJson::parse(heap.encode()).contains("offloadProgress"));
}

// Building progress through make brings it into range: a step total of 0 becomes 1, and fractions
// of 1.7 and -0.2 become 1.0 and 0.0.
TEST(VornHeapLiveStatusTest, MadeProgressIsNormalisedButDecodedProgressIsNot)
{
    VornHeapOffloadLiveProgress values;
    values.totalSteps = 0;
    values.fractionCompleted = 1.7;
    auto made = VornHeapOffloadLiveProgress::make(values);
    EXPECT_EQ(made.totalSteps, 1);
    EXPECT_EQ(made.fractionCompleted, 1.0);
    values.fractionCompleted = -0.2;
    EXPECT_EQ(VornHeapOffloadLiveProgress::make(values).fractionCompleted, 0.0);
    // Every comparison with NaN is false, so a plain range check can let it through; make has to
    // turn it into 0.0.
    values.fractionCompleted = std::nan("");
    EXPECT_EQ(VornHeapOffloadLiveProgress::make(values).fractionCompleted, 0.0);
}

// Adding 10 to the largest 64-bit integer, or -10 to the smallest, would be undefined signed
// overflow, so the sums stop at the limit instead.
TEST(VornHeapLiveStatusTest, ByteSumsSaturateAndEqualityFollowsTheValues)
{
    VornHeapLiveStatus heap;
    heap.diskPoolVirtualBytes = std::numeric_limits<std::int64_t>::max();
    heap.sparseDiskVirtualBytes = 10;
    heap.diskPoolActualDiskBytes = std::numeric_limits<std::int64_t>::min();
    heap.sparseDiskActualBytes = -10;
    EXPECT_EQ(heap.totalVirtualPoolCapacityBytes(), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(heap.totalVirtualDiskActualBytes(), std::numeric_limits<std::int64_t>::min());
    // Expansion is judged by the mounted or active counts, not by bytes: huge byte figures with
    // zero counts give false, and a single RAM disk is enough for true.
    EXPECT_FALSE(heap.hasVirtualDiskExpansion());
    heap.mountedRAMDiskCount = 1;
    EXPECT_TRUE(heap.hasVirtualDiskExpansion());

    // NaN is unequal to itself, so a record holding one does not even equal itself. Code that
    // compares records to detect changes will see a change each time. JSON has no spelling for NaN
    // either, hence the throw.
    heap.usedPercent = std::nan("");
    EXPECT_FALSE(heap == heap);
    EXPECT_THROW((void)heap.encode(), VornSuiteRecordError);
}

// A record is fresh when its age is within the limit and its sender is a running process. The age
// cases use the test's own PID, so that only the age can decide; the later cases keep the age at
// zero, so that only the sender can.
TEST(VornSuiteFreshnessTest, AgeAndSenderLiveness)
{
    VornReapLiveStatus reap = VornReapLiveStatus::decode(fixture("reap-live.json").dump());
    reap.senderPID = static_cast<std::int32_t>(::getpid());
    // A record stamped five seconds ahead of the reader's clock is still accepted. The limit
    // itself is included, so an age of 10 s passes and 10.5 s fails; the half second shows that
    // ages are not cut to whole seconds.
    EXPECT_TRUE(reap.isFresh(recordStamp - 5s, 10));
    EXPECT_TRUE(reap.isFresh(recordStamp + 10s, 10));
    EXPECT_FALSE(reap.isFresh(recordStamp + 10s + 500ms, 10));
    // A limit that is not a number makes the record stale instead of leaving it without a limit.
    EXPECT_FALSE(reap.isFresh(recordStamp, std::nan("")));
    // Zero and negative numbers name process groups to kill(2), not a single process, so a plain
    // liveness probe could succeed for them. They have to count as no sender.
    reap.senderPID = 0;
    EXPECT_FALSE(reap.isFresh(recordStamp, 10));
    reap.senderPID = -5;
    EXPECT_FALSE(reap.isFresh(recordStamp, 10));
    reap.senderPID = exitedProcess();
    EXPECT_FALSE(reap.isFresh(recordStamp, 10));
    // Process 1 belongs to another user unless the tests run as root; either way it exists.
    reap.senderPID = 1;
    EXPECT_TRUE(reap.isFresh(recordStamp, 10));
}

TEST(VornGaugeLiveStatusTest, OptionalReadingsAndTheHeadlineTemperature)
{
    const auto gauge = VornGaugeLiveStatus::decode(fixture("gauge-live.json").dump());
    EXPECT_EQ(gauge.cpuTotalPercent, 42.0);
    EXPECT_FALSE(gauge.cpuTempCelsius);
    EXPECT_FALSE(gauge.fanMaxRPM);
    // The fixture has no CPU temperature, yet a headline is still found, so the figure falls back
    // to another reading.
    EXPECT_EQ(gauge.headlineTempCelsius(), 47.5);
    const auto json = VornJson::parse(gauge.encode());
    // Readings that are absent must stay absent in the output. Writing them as 0 would look like a
    // real measurement to a reader.
    for (const char* key : {"cpuTempCelsius", "fanMaxRPM", "systemWatts", "nvmeHealthPercent"}) {
        EXPECT_FALSE(json.contains(key)) << key;
    }
    // With no temperature at all the headline is empty. A GPU reading of 60 alone is used, and
    // once the CPU reads 70 the headline is 70.
    VornGaugeLiveStatus bare;
    EXPECT_FALSE(bare.headlineTempCelsius());
    bare.gpuTempCelsius = 60;
    EXPECT_EQ(bare.headlineTempCelsius(), 60);
    bare.cpuTempCelsius = 70;
    EXPECT_EQ(bare.headlineTempCelsius(), 70);

    // Integer fields refuse a fraction rather than rounding it, so 2.5 does not become a score of
    // 2 or 3.
    Json fraction = fixture("gauge-live.json");
    fraction["healthScore"] = 2.5;
    expectMalformed<VornGaugeLiveStatus>(fraction, "healthScore");
}

TEST(VornReapLiveStatusTest, DecodesAndRefusesAFractionalCount)
{
    const auto reap = VornReapLiveStatus::decode(fixture("reap-live.json").dump());
    EXPECT_EQ(reap.problematicCount, 3);
    EXPECT_EQ(reap.autoFrozenPIDs, (std::vector<std::int32_t> {900, 901}));
    EXPECT_EQ(reap.activeFocusProfileName, "Deep work");
    EXPECT_EQ(VornReapLiveStatus::decode(reap.encode()), reap);
    Json bad = fixture("reap-live.json");
    bad["totalProcessCount"] = 2.5;
    expectMalformed<VornReapLiveStatus>(bad, "totalProcessCount");
}

TEST(VornFaderLiveStatusTest, ReadsValuesAsWrittenAndCountsChannels)
{
    const auto fader = VornFaderLiveStatus::decode(fixture("fader-live.json").dump());
    EXPECT_EQ(fader.masterVolume, 1.5);
    EXPECT_EQ(fader.channels.at(1).volume, 2.5);
    EXPECT_EQ(fader.activePlayingCount(), 1);
    EXPECT_EQ(fader.mutedCount(), 2);
    EXPECT_EQ(VornFaderLiveStatus::decode(fader.encode()), fader);
    // decode keeps the master volume of 1.5, while make limits it to 1.0. A single channel may go
    // higher: make cuts 2.5 to 2.0 below.
    EXPECT_EQ(VornFaderLiveStatus::make(fader).masterVolume, 1.0);

    VornFaderAudioAppItem item;
    item.volume = 2.5;
    item.rmsLevel = -0.2f;
    EXPECT_EQ(VornFaderAudioAppItem::make(item).volume, 2.0);
    EXPECT_EQ(VornFaderAudioAppItem::make(item).rmsLevel, 0.0f);
    item.volume = -0.1;
    EXPECT_EQ(VornFaderAudioAppItem::make(item).volume, 0.0);
    // A volume that is not a number is taken as silence, not kept or clamped to the top.
    item.volume = std::nan("");
    EXPECT_EQ(VornFaderAudioAppItem::make(item).volume, 0.0);

    // The list itself is required, but it may be empty, in which case both counts are 0. A fault
    // inside a channel is reported as channels.rmsLevel, without saying which channel.
    Json noChannels = fixture("fader-live.json");
    noChannels.erase("channels");
    expectMalformed<VornFaderLiveStatus>(noChannels, "channels");
    Json badChannel = fixture("fader-live.json");
    badChannel["channels"][0].erase("rmsLevel");
    expectMalformed<VornFaderLiveStatus>(badChannel, "channels.rmsLevel");
    Json empty = fixture("fader-live.json");
    empty["channels"] = Json::array();
    const auto silent = VornFaderLiveStatus::decode(empty.dump());
    EXPECT_EQ(silent.activePlayingCount(), 0);
    EXPECT_EQ(silent.mutedCount(), 0);
}

// Progress is elapsed time over duration, limited to 1.0 when the elapsed time runs past the end.
// A duration of 0 gives 0.0, which avoids dividing by zero.
TEST(VornTuneLiveStatusTest, Progress)
{
    auto tune = VornTuneLiveStatus::decode(fixture("tune-live.json").dump());
    EXPECT_DOUBLE_EQ(tune.progress(), 0.25);
    tune.elapsedSeconds = 500;
    EXPECT_EQ(tune.progress(), 1.0);
    tune.durationSeconds = 0;
    EXPECT_EQ(tune.progress(), 0.0);
    // The two bad values are set on an already decoded record and corrected by make: a volume of 3
    // becomes 1.0 and an elapsed time of -1 becomes 0.0.
    tune.volume = 3;
    tune.elapsedSeconds = -1;
    const auto made = VornTuneLiveStatus::make(tune);
    EXPECT_EQ(made.volume, 1.0);
    EXPECT_EQ(made.elapsedSeconds, 0.0);
    tune.volume = std::nan("");
    EXPECT_EQ(VornTuneLiveStatus::make(tune).volume, 0.0);
}

// This record is more lenient than the heap one: keys missing from the minimal file take the
// struct's defaults. A missing timestamp, a wrong type or a PID beyond 32 bits still refuses it.
TEST(VornCalmLiveStatusTest, MissingKeysTakeDefaultsAndValuesAreForcedIntoRange)
{
    const auto bare = VornCalmLiveStatus::decode(fixture("calm-minimal.json").dump());
    // A default-constructed record plus the stamp and the PID must equal the decoded one, so a
    // default that differs between the struct and the decoder shows up here.
    VornCalmLiveStatus expected;
    expected.timestamp = recordStamp;
    expected.senderPID = 4242;
    EXPECT_EQ(bare, expected);
    EXPECT_EQ(bare.sessionModeRaw, "pomodoro25");
    EXPECT_EQ(bare.remainingSeconds, 1500);
    EXPECT_EQ(bare.progress(), 0.0);

    const auto calm = VornCalmLiveStatus::decode(fixture("calm-live.json").dump());
    EXPECT_EQ(calm.sessionModeRaw, "pomodoro25");
    EXPECT_EQ(calm.focusScorePercent, 100);
    EXPECT_EQ(calm.todayProductiveSeconds, 0.0);
    EXPECT_EQ(calm.lockedAppsCount, 0);
    EXPECT_DOUBLE_EQ(calm.progress(), 0.75);
    const auto json = VornJson::parse(calm.encode());
    EXPECT_TRUE(json.contains("activeTaskTitle"));
    EXPECT_FALSE(json.contains("activeTaskID"));

    // make raises -30 remaining seconds to 0 and a total of 0 to 1. Progress is the share of the
    // total already used up, so nothing left of 1 second gives 1.0, and the minimum total keeps
    // the division defined.
    VornCalmLiveStatus values;
    values.remainingSeconds = -30;
    values.totalSeconds = 0;
    values.focusScorePercent = -5;
    const auto made = VornCalmLiveStatus::make(values);
    EXPECT_EQ(made.remainingSeconds, 0);
    EXPECT_EQ(made.totalSeconds, 1);
    EXPECT_EQ(made.focusScorePercent, 0);
    EXPECT_EQ(made.progress(), 1.0);

    Json wrongType = fixture("calm-minimal.json");
    // A number written as a string is not converted. Defaults apply to a missing key, not to one
    // of the wrong type.
    wrongType["lockedAppsCount"] = "3";
    expectMalformed<VornCalmLiveStatus>(wrongType, "lockedAppsCount");
    Json bigPid = fixture("calm-minimal.json");
    bigPid["senderPID"] = 3000000000LL;
    expectMalformed<VornCalmLiveStatus>(bigPid, "senderPID");
    Json noStamp = fixture("calm-minimal.json");
    noStamp.erase("timestamp");
    expectMalformed<VornCalmLiveStatus>(noStamp, "timestamp");
}

TEST(VornAgendaLiveStatusTest, DefaultsRangesAndFrames)
{
    const auto agenda = VornAgendaLiveStatus::decode(fixture("agenda-live.json").dump());
    EXPECT_EQ(agenda.openTodayCount, 4);
    EXPECT_EQ(agenda.overdueCount, 0);
    EXPECT_EQ(agenda.dailyCapacityMinutes, 30);
    EXPECT_EQ(agenda.nextBestTaskMinutes, 5);
    ASSERT_TRUE(agenda.miniPanelFrame);
    EXPECT_EQ(agenda.miniPanelFrame->width, -10); // read as written
    EXPECT_FALSE(agenda.studioWindowFrame);
    // make turns the negative width into 0, while the decoded frame above keeps its -10.
    EXPECT_EQ(VornScreenRect::make(0, 0, -10, 5).width, 0);
    const auto json = VornJson::parse(agenda.encode());
    EXPECT_FALSE(json.contains("studioWindowFrame"));
    EXPECT_EQ(VornAgendaLiveStatus::decode(agenda.encode()), agenda);

    // The minimal calm file also serves as a minimal agenda file, because the agenda's own keys
    // may be missing and then take their defaults.
    const auto bare = VornAgendaLiveStatus::decode(fixture("calm-minimal.json").dump());
    EXPECT_EQ(bare.dailyCapacityMinutes, 360);
    EXPECT_EQ(bare.nextBestTaskMinutes, 25);
    Json noHeight = fixture("agenda-live.json");
    noHeight["miniPanelFrame"].erase("height");
    expectMalformed<VornAgendaLiveStatus>(noHeight, "miniPanelFrame.height");
}

} // namespace

namespace {

// Inputs the fuzzers found: a number too large for a double once escaped the decoders as a foreign exception.
TEST(VornSuiteRecordFuzzFindingsTest, OverflowingNumbersAreMalformedRecords)
{
    const auto text = [](const char* name) { return VornTestFiles::readText(VornTestFiles::dataPath(std::string("suite/fuzz/") + name)); };
    EXPECT_THROW((void)VornSuiteCommandEnvelope::decode(text("envelope-number-overflow.json")), VornSuiteRecordError);
    EXPECT_THROW((void)VornLiveActivityTile::decode(text("tile-number-overflow.json")), VornSuiteRecordError);
    EXPECT_THROW((void)VornHeapLiveStatus::decode(text("record-number-overflow.json")), VornSuiteRecordError);
    // The overflowing number sits under a key the record does not use, and the record is refused
    // all the same. 1E999 is beyond the largest double, about 1.8E308.
    EXPECT_THROW((void)VornCalmLiveStatus::decode(R"({"timestamp":"2026-03-01T10:15:30Z","senderPID":1,"x":1E999})"),
                 VornSuiteRecordError);
    // The command-line bridge does not throw for the same number: the summary falls back to the
    // text as given, and the path lookup returns nothing.
    EXPECT_EQ(VornSuiteCLIBridge::extractSummary("1E999", "", "tool", 0), "1E999");
    EXPECT_FALSE(VornSuiteCLIBridge::parsePathAndSQL(R"({"path":1E999})", std::nullopt));
}

// Dates read as years 0001-9999; the clock the records are compared with holds only 1677-2262.
TEST(VornSuiteRecordFuzzFindingsTest, DatesTheClockCannotHoldAreMalformedRecords)
{
    const auto text = [](const char* name) { return VornTestFiles::readText(VornTestFiles::dataPath(std::string("suite/fuzz/") + name)); };
    EXPECT_THROW((void)VornSuiteCommandEnvelope::decode(text("envelope-year-1013.json")), VornSuiteRecordError);
    EXPECT_THROW((void)VornLiveActivityTile::decode(text("tile-year-4052.json")), VornSuiteRecordError);
    // The system clock here counts nanoseconds in a signed 64-bit integer, which reaches about
    // 9223372036.85 seconds either side of 1970. The two middle dates are the first whole seconds
    // outside that range, at -9223372037 and 9223372037; the outer two are the ends of the
    // readable years.
    for (const char* date : {"0001-01-01T00:00:00Z", "1677-09-21T00:12:43Z", "2262-04-11T23:47:17Z", "9999-12-31T23:59:59Z"}) {
        Json heap = fixture("heap-live.json");
        heap["timestamp"] = date;
        expectMalformed<VornHeapLiveStatus>(heap, "timestamp");
    }
    Json heap = fixture("heap-live.json");
    // One second earlier is 9223372036 seconds after 1970, the last whole second that fits, so it
    // has to decode.
    heap["timestamp"] = "2262-04-11T23:47:16Z";
    EXPECT_NO_THROW((void)VornHeapLiveStatus::decode(heap.dump()));
}

} // namespace

// A number JSON cannot spell is refused when writing, named by its key; inside a nested record or a list of them
// the outer key comes first, as it does when reading.
TEST(VornSuiteRecordEncodingTest, ANonFiniteNumberIsUnencodableUnderItsKey)
{
    const double nan = std::nan("");
    const double inf = std::numeric_limits<double>::infinity();
    // Returns the key named by the error. If encoding succeeds it returns the word encoded, which
    // matches no expected key, so the failure message says what happened.
    const auto unencodableKey = [](const auto& record) -> std::string {
        try {
            (void)record.encode();
        } catch (const VornSuiteRecordError& e) {
            EXPECT_EQ(e.errorCase(), VornSuiteRecordError::Case::unencodable);
            return e.key();
        }
        return "encoded";
    };
    auto heap = VornHeapLiveStatus::decode(fixture("heap-live.json").dump());
    heap.usedPercent = nan;
    EXPECT_EQ(unencodableKey(heap), "usedPercent");
    // The first bad number is put right before the nested one is broken; otherwise the error could
    // still name usedPercent.
    heap.usedPercent = 1;
    heap.offloadProgress->fractionCompleted = inf;
    EXPECT_EQ(unencodableKey(heap), "offloadProgress.fractionCompleted");
    auto fader = VornFaderLiveStatus::decode(fixture("fader-live.json").dump());
    // The list adds its key but no index, so the second channel is reported as channels.volume,
    // just as on reading.
    fader.channels.at(1).volume = -inf;
    EXPECT_EQ(unencodableKey(fader), "channels.volume");
    auto agenda = VornAgendaLiveStatus::decode(fixture("agenda-live.json").dump());
    agenda.miniPanelFrame->x = nan;
    EXPECT_EQ(unencodableKey(agenda), "miniPanelFrame.x");
    auto gauge = VornGaugeLiveStatus::decode(fixture("gauge-live.json").dump());
    gauge.cpuTempCelsius = nan;
    EXPECT_EQ(unencodableKey(gauge), "cpuTempCelsius");
    auto tile = VornLiveActivityTile::decode(VornTestFiles::readText(VornTestFiles::dataPath("suite/tile-kelo.json")));
    tile.progress = inf;
    EXPECT_EQ(unencodableKey(tile), "progress");
}
