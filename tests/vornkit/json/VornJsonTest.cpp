/*
 * Feeds small JSON texts to VornJson and checks either the value that comes back or the key and
 * problem carried by VornJson::Error. The typed readers are tried on wrong types, out-of-range
 * numbers, nulls and absent keys; the parser is tried on broken syntax, huge numbers and deep
 * nesting. The streaming tests share streamed(), which logs the callbacks in order and keeps the
 * tree that is left, so a comparison covers order, index and content together. Where streaming has
 * to agree with a whole parse, the same text goes through both and the outcomes are compared.
 */
#include "vornkit/json/VornJson.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

using VornJson::Json;

TEST(VornJsonTest, RefusesSilentConversions)
{
    // 4294967296 is 2^32, one more than the largest unsigned 32-bit value, so requireUInt32 must
    // refuse it although it is a whole, positive number.
    const Json object = VornJson::parse(R"({"fraction": 2.5, "flag": true, "negative": -1, "text": "7", "big": 4294967296})");
    struct Case {
        const char* name;
        std::function<void()> read;
    };
    // The reads are stored as callables so that each one throws inside EXPECT_THROW in the loop,
    // not while the table is being built. They hold object by reference and depend on it outliving
    // the table.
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
    // Optional covers absence only: a value that is present with the wrong type still throws and
    // does not turn into an empty result.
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
    // A parser that recursed once per bracket could run out of stack here, so the refusal has to
    // arrive as an ordinary Error.
    EXPECT_THROW((void)VornJson::parse(std::string(100000, '[')), VornJson::Error);
    // Keys come out sorted, b before a in the input and a before b in the output, and ü is written
    // as itself, not as an escape.
    EXPECT_EQ(VornJson::dumpCompact(VornJson::parse(R"({"b":1,"a":"ü"})")), R"({"a":"ü","b":1})");
}

TEST(VornJsonTest, NumbersNoDoubleHoldsAreItsOwnError)
{
    for (const char* text : {"1e770", "[1e999]", R"({"a":-1e999})", "123456789e400"}) {
        SCOPED_TRACE(text);
        try {
            (void)VornJson::parse(text);
            FAIL();
        } catch (const VornJson::Error& e) {
            EXPECT_EQ(e.key(), "");
            EXPECT_EQ(e.problem(), "number too large");
        }
    }
    // The largest double is about 1.8e308, so this one still fits: the refusal must depend on
    // overflow, not on a long exponent.
    EXPECT_EQ(VornJson::parse("1e308").get<double>(), 1e308);
}

TEST(VornJsonTest, DepthIsRefusedWhileParsingNotAfter)
{
    // 257 levels parse; one more is refused where it opens, before the damaged tail is ever reached.
    const auto nested = [](std::size_t levels, char open, const std::string& inner, char close) {
        return std::string(levels, open) + inner + std::string(levels, close);
    };
    EXPECT_NO_THROW((void)VornJson::parse(nested(257, '[', "1", ']')));
    // The middle text is well formed, so only its 258 levels can be the reason for refusal. In the
    // last one the object is a level too, so the limit is crossed at the 257th bracket.
    for (const std::string& text : {std::string(258, '[') + "x", nested(258, '[', "", ']'),
                                    std::string("{\"a\":").append(300, '[') + "@"}) {
        try {
            (void)VornJson::parse(text);
            FAIL();
        } catch (const VornJson::Error& e) {
            EXPECT_EQ(e.problem(), "nested too deeply");
        }
    }
}

TEST(VornJsonDumpTest, TextThatIsNotUTF8FailsWithoutQuotingItsBytes)
{
    // The byte C3 opens a two-byte UTF-8 sequence, but the parenthesis after it is no continuation
    // byte, so the string cannot be written as valid JSON text.
    const VornJson::Json value = {{"password", std::string("pa\xC3(ss")}};
    for (const auto dump : {&VornJson::dumpCompact, &VornJson::dumpPretty}) {
        try {
            static_cast<void>(dump(value));
            // ADD_FAILURE does not leave the test as FAIL would, so the second dump function is
            // still tried.
            ADD_FAILURE() << "dumped";
        } catch (const VornJson::Error& error) {
            const std::string message = error.what();
            EXPECT_EQ(message.find("C3"), std::string::npos) << message;
            EXPECT_EQ(message.find("c3"), std::string::npos) << message;
        }
    }
}

