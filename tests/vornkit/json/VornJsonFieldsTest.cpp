/*
 * Exercises the field tables that map C++ structs to JSON and back. Sample, with its nested Part
 * and an inherited member, is described by sampleFields(), and fullText is a document with every
 * one of its keys present; the tests on Sample parse that text, change a key or a member, and then
 * read or write through the table. Failures arrive as VornJson::Error, whose key and problem are
 * compared. The last test leaves the tables aside and tries the integer readers on one number at a
 * time, where spelling, fraction and magnitude decide whether it is accepted.
 */
#include "vornkit/json/VornJsonFields.h"

#include <chrono>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using Json = VornJson::Json;

// A type with nlohmann's own coding needs no codec of its own.
enum class Shade { light, dark };

// nlohmann finds this pair by argument-dependent lookup, so both functions must stay in the
// namespace of Shade.
void to_json(Json& json, Shade shade) { json = shade == Shade::dark ? "dark" : "light"; }
void from_json(const Json& json, Shade& shade)
{
    // A value that is not a string throws here under the key "shade", whatever key the caller read
    // it from.
    const std::string text = VornJson::asString(json, "shade");
    // The check comes before the assignment, so a refused text leaves the caller's shade as it
    // was.
    if (text != "light" && text != "dark") {
        throw VornJson::Error("shade", "names no shade");
    }
    shade = text == "dark" ? Shade::dark : Shade::light;
}

struct Part {
    std::string name;
    Shade shade = Shade::light;
    bool operator==(const Part&) const = default;
};

// The table is built on the first call and shared by later ones, so handing out a reference to it
// is valid for as long as the tests run.
const auto& partFields()
{
    static const auto fields = VornJsonFields::table<Part>("part", VornJsonFields::field("name", &Part::name),
                                                             VornJsonFields::field("shade", &Part::shade));
    return fields;
}

void to_json(Json& json, const Part& part) { json = VornJsonFields::write(part, partFields()); }
// read() returns a complete Part before the assignment happens, so a throw leaves the target
// untouched.
void from_json(const Json& json, Part& part) { part = VornJsonFields::read(json, partFields()); }

struct Base {
    // &Sample::inherited has the type std::int64_t Base::*, so the table has to accept a pointer
    // to a member of a base class.
    std::int64_t inherited = 0;
    bool operator==(const Base&) const = default;
};

struct Sample : Base {
    std::string text;
    bool flag = false;
    std::int64_t count = 0;
    std::int32_t small = 0;
    std::uint64_t big = 0;
    double ratio = 0;
    float level = 0;
    std::chrono::system_clock::time_point when;
    std::vector<std::string> tags;
    std::vector<std::int32_t> ids;
    std::optional<std::string> note;
    std::optional<double> score;
    // The initializer 0 differs from the table's fallback 3, so a test can tell which of the two
    // supplied the value.
    std::int64_t retries = 0;
    std::string mode;
    Part part;
    std::vector<Part> parts;
    std::optional<Part> spare;
    bool operator==(const Sample&) const = default;
};

const auto& sampleFields()
{
    using VornJsonFields::field;
    // The order here is the order of reading and so decides which bad key is reported first. A
    // third argument to field() is the fallback for an absent or null key: 3 for retries, "auto"
    // for mode. Fields with neither a fallback nor an optional type must be present.
    static const auto fields = VornJsonFields::table<Sample>(
        "sample", field("text", &Sample::text), field("flag", &Sample::flag), field("count", &Sample::count),
        field("small", &Sample::small), field("big", &Sample::big), field("ratio", &Sample::ratio),
        field("level", &Sample::level), field("when", &Sample::when), field("tags", &Sample::tags),
        field("ids", &Sample::ids), field("note", &Sample::note), field("score", &Sample::score),
        field("retries", &Sample::retries, 3), field("mode", &Sample::mode, "auto"), field("part", &Sample::part),
        field("parts", &Sample::parts), field("spare", &Sample::spare), field("inherited", &Sample::inherited));
    return fields;
}

