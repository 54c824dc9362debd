/*
 * Checks the streaming JSON reader against the parse that builds the whole document. A handler's
 * streams and keeps callbacks choose by path which arrays are handed on element by element and
 * which members are dropped; onStart and onElement are called while the text is being read, and
 * the returned tree holds what remains. The helper read() records those calls as text in the order
 * they come. Other tests bound the heap peak of a reading and require the same problems, byte
 * positions included, as a plain parse.
 */
#include "vornkit/json/VornJsonStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "VornHeapPeak.h"

using VornJson::Json;
using VornJson::Path;

namespace {

// Turns a path into the short text the tests compare: the member b of the first element of a
// becomes ".a[0].b", and an empty path gives an empty string.
std::string spelled(const Path& path)
{
    std::string text;
    for (const VornJson::PathStep& step : path) {
        text += step.inArray ? "[" + std::to_string(step.index) + "]" : "." + std::string(step.key);
    }
    return text;
}

// What a reading handed on, in order: "start <path>" and "<path> = <element>", then the tree it returned.
struct Reading {
    std::vector<std::string> events;
    std::string tree;
};

// Runs one streaming parse. Both lists hold paths as spelled() writes them, and they work in
// opposite senses: an array is streamed only if listed, while a member is kept unless listed. The
// callbacks refer to the arguments and to out, so the handler must not outlive this call.
Reading read(const std::string& text, const std::vector<std::string>& streamedArrays,
             const std::vector<std::string>& unkeptMembers = {})
{
    Reading out;
    VornJson::StreamedValues handler;
    handler.streams = [&](const Path& path) {
        return std::find(streamedArrays.begin(), streamedArrays.end(), spelled(path)) != streamedArrays.end();
    };
    handler.keeps = [&](const Path& path) {
        return std::find(unkeptMembers.begin(), unkeptMembers.end(), spelled(path)) == unkeptMembers.end();
    };
    handler.onStart = [&](const Path& path) { out.events.push_back("start " + spelled(path)); };
    handler.onElement = [&](const Path& path, Json& element) {
        // The element is turned into text at once, so the record does not depend on what becomes
        // of it after the callback.
        out.events.push_back(spelled(path) + " = " + VornJson::dumpCompact(element));
    };
    // By the time this returns, every event has been recorded, as the callbacks run inside the
    // call.
    out.tree = VornJson::dumpCompact(VornJson::parseStreaming(text, handler));
    return out;
}

TEST(VornJsonStreamTest, WithNothingStreamedBuildsWhatParseBuilds)
{
    const std::vector<std::string> texts = {
        R"({"a": [1, -2, 3.5, 1e300, 18446744073709551615, true, null, "x\u00e9\n"], "b": {"c": [[], {}], "d": {}}})",
        R"([{"k": 1, "k": 2}, [[[]]], "", 0])", "7", R"("text")", "null",
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        // The handler has no callbacks set, so each of them must be optional.
        EXPECT_EQ(VornJson::parseStreaming(text, {}), VornJson::parse(text));
        // Json equality takes 1 and 1.0 as equal; comparing the dumps as well catches a number
        // built with another type.
        EXPECT_EQ(VornJson::dumpCompact(VornJson::parseStreaming(text, {})), VornJson::dumpCompact(VornJson::parse(text)));
    }
}

TEST(VornJsonStreamTest, HandsOnTheElementsOfNestedArraysInnermostFirst)
{
    // ".a[0].b" lies inside an element of ".a", so its own elements are handed on first, and the
    // outer element then arrives with b already empty.
    const Reading reading = read(R"({"a": [{"b": [1, {"c": 2}], "n": "x"}, 3], "b": [4], "a2": {"a": [5]}})",
                                 {".a", ".a[0].b", ".b"});
    EXPECT_EQ(reading.events, (std::vector<std::string>{
                                  "start .a",
                                  "start .a[0].b",
                                  ".a[0].b[0] = 1",
                                  R"(.a[0].b[1] = {"c":2})",
                                  R"(.a[0] = {"b":[],"n":"x"})",
                                  ".a[1] = 3",
                                  "start .b",
                                  ".b[0] = 4",
                              }));
    // Only the arrays at the streamed paths are emptied; the same key elsewhere is kept.
    EXPECT_EQ(reading.tree, R"({"a":[],"a2":{"a":[5]},"b":[]})");
}

TEST(VornJsonStreamTest, UnkeptMembersStandAsNullWithNothingInsideBuilt)
{
    // One dropped member is nested, one sits inside a streamed element and one at the top. Each
    // keeps its key with null as its value.
    const Reading reading =
        read(R"({"keep": {"drop": [{"x": 1}], "y": 2}, "list": [{"drop": {"z": [1]}, "w": 3}], "drop": 4})",
             {".list"}, {".keep.drop", ".list[0].drop", ".drop"});
    EXPECT_EQ(reading.events, (std::vector<std::string>{"start .list", R"(.list[0] = {"drop":null,"w":3})"}));
    EXPECT_EQ(reading.tree, R"({"drop":null,"keep":{"drop":null,"y":2},"list":[]})");
}

TEST(VornJsonStreamTest, ARepeatedKeyStartsItsArrayAgainAndTheLastValueStands)
{
    // The second array is announced again and counts from index 0. The third value is no array, so
    // it brings no events and simply replaces the earlier one.
    const Reading reading = read(R"({"a": [1], "a": [2], "a": 3})", {".a"});
    EXPECT_EQ(reading.events, (std::vector<std::string>{"start .a", ".a[0] = 1", "start .a", ".a[0] = 2"}));
    EXPECT_EQ(reading.tree, R"({"a":3})");
}

TEST(VornJsonStreamTest, FailsAsTheWholeParseDoes)
{
    // 300 levels go beyond the nesting bound, while the 257 at the end of this test are still
    // accepted. The bound must hold in a streamed array and in a dropped member alike.
    const std::string deep = std::string(300, '[') + std::string(300, ']');
    const std::vector<std::string> texts = {
        R"({"a": [1, 2)", R"({"a": [{"b": 1e999}]})", "{\"a\": [\"\xFF\"]}", "", "{} x",
        R"({"a": [)" + deep + "]}", R"({"drop": )" + deep + "}",
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text.substr(0, 20));
        std::string wholeProblem;
        try {
            (void)VornJson::parse(text);
        } catch (const VornJson::Error& error) {
            wholeProblem = error.problem();
        }
        // An empty problem would mean that the whole parse took the text, leaving nothing to
        // compare with.
        EXPECT_FALSE(wholeProblem.empty());
        try {
            (void)read(text, {".a"}, {".drop"});
            ADD_FAILURE() << "no error";
        } catch (const VornJson::Error& error) {
            EXPECT_EQ(error.problem(), wholeProblem);
        }
        try {
            VornJson::validate(text);
            ADD_FAILURE() << "no error";
        } catch (const VornJson::Error& error) {
            EXPECT_EQ(error.problem(), wholeProblem);
        }
    }
    // What parse takes, validate takes, to the same nesting bound.
    for (const std::string& text : {std::string(R"( {"a": [1, -0, 1e-999, "\u00e9"]} )"), std::string("\xEF\xBB\xBF[]"),
                                    std::string(257, '[') + std::string(257, ']')}) {
        SCOPED_TRACE(text.substr(0, 20));
        EXPECT_NO_THROW((void)VornJson::parse(text));
        EXPECT_NO_THROW(VornJson::validate(text));
    }
}

