/*
 * Pins down the names and formats that the suite's applications share: the catalogue of
 * applications, the command kinds, the JSON form of a command envelope, and the checks for
 * installed and running applications. These values pass between separate programs, so the tests
 * compare them literally and also convert them there and back. The envelope tests start from one
 * fixed moment, so the written timestamp can be compared as text. The runtime tests build desktop
 * entries and a small process directory under a temporary root instead of relying on the machine.
 */
#include "vornkit/suite/VornSuiteApp.h"

#include <set>

#include <gtest/gtest.h>

#include "VornTestEnvironment.h"
#include "ScopedEnvironmentVariable.h"
#include "vornkit/json/VornJson.h"
#include "vornkit/suite/VornSuiteAppRuntime.h"
#include "vornkit/suite/VornSuiteCLIBridge.h"
#include "vornkit/suite/VornSuiteCommandBus.h"
#include "vornkit/suite/VornSuiteLocalNotifier.h"
#include "vornkit/suite/VornSuiteCommandEnvelope.h"
#include "vornkit/suite/VornSuiteRecordError.h"

namespace {

using namespace std::chrono_literals;

TEST(VornSuiteAppTest, CatalogueHasFortyNineAppsInTheirFixedOrder)
{
    const auto& apps = VornSuiteApps::all();
    ASSERT_EQ(apps.size(), 49u);
    EXPECT_EQ(apps.front(), VornSuiteApp::vornReap);
    EXPECT_EQ(apps.at(35), VornSuiteApp::vornKelo);
    // Positions count from one, so the loop subtracts one: position 36 is index 35, the same entry
    // checked just above.
    const std::pair<std::size_t, std::string_view> fixed[] = {
        {1, "VornReap"}, {2, "VornHeap"}, {3, "VornGauge"}, {7, "VornCalm"}, {8, "VornAgenda"}, {20, "VornShell"},
        {23, "VornRiver"}, {29, "VornTune"}, {31, "VornFader"}, {32, "VornSage"}, {34, "VornQuery"}, {36, "VornKelo"}};
    for (const auto& [position, raw] : fixed) {
        EXPECT_EQ(VornSuiteApps::rawValue(apps.at(position - 1)), raw);
    }
    // Sets drop duplicates, so a size of 49 at the end proves that no two applications share a
    // symbol or a raw name.
    std::set<std::string_view> symbols;
    std::set<std::string_view> raws;
    for (VornSuiteApp app : apps) {
        symbols.insert(VornSuiteApps::symbolName(app));
        raws.insert(VornSuiteApps::rawValue(app));
        EXPECT_EQ(VornSuiteApps::fromRaw(VornSuiteApps::rawValue(app)), app);
    }
    EXPECT_EQ(symbols.size(), 49u);
    EXPECT_EQ(raws.size(), 49u);
    EXPECT_EQ(VornSuiteApps::symbolName(VornSuiteApp::vornKelo), "key.viewfinder");
}

TEST(VornSuiteAppTest, RawValuesMatchExactlyAndNamesFollowFromThem)
{
    EXPECT_EQ(VornSuiteApps::fromRaw("VornKelo"), VornSuiteApp::vornKelo);
    // Raw names are identifiers and not user input, so a difference in case alone is enough to
    // refuse them.
    EXPECT_FALSE(VornSuiteApps::fromRaw("vornkelo"));
    EXPECT_FALSE(VornSuiteApps::fromRaw("VORNKELO"));
    EXPECT_EQ(VornSuiteApps::bundleIdentifier(VornSuiteApp::vornKelo), "com.zarquelon.vornkelo");
    // The bus name keeps the capitals of the raw name, while the bundle identifier and the desktop
    // entry use lower case. Mixing up the two forms would make a lookup miss.
    EXPECT_EQ(VornSuiteApps::busName(VornSuiteApp::vornKelo), "com.zarquelon.VornKelo");
    EXPECT_EQ(VornSuiteApps::desktopEntryName(VornSuiteApp::vornShell), "com.zarquelon.vornshell.desktop");
    // The order matters, as the search for a tool tries the name ending in "-cli" first.
    EXPECT_EQ(VornSuiteApps::cliBinaryNames(VornSuiteApp::vornKelo), (std::vector<std::string> {"vornkelo-cli", "vornkelo"}));
}

TEST(VornSuiteCommandKindTest, ThisApplicationsKindsAndTheirStyles)
{
    using K = VornSuiteCommandKind;
    EXPECT_EQ(VornSuiteCommandKinds::rawValue(K::keloLockVault), "keloLockVault");
    EXPECT_EQ(VornSuiteCommandKinds::executionStyle(K::keloQuickSearch), VornSuiteCommandExecutionStyle::openUI);
    EXPECT_EQ(VornSuiteCommandKinds::executionStyle(K::keloUnlockVault), VornSuiteCommandExecutionStyle::openUI);
    EXPECT_TRUE(VornSuiteCommandKinds::isHeadlessFeature(K::keloCopyTOTP));
    EXPECT_TRUE(VornSuiteCommandKinds::isHeadlessFeature(K::keloLockVault));
    EXPECT_TRUE(VornSuiteCommandKinds::isHeadlessFeature(K::keloInjectEnv));
    EXPECT_FALSE(VornSuiteCommandKinds::fromRaw("KeloLockVault"));
    EXPECT_EQ(VornSuiteCommandKinds::styleFromRaw("overlayOrMiniUI"), VornSuiteCommandExecutionStyle::overlayOrMiniUI);
    // The five stand together, in this order.
    const auto all = VornSuiteCommandKinds::all();
    const auto first = std::find(all.begin(), all.end(), K::keloLockVault);
    ASSERT_LE(first + 5, all.end());
    EXPECT_EQ(std::vector<K>(first, first + 5),
              (std::vector<K> {K::keloLockVault, K::keloUnlockVault, K::keloQuickSearch, K::keloCopyTOTP, K::keloInjectEnv}));
    for (K kind : all) {
        // A kind whose written name cannot be read back would produce envelopes that no receiver
        // could decode.
        EXPECT_EQ(VornSuiteCommandKinds::fromRaw(VornSuiteCommandKinds::rawValue(kind)), kind);
    }
}

// This is 2026-03-01T10:15:30Z, a whole second. Encoding drops fractions, so a stamp with one
// would not survive the round trip that the tests compare.
const auto catalogueStamp = std::chrono::system_clock::time_point(std::chrono::seconds(1'772'360'130));

TEST(VornSuiteCommandEnvelopeTest, WritesOnlyTheKeysThatArePresent)
{
    const VornSuiteCommandEnvelope envelope {*VornUUID::parse("8956ADDE-87F9-49F8-9501-5B27B414E7A2"), catalogueStamp,
                                             VornSuiteApp::vornReap, VornSuiteApp::vornKelo,
                                             VornSuiteCommandKind::keloLockVault, std::nullopt, std::nullopt, std::nullopt};
    const auto json = VornJson::parse(envelope.encode());
    std::set<std::string> keys;
    for (const auto& [key, value] : json.items()) {
        keys.insert(key);
    }
    // The three empty optionals must leave no key at all, not a key with a null value.
    EXPECT_EQ(keys, (std::set<std::string> {"id", "timestamp", "sourceApp", "targetApp", "kind"}));
    EXPECT_EQ(json["timestamp"], "2026-03-01T10:15:30Z");
    EXPECT_EQ(json["id"], "8956ADDE-87F9-49F8-9501-5B27B414E7A2");
    // Equality covers the absent fields too, so a missing key has to come back as an empty
    // optional.
    EXPECT_EQ(VornSuiteCommandEnvelope::decode(envelope.encode()), envelope);
}

TEST(VornSuiteCommandEnvelopeTest, DecodesTheFixturesAndIgnoresUnknownKeys)
{
    const auto totp = VornSuiteCommandEnvelope::decode(VornTestFiles::readText(VornTestFiles::dataPath("suite/envelope-copy-totp.json")));
    EXPECT_EQ(totp.kind, VornSuiteCommandKind::keloCopyTOTP);
    EXPECT_EQ(totp.targetName, "github");
    EXPECT_EQ(totp.payload, "octo");
    EXPECT_FALSE(totp.targetPID);
    const auto kill = VornSuiteCommandEnvelope::decode(VornTestFiles::readText(VornTestFiles::dataPath("suite/envelope-kill.json")));
    EXPECT_EQ(kill.targetPID, 4242);
    EXPECT_EQ(kill.id, totp.id); // either letter case
}

TEST(VornSuiteCommandEnvelopeTest, RefusesWhatIsNotAnEnvelope)
{
    // The four fields shared by the first six texts, without braces and without a kind, so each
    // text can add its own mistake to an otherwise valid start.
    const std::string good = R"("id":"8956ADDE-87F9-49F8-9501-5B27B414E7A2","timestamp":"2026-03-01T10:15:30Z","sourceApp":"VornReap","targetApp":"VornKelo")";
    // The pid 2147483648 is one more than a signed 32-bit number can hold and must be refused, not
    // wrapped to a negative value. The pid "12" and the payload 7 have the wrong JSON type and are
    // not converted. The later texts break the id, the timestamp and the case of the source name
    // in turn, and the last three are an array, broken JSON and no text at all.
    for (const std::string& text : std::vector<std::string> {
             "{" + good + R"(,"kind":"KeloLockVault"})",
             "{" + good + R"(,"kind":"noSuchKind"})",
             "{" + good + "}",
             "{" + good + R"(,"kind":"keloLockVault","targetPID":2147483648})",
             "{" + good + R"(,"kind":"keloLockVault","targetPID":"12"})",
             "{" + good + R"(,"kind":"keloLockVault","payload":7})",
             std::string(R"({"id":"x","timestamp":"2026-03-01T10:15:30Z","sourceApp":"VornReap","targetApp":"VornKelo","kind":"keloLockVault"})"),
             std::string(R"({"id":"8956ADDE-87F9-49F8-9501-5B27B414E7A2","timestamp":"yesterday","sourceApp":"VornReap","targetApp":"VornKelo","kind":"keloLockVault"})"),
             std::string(R"({"id":"8956ADDE-87F9-49F8-9501-5B27B414E7A2","timestamp":"2026-03-01T10:15:30Z","sourceApp":"vornreap","targetApp":"VornKelo","kind":"keloLockVault"})"),
             std::string("[1]"), std::string("{"), std::string("")}) {
        SCOPED_TRACE(text);
        // Broken JSON has to surface as the same exception as a wrong field, so a reader of
        // envelopes needs to catch just one type.
        EXPECT_THROW((void)VornSuiteCommandEnvelope::decode(text), VornSuiteRecordError);
    }
}

TEST(VornSuiteCommandEnvelopeTest, AFractionOfASecondIsNotWritten)
{
    // The stamp lies 250 ms after the whole second, and the three optionals are filled so that the
    // comparison covers them as well.
    VornSuiteCommandEnvelope envelope {VornUUID::random(), catalogueStamp + 250ms, VornSuiteApp::vornReap, VornSuiteApp::vornKelo,
                                       VornSuiteCommandKind::keloQuickSearch, 77, "name", "text"};
    const auto back = VornSuiteCommandEnvelope::decode(envelope.encode());
    EXPECT_NE(back, envelope);
    // Once the fraction is removed from the original the two are equal, which shows that the
    // timestamp was the sole difference.
    envelope.timestamp = catalogueStamp;
    EXPECT_EQ(back, envelope);
}

} // namespace

namespace {

// The temporary home keeps desktop entries of the real user out of the lookup.
class VornSuiteAppRuntimeTest : public VornTempHomeTest {};

TEST_F(VornSuiteAppRuntimeTest, AnAppIsInstalledWhenItsDesktopEntryExists)
{
    VornSuiteAppRuntime runtime;
    EXPECT_FALSE(runtime.isInstalled(VornSuiteApp::vornShell));
    const auto system = root() / "system";
    std::filesystem::create_directories(system / "applications");
    VornTestFiles::writeText(system / "applications" / "com.zarquelon.vornshell.desktop", "[Desktop Entry]\n");
    // The list begins with a relative entry, and the lookup still has to reach the absolute
    // directory behind it.
    ScopedEnvironmentVariable dirs("XDG_DATA_DIRS", ("relative:" + system.string()).c_str());
    EXPECT_EQ(runtime.installedEntry(VornSuiteApp::vornShell), system / "applications" / "com.zarquelon.vornshell.desktop");

    // The user's own entry comes first.
    std::filesystem::create_directories(dataHome() / "applications");
    VornTestFiles::writeText(dataHome() / "applications" / "com.zarquelon.vornshell.desktop", "[Desktop Entry]\n");
    // The system entry is still in place, so this result shows the order of the search and not
    // just that the file was found.
    EXPECT_EQ(runtime.installedEntry(VornSuiteApp::vornShell), dataHome() / "applications" / "com.zarquelon.vornshell.desktop");
    // Neither running nor startable here: launching does nothing but report it.
    EXPECT_TRUE(runtime.launch(VornSuiteApp::vornShell));
    // No desktop entry was written for this application, so there is nothing to launch and the
    // call reports failure.
    EXPECT_FALSE(runtime.launch(VornSuiteApp::vornAtlas));
}

// The process directory is a parameter, so a small imitation of /proc can be searched instead of
// the real one.
TEST_F(VornSuiteAppRuntimeTest, AnAppRunsWhenAProcessOfThisUserCarriesItsNameInAnyCase)
{
    const auto proc = root() / "proc";
    std::filesystem::create_directories(proc / "4242");
    // The link's target need not exist: the name is taken from the link's text, and the lower-case
    // "vorngauge" has to match VornGauge.
    std::filesystem::create_symlink("/opt/suite/vorngauge", proc / "4242" / "exe");
    // Not a process number, so the scan has to get past it without failing.
    std::filesystem::create_directories(proc / "self");
    std::filesystem::create_directories(proc / "77");
    // This process has no exe link, so it can be recognised by its comm file alone, whose text
    // ends in a newline that must not spoil the match.
    VornTestFiles::writeText(proc / "77" / "comm", "VornTune\n");
    EXPECT_TRUE(VornSuiteAppRuntime::hasProcessNamed(VornSuiteApp::vornGauge, proc));
    EXPECT_TRUE(VornSuiteAppRuntime::hasProcessNamed(VornSuiteApp::vornTune, proc));
    EXPECT_FALSE(VornSuiteAppRuntime::hasProcessNamed(VornSuiteApp::vornKelo, proc));
}

TEST(VornSuiteDataChangedTest, ObserversHearOnlyTheirApp)
{
    VornSuiteLocalNotifier notifier;
    int heard = 0;
    // The callback changes a local counter through a reference, and the token is the handle needed
    // to end the subscription.
    const auto token = VornSuiteCommandBus::observeDataChanged(VornSuiteApp::vornAgenda, notifier, [&] { ++heard; });
    VornSuiteCLIBridge::postDataChanged(notifier, VornSuiteApp::vornCalm);
    VornSuiteCLIBridge::postDataChanged(notifier, VornSuiteApp::vornAgenda);
    notifier.removeObserver(token);
    VornSuiteCLIBridge::postDataChanged(notifier, VornSuiteApp::vornAgenda);
    // Three changes are posted and one is counted: the first concerns another application, and the
    // last comes after the observer was removed.
    EXPECT_EQ(heard, 1);
    // The application's part of the signal name is in lower case, unlike its raw name.
    EXPECT_EQ(VornSuiteCLIBridge::dataChangedNotificationName(VornSuiteApp::vornAgenda), "com.zarquelon.suite.datachanged.vornagenda");
}

} // namespace
