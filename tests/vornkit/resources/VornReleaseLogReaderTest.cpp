/*
 * Loads logs with one JSON object per line and checks how the records are filtered, ordered and
 * filled with defaults. Records come back in reverse order of the lines, so the entry written last
 * is first, and input that cannot be read gives an empty list instead of an exception. The later
 * tests look at single records: the choice of text for a language, the short date, and the way to
 * JSON and back.
 */
#include "vornkit/resources/VornReleaseLogReader.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "VornTestEnvironment.h"

namespace fs = std::filesystem;

namespace {

fs::path fixture(const std::string& name)
{
    return VornTestFiles::dataPath("resources/" + name);
}

std::vector<std::string> summaries(const std::vector<VornReleaseLogRecord>& records)
{
    std::vector<std::string> list;
    for (const auto& record : records) {
        list.push_back(record.summary);
    }
    return list;
}

} // namespace

class VornReleaseLogReaderTest : public VornTempHomeTest {};

TEST_F(VornReleaseLogReaderTest, FiltersByAppIgnoringCaseNewestFirst)
{
    const auto records = VornReleaseLogReader::load(fixture("apps.jsonl"), std::string("VORNKELO"));
    EXPECT_EQ(summaries(records), (std::vector<std::string> {"", "Second", "First"}));
    ASSERT_EQ(records.size(), 3u);
    // The order is reversed, so the last index holds the oldest record.
    const auto& first = records[2];
    EXPECT_EQ(first.fromVersion, "0.9.0");
    EXPECT_EQ(first.fromBuild, 90);
    EXPECT_EQ(first.bumpKind, "major");
    EXPECT_EQ(first.details, (std::vector<std::string> {"one", "two"}));
    EXPECT_EQ(first.gitCommit, "abc1234");
    // The id joins the timestamp, the app, the new version and the new build with hyphens.
    EXPECT_EQ(first.id(), "2025-03-07T10:00:00Z-VornKelo-1.0.0-100");
    EXPECT_EQ(first.shortDate(), "2025-03-07");
    // Null keys take the defaults.
    EXPECT_EQ(records[0].toVersion, "1.0.0");
    EXPECT_TRUE(records[0].details.empty());
}

TEST_F(VornReleaseLogReaderTest, WithoutAppNameEveryDecodableRecordLastLineFirst)
{
    const auto records = VornReleaseLogReader::load(fixture("apps.jsonl"), std::nullopt);
    EXPECT_EQ(summaries(records), (std::vector<std::string> {"", "Elsewhere", "Second", "First"}));
}

TEST_F(VornReleaseLogReaderTest, EmptyObjectTakesEveryDefault)
{
    const auto records = VornReleaseLogReader::load(fixture("empty-object.jsonl"), std::nullopt);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0], VornReleaseLogRecord {});
    EXPECT_EQ(records[0].fromVersion, "0.0.0");
    EXPECT_EQ(records[0].toBuild, 100);
    EXPECT_EQ(records[0].section, "Changed");
    // Timestamp and app are empty by default, and their hyphens remain: two bare ones, then 1.0.0
    // and 100.
    EXPECT_EQ(records[0].id(), "--1.0.0-100");
    EXPECT_EQ(records[0].shortDate(), "");
}

TEST_F(VornReleaseLogReaderTest, ProblemsGiveNoRecordsRatherThanErrors)
{
    EXPECT_TRUE(VornReleaseLogReader::load(root() / "missing.jsonl", std::nullopt).empty());
    // The path exists but is a folder, so a check for existence alone would not be enough.
    EXPECT_TRUE(VornReleaseLogReader::load(makeFolder("folder.jsonl"), std::nullopt).empty());
    const fs::path empty = root() / "empty.jsonl";
    VornTestFiles::writeText(empty, "");
    EXPECT_TRUE(VornReleaseLogReader::load(empty, std::nullopt).empty());
    const fs::path latin1 = root() / "latin1.jsonl";
    // The byte E9 is é in Latin-1 but is not valid UTF-8 in front of a quote. It voids the whole
    // file: the second line is fine by itself and is still not returned.
    VornTestFiles::writeText(latin1, "{\"app\":\"VornKelo\",\"summary\":\"caf\xE9\"}\n{\"app\":\"VornKelo\"}\n");
    EXPECT_TRUE(VornReleaseLogReader::load(latin1, std::nullopt).empty());
}