TEST(VornJsonTest, StringArraysAreReadStrictlyAndNameTheKey)
{
    const Json object =
        VornJson::parse(R"({"tags": ["a", "b"], "empty": [], "none": null, "mixed": ["a", 1], "text": "a"})");
    EXPECT_EQ(VornJson::requireStringArray(object, "tags"), (std::vector<std::string> {"a", "b"}));
    // An empty list is a value, not an absent one.
    EXPECT_EQ(VornJson::optionalStringArray(object, "empty"), std::vector<std::string> {});
    EXPECT_FALSE(VornJson::optionalStringArray(object, "none").has_value());
    EXPECT_FALSE(VornJson::optionalStringArray(object, "absent").has_value());

    struct Case {
        const char* key;
        bool optional;
    };
    // A single bad element fails the whole array, and a plain string is not taken as a list of
    // one. Null and absent are listed for the required reader only, because the optional one
    // returns no value for them.
    for (const Case& c : {Case {"mixed", false}, Case {"mixed", true}, Case {"text", false}, Case {"text", true},
                          Case {"none", false}, Case {"absent", false}}) {
        SCOPED_TRACE(std::string(c.key) + (c.optional ? " optional" : " required"));
        try {
            if (c.optional) {
                (void)VornJson::optionalStringArray(object, c.key);
            } else {
                (void)VornJson::requireStringArray(object, c.key);
            }
            ADD_FAILURE() << "no error";
        } catch (const VornJson::Error& e) {
            EXPECT_EQ(e.key(), c.key);
        }
    }
}

namespace {

struct Streamed {
    // The start callback is logged as index 0 with the bare word start. A string element is dumped
    // with its quotes, so it cannot be mistaken for that marker.
    std::vector<std::pair<std::size_t, std::string>> elements;
    std::string rest;
};

Streamed streamed(std::string_view text, std::string_view key = "items")
{
    Streamed out;
    VornJson::StreamedArray handler;
    handler.onStart = [&] { out.elements.emplace_back(0, "start"); };
    // The element is turned into text inside the callback because the finished tree no longer
    // holds it.
    handler.onElement = [&](VornJson::Json& element, std::size_t index) {
        out.elements.emplace_back(index, VornJson::dumpCompact(element));
    };
    const VornJson::Json tree = VornJson::parseStreamingArray(text, key, handler);
    out.rest = VornJson::dumpCompact(tree);
    return out;
}

using Elements = std::vector<std::pair<std::size_t, std::string>>;

TEST(VornJsonStreamingTest, ElementsOfTheNamedTopLevelArrayArriveOneByOneAndAreNotKept)
{
    const Streamed s = streamed(R"({"a":[1],"items":[{"x":[1,{"y":2}]},3,"t",[],null,{"items":[5]}],"z":{"items":[6]}})");
    EXPECT_EQ(s.elements, (Elements {{0, "start"}, {0, R"({"x":[1,{"y":2}]})"}, {1, "3"}, {2, "\"t\""}, {3, "[]"}, {4, "null"},
                                     {5, R"({"items":[5]})"}}));
    // The streamed key stays in the tree with an empty array. The nested items arrays did not
    // stream: one arrived as part of element 5, the other is still under z.
    EXPECT_EQ(s.rest, R"({"a":[1],"items":[],"z":{"items":[6]}})");

    // Only an array directly under the key of a top-level object streams.
    for (const char* text : {R"([{"items":[1]}])", R"({"items":{"a":[1]}})", R"({"other":[1]})", R"({"items":7})"}) {
        SCOPED_TRACE(text);
        const Streamed untouched = streamed(text);
        EXPECT_TRUE(untouched.elements.empty());
        EXPECT_EQ(untouched.rest, VornJson::dumpCompact(VornJson::parse(text)));
    }
    // A repeated key opens its array again.
    EXPECT_EQ(streamed(R"({"items":[1,2],"items":[]})").elements, (Elements {{0, "start"}, {0, "1"}, {1, "2"}, {0, "start"}}));
}

TEST(VornJsonStreamingTest, ErrorsAndTheDepthLimitAreThoseOfAWholeParse)
{
    // Returns the problem as text, or "parsed" when nothing was thrown, so success and failure of
    // both parse modes can be compared as strings.
    const auto problem = [](const std::string& text, bool streaming = true) {
        try {
            (void)(streaming ? streamed(text).rest : VornJson::dumpCompact(VornJson::parse(text)));
        } catch (const VornJson::Error& e) {
            return e.problem();
        }
        return std::string("parsed");
    };
    for (const std::string text : {R"({"items":[1,2,}])", R"({"items":[{"a":1]})", R"({"items":[1e999]})", R"({"items":[1]}x)"}) {
        SCOPED_TRACE(text);
        EXPECT_NE(problem(text), "parsed");
        EXPECT_EQ(problem(text), problem(text, false));
    }
    // The object and the array around an element count towards its depth.
    EXPECT_EQ(problem(R"({"items":[)" + std::string(255, '[') + std::string(255, ']') + "]}"), "parsed");
    // 256 brackets plus the outer object and array make 258 levels, one too many; the 255 above
    // made 257, the deepest that parses.
    EXPECT_EQ(problem(R"({"items":[)" + std::string(256, '[') + std::string(256, ']') + "]}"), "nested too deeply");
}

} // namespace