TEST(VornJsonStreamTest, ALongStreamedArrayAndAnUnkeptMemberCostAboutOneElement)
{
    std::string elements;
    for (int i = 0; i < 20'000; ++i) {
        elements += i == 0 ? "" : ",";
        elements += R"({"a":[{},{},{},{}],"b":{"c":[1,2,3]}})";
    }
    // The same 20,000 elements appear twice, once to be streamed and once to be dropped, so both
    // ways are measured in one reading.
    const std::string text = R"({"list": [)" + elements + R"(], "drop": [)" + elements + "]}";
    VornJson::StreamedValues handler;
    handler.streams = [](const Path& path) { return path.size() == 1 && path[0].isKey("list"); };
    handler.keeps = [](const Path& path) { return !(path.size() == 1 && path[0].isKey("drop")); };
    std::size_t handed = 0;
    handler.onElement = [&](const Path&, Json& element) { handed += element.is_object() ? 1 : 0; };
    const auto heap = VornHeapPeak::during([&] { (void)VornJson::parseStreaming(text, handler); });
    EXPECT_EQ(handed, 20'000U);
    // The bound is checked only when a measurement was returned.
    if (heap) {
        // Built whole, either array would take many times the text's size.
        EXPECT_LT(heap->peak, text.size() / 10);
    }
}

TEST(VornJsonStreamTest, ARunOfBracketsCommasAndSpacesCostsLittleBesideTheText)
{
    // Nothing in them is a string, number or literal, the tokens after which the library's reader forgets the text
    // it read; each shape has a string at its start so it is not just leading white space.
    const std::string records = R"({"list": [)" + [] {
        // One object to begin with and 199,999 more from the loop make 200,000.
        std::string run = "{}";
        for (int i = 1; i < 200'000; ++i) {
            run += ",{}";
        }
        return run;
    }() + "]}";
    const std::vector<std::string> texts = {
        records,
        R"({"list": [)" + std::string(600'000, ' ') + "]}",
        R"({"list": [[[)" + std::string(600'000, '\n') + "]]]}",
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text.size());
        VornJson::StreamedValues handler;
        handler.streams = [](const Path& path) { return path.size() == 1 && path[0].isKey("list"); };
        std::size_t handed = 0;
        handler.onElement = [&](const Path&, Json&) { ++handed; };
        const auto heap = VornHeapPeak::during([&] { (void)VornJson::parseStreaming(text, handler); });
        // The loop variable refers to the vector's own entry, so its address tells which shape is
        // being read. The records give 200,000 elements, the spaces none, and the nested brackets
        // one, as list there holds a single array.
        EXPECT_EQ(handed, &text == &texts[0] ? 200'000U : &text == &texts[1] ? 0U : 1U);
        if (heap) {
            EXPECT_LT(heap->peak, text.size() / 10);
        }
    }
}

// One long string in each way JSON spells characters, as a value and as a key, wherever a reading puts it: the
// reading holds it about once, neither in a buffer grown past it nor beside a copy of it.
TEST(VornJsonStreamTest, ALongStringIsHeldAboutOnceWhereverItStands)
{
    // 2^18 is 262,144 bytes, large enough for one extra copy of the string to stand out in the
    // peak.
    constexpr std::size_t decodedSize = std::size_t {1} << 18;
    struct Spelling {
        std::string written;
        std::string decoded;
    };
    const std::vector<Spelling> spellings = {
        {"x", "x"},
        {R"(\u00e9)", "\xC3\xA9"},
        {R"(\u20AC\n)", "\xE2\x82\xAC\n"},
        {R"(\ud83d\ude00)", "\xF0\x9F\x98\x80"},
        {"\xC3\xA9\\\"", "\xC3\xA9\""},
    };
    // Where the string stands, how the text is read (giving the tree or the streamed element), and where in that
    // the string is.
    struct Shape {
        std::string head;
        std::string tail;
        std::function<Json(const std::string& text)> read;
        std::function<std::string(const Json& value)> found;
    };
    const auto whole = [](const std::string& text) { return VornJson::parse(text); };
    const auto streamed = [](const std::string& text) { return VornJson::parseStreaming(text, {}); };
    // The element is moved out of the callback; a copy would put a second long string into the
    // measured peak.
    const auto element = [](const std::string& text) {
        Json taken;
        VornJson::StreamedArray handler;
        handler.onElement = [&](Json& value, std::size_t) { taken = std::move(value); };
        (void)VornJson::parseStreamingArray(text, "items", handler);
        return taken;
    };
    const auto member = [](const char* key) {
        return [key](const Json& value) { return value.at(key).get<std::string>(); };
    };
    const auto itself = [](const Json& value) { return value.get<std::string>(); };
    const auto firstKey = [](const Json& value) { return value.begin().key(); };
    const std::vector<Shape> shapes = {
        {R"({"a": ")", R"("})", whole, member("a")},
        {R"([")", R"("])", whole, [](const Json& value) { return value.at(0).get<std::string>(); }},
        {R"({")", R"(": 1})", whole, firstKey},
        {R"({"a": ")", R"("})", streamed, member("a")},
        {R"({")", R"(": 1})", streamed, firstKey},
        {R"({"items": [{"p": ")", R"("}]})", element, member("p")},
        {R"({"items": [")", R"("]})", element, itself},
        {R"({"items": [{")", R"(": 1}]})", element, firstKey},
    };
    for (const Spelling& spelling : spellings) {
        std::string written;
        std::string decoded;
        // Whole spellings are appended, so no character is cut and the size may end slightly over:
        // five bytes at a time stop at 262,145.
        while (decoded.size() < decodedSize) {
            written += spelling.written;
            decoded += spelling.decoded;
        }
        for (const Shape& shape : shapes) {
            SCOPED_TRACE(shape.head + spelling.written);
            const std::string text = shape.head + written + shape.tail;
            Json read;
            // Only the reading is measured. The text is built before it, and found() makes its
            // copy afterwards.
            const auto heap = VornHeapPeak::during([&] { read = shape.read(text); });
            // A plain truth check keeps a failure from printing two strings of this length.
            EXPECT_TRUE(shape.found(read) == decoded);
            if (heap) {
                // For 262,144 bytes the limit is 294,912, well below the 524,288 that two copies
                // would need.
                EXPECT_LT(heap->peak, decoded.size() + decoded.size() / 8);
            }
        }
    }
}

TEST(VornJsonStreamTest, ErrorPositionsAreTheLibrarysOwnWhateverComesFirst)
{
    // The run opens an array and does not close it, so each text below completes or breaks it in
    // its own way, far from the start.
    const std::string longRun = "[" + std::string(10'000, ' ') + [] {
        std::string run = "[]";
        for (int i = 0; i < 5'000; ++i) {
            run += ",[]";
        }
        return run;
    }();
    const std::vector<std::string> texts = {
        "", "   ", " \n\t\r", " \n\t{]", "\xEF\xBB\xBF {]", " \xEF\xBB\xBF{}", "\xEF\xBB", "{} x", "  [1,]",
        longRun + ",1.5e]", longRun + ",tru]", longRun + ", \"\\q\"]", longRun + ",]", longRun, " " + longRun + "]x",
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text.substr(0, 12));
        std::optional<std::size_t> libraryByte;
        try {
            const Json parsed = Json::parse(text);
            ADD_FAILURE() << parsed.dump();
        } catch (const nlohmann::json::parse_error& error) {
            libraryByte = error.byte;
        }
        // Stops the test here, because the value is dereferenced below and must exist.
        ASSERT_TRUE(libraryByte);
        for (const bool streaming : {false, true}) {
            try {
                (void)(streaming ? VornJson::parseStreaming(text, {}) : VornJson::parse(text));
                ADD_FAILURE() << "parsed";
            } catch (const VornJson::Error& error) {
                EXPECT_EQ(error.problem(), "not valid JSON at byte " + std::to_string(*libraryByte));
            }
        }
    }
    for (const std::string& text : {std::string(" \n [1, 2.5, \"x\", true, null] \t"), std::string("\xEF\xBB\xBF{\"a\": {}}"),
                                    longRun + ",[1e3]]"}) {
        EXPECT_EQ(VornJson::parse(text), Json::parse(text));
    }
}

// Elements the handler does not keep are read, and must be valid, but leave no trace in their array; other arrays,
// and the members around them, are built as they stand.
TEST(VornJsonStreamTest, ElementsNotKeptAreLeftOutOfTheirArray)
{
    VornJson::StreamedValues handler;
    std::vector<std::size_t> asked;
    handler.keepsElement = [&](const Path& path) {
        // The size is tested first, so path[0] is not touched on an empty path. Elements of b and
        // those nested deeper are kept without being recorded.
        if (path.size() != 2 || !path[0].isKey("a")) {
            return true;
        }
        asked.push_back(path.back().index);
        // The index is the position in the text, not in the array being built: "s" is still number
        // 2 although element 1 was left out.
        return path.back().index % 2 == 0;
    };
    const Json parsed = VornJson::parseStreaming(R"({"a":[1,{"x":[1,2]},"s",[4,[5]],null],"b":[[6],7]})", handler);
    EXPECT_EQ(parsed, Json::parse(R"({"a":[1,"s",null],"b":[[6],7]})"));
    EXPECT_EQ(asked, (std::vector<std::size_t>{0, 1, 2, 3, 4}));
    // The broken literal lies in element 1, which the handler leaves out, and the reading still
    // fails.
    EXPECT_THROW((void)VornJson::parseStreaming(R"({"a":[1,{"x":tru}]})", handler), VornJson::Error);
}

} // namespace