// Every key present, in the spelling the writer uses.
const std::string fullText =
    R"({"big":18446744073709551615,"count":-7,"flag":true,"ids":[1,-2],"inherited":9,"level":0.25,"mode":"manual",)"
    R"("note":"a/b \"c\"","part":{"name":"p","shade":"dark"},"parts":[{"name":"q","shade":"light"}],"ratio":0.1,)"
    R"("retries":0,"score":1e-05,"small":-2147483648,"spare":{"name":"s","shade":"light"},"tags":["x","Türkçe"],)"
    R"("text":"t","when":"2026-03-01T10:15:30Z"})";

TEST(VornJsonFieldsTest, WritesAndReadsEveryKindOfField)
{
    const Sample sample = VornJsonFields::read(VornJson::parse(fullText), sampleFields());
    EXPECT_EQ(sample.big, std::numeric_limits<std::uint64_t>::max());
    EXPECT_EQ(sample.small, std::numeric_limits<std::int32_t>::min());
    // 1'772'360'130 seconds after the Unix epoch is 2026-03-01T10:15:30Z, the spelling in
    // fullText.
    EXPECT_EQ(sample.when, std::chrono::system_clock::time_point(std::chrono::seconds(1'772'360'130)));
    EXPECT_EQ(sample.note, "a/b \"c\"");
    // The key is present with 0, which must win over the fallback 3.
    EXPECT_EQ(sample.retries, 0);
    EXPECT_EQ(sample.inherited, 9);
    EXPECT_EQ(sample.part, (Part {"p", Shade::dark}));
    // Part {"q"} leaves shade at its default, light, which is also what the text says.
    EXPECT_EQ(sample.parts, std::vector<Part> {{"q"}});
    EXPECT_EQ(sample.spare, Part {"s"});
    // The comparison is on text, not on parsed values, so it also fixes the key order, the
    // unescaped slash and number spellings such as 0.1 and 1e-05.
    EXPECT_EQ(VornJson::dumpCompact(VornJsonFields::write(sample, sampleFields())), fullText);
}

TEST(VornJsonFieldsTest, AbsentOrNullOptionalsAndFallbacksAndUnknownKeys)
{
    // Leaving a key out and setting it to null must give the same result for optionals and for
    // fields with a fallback.
    for (const bool asNull : {false, true}) {
        SCOPED_TRACE(asNull ? "null" : "absent");
        Json json = VornJson::parse(fullText);
        for (const char* key : {"note", "score", "spare", "retries", "mode"}) {
            if (asNull) {
                json[key] = nullptr;
            } else {
                json.erase(key);
            }
        }
        json["unknown"] = Json::array({1, "two"});
        const Sample sample = VornJsonFields::read(json, sampleFields());
        EXPECT_FALSE(sample.note || sample.score || sample.spare);
        EXPECT_EQ(sample.retries, 3);
        EXPECT_EQ(sample.mode, "auto");
        // An empty optional is left out; a fallback is written like any value; an unknown key is not kept.
        const Json written = VornJsonFields::write(sample, sampleFields());
        EXPECT_FALSE(written.contains("note") || written.contains("score") || written.contains("spare"));
        EXPECT_FALSE(written.contains("unknown"));
        EXPECT_EQ(written.at("retries"), 3);
        EXPECT_EQ(written.at("mode"), "auto");
    }
}

TEST(VornJsonFieldsTest, AMissingOrMistypedFieldIsAnErrorNamingItsKey)
{
    struct Case {
        const char* key;
        // An erased key leaves the value unused.
        Json value; // null with `erase` false sets the key to null
        bool erase;
        const char* problem;
    };
    const Json null;
    // The range cases sit one past a limit: 9223372036854775808 is 2^63, too large for count, and
    // 2147483648 is 2^31, too large for small. A bad array element is reported under the array's
    // key, as with "tags", without its index. The fallback of retries and mode covers absence
    // only; a value of the wrong type is still an error.
    const Case cases[] = {
        {"text", null, true, "missing"},
        {"text", null, false, "missing"},
        {"text", 1, false, "expected string, found number"},
        {"flag", "yes", false, "expected boolean, found string"},
        {"count", 2.5, false, "expected a whole number, found a fraction"},
        {"count", 9223372036854775808ULL, false, "number out of range"},
        {"small", 2147483648LL, false, "number out of range"},
        {"big", -1, false, "expected an unsigned 64-bit integer"},
        {"big", -1.0, false, "expected an unsigned 64-bit integer"},
        {"ratio", "0.1", false, "expected number, found string"},
        {"level", true, false, "expected number, found boolean"},
        {"when", "yesterday", false, "not an ISO 8601 date between 1678 and 2262"},
        {"when", 0, false, "expected string, found number"},
        {"tags", "x", false, "expected array, found string"},
        {"tags", Json::array({"x", 1}), false, "expected string, found number"},
        {"ids", Json::array({1, 2147483648LL}), false, "number out of range"},
        {"note", 5, false, "expected string, found number"},
        {"score", Json::object(), false, "expected number, found object"},
        {"retries", "3", false, "expected number, found string"},
        {"mode", false, false, "expected string, found boolean"},
        {"part", null, true, "missing"},
        {"inherited", null, true, "missing"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + c.value.dump());
        // Each case starts from the full text again, so exactly one key is bad and the order of
        // reading cannot affect which one is named.
        Json json = VornJson::parse(fullText);
        if (c.erase) {
            json.erase(c.key);
        } else {
            json[c.key] = c.value;
        }
        try {
            (void)VornJsonFields::read(json, sampleFields());
            ADD_FAILURE() << "read " << json.dump();
        } catch (const VornJson::Error& e) {
            EXPECT_EQ(e.key(), c.key);
            EXPECT_EQ(e.problem(), c.problem);
        }
    }
}

TEST(VornJsonFieldsTest, NestedRecordsFirstBadKeyAndNonObjects)
{
    // Returns the key and problem of the error. A successful read gives an empty key and "read",
    // which none of the expectations below accept.
    const auto failure = [](const Json& json) -> std::pair<std::string, std::string> {
        try {
            (void)VornJsonFields::read(json, sampleFields());
        } catch (const VornJson::Error& e) {
            return {e.key(), e.problem()};
        }
        return {"", "read"};
    };
    // A nested record reports its own key and names itself when it is not an object.
    Json json = VornJson::parse(fullText);
    // Both keys of Part are missing; name comes first in partFields(), so it is the one reported.
    json["part"] = Json::object();
    EXPECT_EQ(failure(json), std::make_pair(std::string("name"), std::string("missing")));
    json["part"] = "p";
    EXPECT_EQ(failure(json), std::make_pair(std::string("part"), std::string("expected object, found string")));
    json = VornJson::parse(fullText);
    // The error names "name", the key inside the record, and not "parts", the array that holds it.
    json["parts"] = Json::array({Json::object({{"name", 1}})});
    EXPECT_EQ(failure(json), std::make_pair(std::string("name"), std::string("expected string, found number")));
    json["parts"] = Json::array({Json::object({{"name", "q"}, {"shade", "grey"}})});
    EXPECT_EQ(failure(json), std::make_pair(std::string("shade"), std::string("names no shade")));
    // A record read through nlohmann is changed only when every key reads.
    Part kept {"kept", Shade::dark};
    // name reads well as "new" before shade fails, so filling kept one field at a time would leave
    // "new" behind.
    EXPECT_THROW(VornJson::parse(R"({"name":"new","shade":1})").get_to(kept), VornJson::Error);
    EXPECT_EQ(kept, (Part {"kept", Shade::dark}));
    // Keys are read in the table's order.
    json = VornJson::parse(fullText);
    json.erase("mode");
    // mode is spoiled first, yet flag is reported: it is the second field in the table and mode
    // the fourteenth.
    json["mode"] = 1;
    json["flag"] = 1;
    EXPECT_EQ(failure(json).first, "flag");
    // With no key to blame at the top level, the error carries the name given to table().
    EXPECT_EQ(failure(Json::array()), std::make_pair(std::string("sample"), std::string("expected object, found array")));
}

TEST(VornJsonFieldsTest, ANumberJsonCannotSpellIsNotWritten)
{
    for (const double bad : {std::nan(""), std::numeric_limits<double>::infinity()}) {
        Sample ratio = VornJsonFields::read(VornJson::parse(fullText), sampleFields());
        // The copy is taken before ratio is spoiled, so each sample has exactly one bad member.
        Sample score = ratio;
        ratio.ratio = bad;
        // The sign is turned so that negative infinity is covered as well, this time inside an
        // optional.
        score.score = -bad;
        for (const auto& [sample, key] : {std::pair {ratio, "ratio"}, std::pair {score, "score"}}) {
            try {
                (void)VornJsonFields::write(sample, sampleFields());
                ADD_FAILURE() << key;
            } catch (const VornJson::Error& e) {
                EXPECT_EQ(e.key(), key);
                EXPECT_EQ(e.problem(), "not a finite number");
            }
        }
    }
}

} // namespace

// Checks one number at a time against several integer readers. Where a whole value is expected,
// readers of narrower types must return it or throw according to their range; where none is
// expected, the signed and narrower readers must all fail with the same problem.
TEST(VornJsonFieldsTest, IntegerReadersTakeWholeNumbersHoweverWrittenAndRefuseTheRest)
{
    // What each reader makes of one number as written in a document: the value, or the problem named.
    struct Case {
        const char* text;
        std::optional<std::int64_t> whole; // int64, and the narrower readers when it fits them
        const char* problem;
    };
    const char* const fraction = "expected a whole number, found a fraction";
    const char* const range = "number out of range";
    // With a fraction or exponent in the spelling, the largest magnitude accepted is
    // 9007199254740991, which is 2^53 - 1: above it, neighbouring whole numbers can round to the
    // same double. Digits alone are read exactly, up to the int64 limits. The fraction message
    // stops at 2^52, which is 4503599627370496, so 45035996273704965e-1, equal to
    // 4503599627370496.5, is named out of range.
    const Case cases[] = {
        {"3", 3, nullptr},
        {"3.0", 3, nullptr},
        {"3e0", 3, nullptr},
        {"1.25e7", 12500000, nullptr},
        {"-4.0", -4, nullptr},
        {"-0.0", 0, nullptr},
        {"2.5", std::nullopt, fraction},
        {"1e-1", std::nullopt, fraction},
        {"-7.25", std::nullopt, fraction},
        {"-0", 0, nullptr},
        {"0e0", 0, nullptr},
        {"0.000e-999999", 0, nullptr},
        {"1E+2", 100, nullptr},
        {"1e3", 1000, nullptr},
        {"100e-2", 1, nullptr},
        {"0.00000000000000000000000000000000000000000000000000000000000000000000000000000000001e83", 1, nullptr},
        // A fraction too small or too far down for a double still is one, though the nearest double is whole.
        {"1e-999999", std::nullopt, fraction},
        {"-1e-999999", std::nullopt, fraction},
        {"1e-400", std::nullopt, fraction},
        {"1.00000000000000000001", std::nullopt, fraction},
        {"0.99999999999999999999", std::nullopt, fraction},
        {"-41.999999999999999999999", std::nullopt, fraction},
        {"123456789012345.0000001", std::nullopt, fraction},
        {"4503599627370495.5", std::nullopt, fraction},
        // From 2^52 on every double is whole: a written fraction is out of range rather than read as a whole number.
        {"4503599627370496.5", std::nullopt, range},
        {"4503599627370497.25", std::nullopt, range},
        {"-6755399441055744.5", std::nullopt, range},
        {"9007199254740990.9", std::nullopt, range},
        {"45035996273704965e-1", std::nullopt, range},
        {"1e17", std::nullopt, range},
        {"100000000000000000.5", std::nullopt, range},
        {"4503599627370496.0", 4503599627370496LL, nullptr},
        {"4503599627370497e0", 4503599627370497LL, nullptr},
        {"9007199254740991.0", 9007199254740991LL, nullptr},
        {"-9007199254740991.0", -9007199254740991LL, nullptr},
        // No double holds these exactly: 2^53 + 1 written with a fraction would be read as 2^53.
        {"9007199254740993.0", std::nullopt, range},
        {"9007199254740992.0", std::nullopt, range},
        {"1e19", std::nullopt, range},
        {"-9.3e18", std::nullopt, range},
        {"1e300", std::nullopt, range},
        {"9223372036854775807", std::numeric_limits<std::int64_t>::max(), nullptr},
        {"-9223372036854775808", std::numeric_limits<std::int64_t>::min(), nullptr},
        {"9223372036854775808", std::nullopt, range},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The number is spliced in as text so that the parser sees its exact spelling. Going
        // through a C++ double would already turn 1.00000000000000000001 into 1.
        const Json object = VornJson::parse(std::string(R"({"n":)") + c.text + "}");
        // The const operator[] needs the key to exist, which the text above ensures.
        const Json& value = object["n"];
        if (c.whole) {
            EXPECT_EQ(VornJson::requireInt64(object, "n"), *c.whole);
            EXPECT_EQ(VornJsonFields::Codec<std::int64_t>::read(value, "n"), *c.whole);
            // The expected outcome for the narrower readers follows from the value: 12500000 fits
            // both, -4 fits int but not uint32, and 4503599627370496 fits neither.
            const bool fitsInt = *c.whole >= std::numeric_limits<int>::min() && *c.whole <= std::numeric_limits<int>::max();
            const bool fitsUInt32 = *c.whole >= 0 && *c.whole <= std::numeric_limits<std::uint32_t>::max();
            if (fitsInt) {
                EXPECT_EQ(VornJson::requireInt(object, "n"), *c.whole);
            } else {
                EXPECT_THROW((void)VornJson::requireInt(object, "n"), VornJson::Error);
            }
            if (fitsUInt32) {
                EXPECT_EQ(VornJson::requireUInt32(object, "n"), static_cast<std::uint32_t>(*c.whole));
            } else {
                EXPECT_THROW((void)VornJson::requireUInt32(object, "n"), VornJson::Error);
            }
            // A whole number below zero, such as -4.0, must be refused by the unsigned reader and
            // not wrapped round to a huge value.
            if (*c.whole >= 0) {
                EXPECT_EQ(VornJsonFields::Codec<std::uint64_t>::read(value, "n"), static_cast<std::uint64_t>(*c.whole));
            } else {
                EXPECT_THROW((void)VornJsonFields::Codec<std::uint64_t>::read(value, "n"), VornJson::Error);
            }
            // The readers below are for the cases that have no whole value.
            continue;
        }
        // optionalInt64 belongs here because a key that is present but bad is an error, not an
        // empty result. The unsigned 64-bit codec does not, since 9223372036854775808 lies within
        // its range. The lambdas hold references to this pass's object and value, so they must run
        // before the pass ends.
        const std::function<void()> readers[] = {
            [&] { (void)VornJson::requireInt64(object, "n"); },
            [&] { (void)VornJson::requireInt(object, "n"); },
            [&] { (void)VornJson::requireUInt32(object, "n"); },
            [&] { (void)VornJson::optionalInt64(object, "n"); },
            [&] { (void)VornJson::asInt(value, "n"); },
            [&] { (void)VornJsonFields::Codec<std::int32_t>::read(value, "n"); },
            [&] { (void)VornJsonFields::Codec<std::uint32_t>::read(value, "n"); },
        };
        for (const auto& read : readers) {
            try {
                read();
                ADD_FAILURE() << "read as a whole number";
            } catch (const VornJson::Error& error) {
                EXPECT_EQ(error.key(), "n");
                EXPECT_EQ(error.problem(), c.problem);
            }
        }
    }
    // Values built in code, which no parser produced: not-a-number and the infinities are no whole number either.
    for (const double odd : {std::nan(""), std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()}) {
        EXPECT_THROW((void)VornJson::asInt64(Json(odd), "n"), VornJson::Error);
        EXPECT_THROW((void)VornJsonFields::Codec<std::uint64_t>::read(Json(odd), "n"), VornJson::Error);
    }
}
