#include "vornkit/json/VornJson.h"

#include <gtest/gtest.h>

using VornJson::Json;

TEST(VornJsonTest, RefusesSilentConversions)
{
    const Json object = VornJson::parse(R"({"fraction": 2.5, "flag": true, "negative": -1, "text": "7", "big": 4294967296})");
    struct Case {
        const char* name;
        std::function<void()> read;
    };
    const std::vector<Case> cases = {
        {"fraction as integer", [&] { (void)VornJson::requireInt64(object, "fraction"); }},
        {"boolean as integer", [&] { (void)VornJson::requireInt64(object, "flag"); }},
        {"negative as unsigned", [&] { (void)VornJson::requireUInt32(object, "negative"); }},
        {"text as integer", [&] { (void)VornJson::requireInt(object, "text"); }},
        {"integer as text", [&] { (void)VornJson::requireString(object, "big"); }},
        {"above unsigned 32", [&] { (void)VornJson::requireUInt32(object, "big"); }},
        {"missing key", [&] { (void)VornJson::requireString(object, "absent"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(c.read(), VornJson::Error);
    }
}

TEST(VornJsonTest, NullAndMissingAreBothAbsentForOptionalReaders)
{
    const Json object = VornJson::parse(R"({"a": null, "b": "x"})");
    EXPECT_FALSE(VornJson::optionalString(object, "a").has_value());
    EXPECT_FALSE(VornJson::optionalString(object, "c").has_value());
    EXPECT_EQ(VornJson::optionalString(object, "b"), "x");
    EXPECT_THROW((void)VornJson::optionalInt(object, "b"), VornJson::Error);
}

TEST(VornJsonTest, ErrorNamesTheKey)
{
    const Json object = VornJson::parse(R"({"rounds": "many"})");
    try {
        (void)VornJson::requireUInt32(object, "rounds");
        FAIL();
    } catch (const VornJson::Error& e) {
        EXPECT_EQ(e.key(), "rounds");
    }
}

TEST(VornJsonTest, RejectsBadSyntaxAndDeepNesting)
{
    EXPECT_THROW((void)VornJson::parse("{"), VornJson::Error);
    EXPECT_THROW((void)VornJson::parse(std::string(100000, '[')), VornJson::Error);
    EXPECT_EQ(VornJson::dumpCompact(VornJson::parse(R"({"b":1,"a":"ü"})")), R"({"a":"ü","b":1})");
}
