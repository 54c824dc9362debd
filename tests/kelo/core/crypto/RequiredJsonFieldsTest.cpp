/*
 * Checks a JSON codec driven by a table that pairs keys with member pointers. One table serves
 * both directions: encode writes a record's members into an object, and decode reads them back,
 * failing as a whole if a key is missing or holds the wrong type. Two helpers wrap these calls for
 * tests that need just the result.
 */
#include "vornkit/json/RequiredJsonFields.h"

#include <gtest/gtest.h>

#include <limits>

#include "kelo/core/crypto/OTPAlgorithm.h"

namespace {

struct RequiredJsonFieldsSample {
    std::int64_t count = 1;
    std::uint64_t counter = 2;
    double ratio = 0.5;
    bool flag = false;
    std::string name = "sample";
    std::vector<std::string> words{"a"};
    OTPAlgorithm algorithm = OTPAlgorithm::sha1;

    bool operator==(const RequiredJsonFieldsSample&) const = default;
};

// The order counts: decode reports the first bad key in this sequence, and the failure test below
// relies on algorithm coming last.
constexpr std::tuple requiredJsonFieldsSampleFields{
    RequiredJsonFields::field("count", &RequiredJsonFieldsSample::count),
    RequiredJsonFields::field("counter", &RequiredJsonFieldsSample::counter),
    RequiredJsonFields::field("ratio", &RequiredJsonFieldsSample::ratio),
    RequiredJsonFields::field("flag", &RequiredJsonFieldsSample::flag),
    RequiredJsonFields::field("name", &RequiredJsonFieldsSample::name),
    RequiredJsonFields::field("words", &RequiredJsonFieldsSample::words),
    RequiredJsonFields::field("algorithm", &RequiredJsonFieldsSample::algorithm),
};

RequiredJsonFieldsSample decodedSample(const nlohmann::json& json, RequiredJsonFieldsSample into = {})
{
    RequiredJsonFields::decode(json, into, "RequiredJsonFieldsSample", requiredJsonFieldsSampleFields);
    return into;
}

nlohmann::json encodedSample(const RequiredJsonFieldsSample& sample)
{
    nlohmann::json json;
    RequiredJsonFields::encode(json, sample, requiredJsonFieldsSampleFields);
    return json;
}

} // namespace

TEST(RequiredJsonFieldsTest, EveryMemberKindRoundTrips)
{
    // The largest unsigned value fits neither a signed integer nor, exactly, a double, and 2.25 is
    // exact in binary, so == is a fair test.
    const RequiredJsonFieldsSample sample{-7, std::numeric_limits<std::uint64_t>::max(), 2.25, true, "ü", {"x", "y"},
                                          OTPAlgorithm::sha512};
    const nlohmann::json json = encodedSample(sample);
    EXPECT_EQ(json.size(), 7U);
    EXPECT_EQ(json.at("algorithm"), "SHA512");
    EXPECT_EQ(decodedSample(json), sample);
}

TEST(RequiredJsonFieldsTest, AFailedDecodeNamesTheFirstBadKeyAndLeavesTheRecordAsItWas)
{
    const RequiredJsonFieldsSample original{3, 4, 1.5, true, "kept", {"kept"}, OTPAlgorithm::sha256};
    const nlohmann::json good = encodedSample(RequiredJsonFieldsSample{});
    struct Case {
        const char* key;
        nlohmann::json value;
    };
    // 1.0 is refused for an integer member although it is whole, and "sha1" because the encoded
    // names are upper case.
    const Case cases[] = {
        {"count", "1"},      {"counter", -1},         {"counter", 1.0},        {"ratio", "x"},
        {"flag", 1},         {"name", nullptr},       {"words", {"a", 1}},     {"algorithm", "sha1"},
    };
    for (const Case& c : cases) {
        nlohmann::json bad = good;
        bad[c.key] = c.value;
        // algorithm is spoiled in the other cases too, so the record has two faults and the
        // earlier key must be the one named.
        bad["algorithm"] = c.key == std::string("algorithm") ? c.value : nlohmann::json("bogus");
        RequiredJsonFieldsSample target = original;
        try {
            RequiredJsonFields::decode(bad, target, "RequiredJsonFieldsSample", requiredJsonFieldsSampleFields);
            ADD_FAILURE() << c.key << " decoded";
        } catch (const VornJson::Error& error) {
            EXPECT_EQ(error.key(), c.key);
        }
        // good differs from original in all seven members, so a field written before the failure
        // would show here.
        EXPECT_EQ(target, original) << c.key;
    }
    nlohmann::json missing = good;
    missing.erase("flag");
    EXPECT_THROW((void)decodedSample(missing), VornJson::Error);
    EXPECT_THROW((void)decodedSample(nlohmann::json::array()), VornJson::Error);
}