TEST_F(VornReleaseLogReaderTest, LoadsFromTheResourceFolder)
{
    const fs::path resources = makeFolder("resources");
    // There is no log in the folder yet, which counts as an empty log and not as an error.
    EXPECT_TRUE(VornReleaseLogReader::loadBundled(std::string("VornKelo"), resources).empty());
    fs::copy_file(fixture("apps.jsonl"), resources / "release-log.jsonl");
    EXPECT_EQ(VornReleaseLogReader::loadBundled(std::string("other"), resources).size(), 1u);
}

TEST_F(VornReleaseLogReaderTest, ShippedReleaseLogDescribesThisVersion)
{
    const auto records = VornReleaseLogReader::load(VornTestFiles::sourcePath("resources/release-log.jsonl"),
                                                    std::string("VornKelo"));
    ASSERT_FALSE(records.empty());
    // The newest VornKelo entry has to name the version being built, so raising the version also
    // means adding a line for it after the existing ones.
    EXPECT_EQ(records.front().toVersion, VORNKELO_VERSION);
    EXPECT_FALSE(records.front().summary.empty());
    EXPECT_FALSE(records.front().localizedSummary(VornLanguage::tr).empty());
}

TEST(VornReleaseLogRecordTest, LanguageFallsBackThroughParentAndEnglish)
{
    const auto records = VornReleaseLogReader::load(fixture("languages.jsonl"), std::nullopt);
    ASSERT_EQ(records.size(), 3u);
    const auto& withParent = records[2];
    const auto& emptyOwn = records[1];
    const auto& chinese = records[0];

    // Both kinds of Portuguese give the Brazilian text here, while French, which has no such
    // relative in this record, ends at English.
    EXPECT_EQ(withParent.localizedSummary(VornLanguage::ptPT), "brasileiro");
    EXPECT_EQ(withParent.localizedSummary(VornLanguage::ptBR), "brasileiro");
    EXPECT_EQ(withParent.localizedSummary(VornLanguage::fr), "english");
    EXPECT_EQ(withParent.localizedDetails(VornLanguage::tr), (std::vector<std::string> {"first line", "second line"}));
    // For the same record and language the summary goes on to English, while the details stay an
    // empty list. One result does not tell the other.
    EXPECT_EQ(emptyOwn.localizedSummary(VornLanguage::ptPT), "english");
    EXPECT_EQ(emptyOwn.localizedDetails(VornLanguage::ptPT), std::vector<std::string> {});
    // Traditional Chinese takes the simplified text ahead of the base text, which is what
    // Portuguese gets from this record.
    EXPECT_EQ(chinese.localizedSummary(VornLanguage::zhHant), "简体");
    EXPECT_EQ(chinese.localizedSummary(VornLanguage::ptPT), "base");
    EXPECT_EQ(chinese.localizedSummary(VornLanguage::de), "deutsch");
}

TEST(VornReleaseLogRecordTest, ShortDateAndEncoding)
{
    VornReleaseLogRecord record;
    record.timestamp = "2025";
    // A timestamp shorter than ten characters is returned whole, while the full one further down
    // would be cut to 2025-03-07.
    EXPECT_EQ(record.shortDate(), "2025");
    record.timestamp = "2025-03-07T10:00:00Z";
    record.summaryI18n = {{"tr", "özet"}};
    record.detailsI18n = {{"de", {"a", "b"}}};
    const nlohmann::json json = record;
    // Three fields were set above, so the count shows that fields left at their defaults are
    // written as well. A field added to the encoding changes this number.
    EXPECT_EQ(json.size(), 13u);
    EXPECT_TRUE(json.contains("summary_i18n"));
    EXPECT_TRUE(json.contains("details_i18n"));
    EXPECT_EQ(json.get<VornReleaseLogRecord>(), record);
}
