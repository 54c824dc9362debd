#include "kelo/core/models/CustomSecretField.h"
#include "kelo/core/models/EnvEntry.h"
#include "kelo/core/models/PasswordHistoryEntry.h"
#include "kelo/core/models/VaultAttachment.h"

#include <functional>

#include "ModelTestSupport.h"

using namespace ModelTest;
using Case = VaultDecodingError::Case;

namespace {

// One strict record: a valid JSON object, its decoder, and for every key a value of the wrong type.
struct StrictRecord {
    const char* name;
    Json valid;
    std::function<void(const Json&)> decode;
    std::vector<std::pair<const char*, Json>> wrongValues;
};

std::vector<StrictRecord> strictRecords()
{
    const char* id = "10000000-0000-4000-8000-000000000001";
    return {
        {"EnvEntry",
         {{"id", id}, {"key", "A"}, {"value", "1"}, {"isSecret", false}, {"comment", ""}},
         [](const Json& j) { (void)EnvEntry::fromJson(j); },
         {{"id", "nope"}, {"key", 1}, {"value", false}, {"isSecret", "true"}, {"comment", Json::array()}}},
        {"CustomSecretField",
         {{"id", id}, {"label", "PIN"}, {"value", "0000"}, {"isConcealed", true}},
         [](const Json& j) { (void)CustomSecretField::fromJson(j); },
         {{"id", 1}, {"label", true}, {"value", 0}, {"isConcealed", 1}}},
        {"PasswordHistoryEntry",
         {{"id", id}, {"value", "old"}, {"changedAt", "2025-01-01T00:00:00Z"}},
         [](const Json& j) { (void)PasswordHistoryEntry::fromJson(j); },
         {{"id", "10000000000040008000000000000001"}, {"value", 5}, {"changedAt", "2025-01-01 00:00:00"}}},
        {"VaultAttachment",
         {{"id", id},
          {"filename", "a.txt"},
          {"mimeType", "text/plain"},
          {"sizeBytes", 2},
          {"sha256", "00"},
          {"data", "aGk="},
          {"addedAt", "2025-01-01T00:00:00Z"}},
         [](const Json& j) { (void)VaultAttachment::fromJson(j); },
         {{"id", Json::object()},
          {"filename", 3},
          {"mimeType", nullptr},
          {"sizeBytes", "2"},
          {"sha256", 0},
          {"data", "aGk"},
          {"addedAt", 1}}},
    };
}

} // namespace

TEST(ItemPartsTest, ValidRecordsDecode)
{
    for (const StrictRecord& record : strictRecords()) {
        SCOPED_TRACE(record.name);
        EXPECT_NO_THROW(record.decode(record.valid));
    }
}

TEST(ItemPartsTest, EveryKeyIsRequiredAndTyped)
{
    for (const StrictRecord& record : strictRecords()) {
        for (const auto& [key, wrong] : record.wrongValues) {
            SCOPED_TRACE(std::string(record.name) + "." + key);
            Json missing = record.valid;
            missing.erase(key);
            EXPECT_EQ(decodingFailure([&] { record.decode(missing); }), Case::keyNotFound);
            Json null = record.valid;
            null[key] = nullptr;
            EXPECT_EQ(decodingFailure([&] { record.decode(null); }), Case::valueNotFound);
            Json mistyped = record.valid;
            mistyped[key] = wrong;
            EXPECT_TRUE(decodingFailure([&] { record.decode(mistyped); }).has_value());
        }
        EXPECT_EQ(record.wrongValues.size(), record.valid.size());
        EXPECT_EQ(decodingFailure([&] { record.decode(Json::array()); }), Case::typeMismatch);
    }
}

TEST(ItemPartsTest, UnknownKeysAreIgnoredAndEncodingWritesEveryKey)
{
    for (const StrictRecord& record : strictRecords()) {
        SCOPED_TRACE(record.name);
        Json extended = record.valid;
        extended["later"] = 1;
        EXPECT_NO_THROW(record.decode(extended));
    }
    const EnvEntry entry = EnvEntry::fromJson(strictRecords()[0].valid);
    EXPECT_EQ(entry.toJson(), strictRecords()[0].valid); // the empty comment is still written
    const VaultAttachment attachment = VaultAttachment::fromJson(strictRecords()[3].valid);
    EXPECT_EQ(attachment.toJson(), strictRecords()[3].valid);
    const PasswordHistoryEntry history = PasswordHistoryEntry::fromJson(strictRecords()[2].valid);
    EXPECT_EQ(history.toJson(), strictRecords()[2].valid);
    const CustomSecretField field = CustomSecretField::fromJson(strictRecords()[1].valid);
    EXPECT_EQ(field.toJson(), strictRecords()[1].valid);
}

TEST(ItemPartsTest, IdentityIsPartOfEquality)
{
    const EnvEntry a{VornUUID::random(), "K", "v", true, "c"};
    EnvEntry b = a;
    EXPECT_EQ(a, b);
    b.id = VornUUID::random();
    EXPECT_NE(a, b);
    const CustomSecretField f{VornUUID::random(), "L", "v", false};
    CustomSecretField g = f;
    g.isConcealed = true;
    EXPECT_NE(f, g);
}

TEST(ItemPartsTest, TextsCompareUnderCanonicalEquivalence)
{
    const VornUUID id = VornUUID::random();
    EXPECT_EQ((EnvEntry{id, "K", "\u00C5", false, ""}), (EnvEntry{id, "K", "A\u030A", false, ""}));
    EXPECT_NE((EnvEntry{id, "K", "\u00C5", false, ""}), (EnvEntry{id, "K", "A", false, ""}));
    EXPECT_EQ((PasswordHistoryEntry{id, "n\u0303", date("2025-01-01T00:00:00Z")}),
              (PasswordHistoryEntry{id, "\u00F1", date("2025-01-01T00:00:00Z")}));
}

TEST(ItemPartsTest, BlankKeysSurviveCoding)
{
    const EnvEntry blank{VornUUID::random(), "   ", "", false, ""};
    EXPECT_EQ(EnvEntry::fromJson(blank.toJson()), blank);
}

TEST(ItemPartsTest, AttachmentDecodingKeepsStoredValuesUnchecked)
{
    Json json = strictRecords()[3].valid;
    json["sizeBytes"] = 99;
    json["sha256"] = "not a digest";
    json["data"] = "";
    const VaultAttachment attachment = VaultAttachment::fromJson(json);
    EXPECT_EQ(attachment.sizeBytes, 99);
    EXPECT_EQ(attachment.sha256, "not a digest");
    EXPECT_TRUE(attachment.data.empty());
}
