/*
 * Pins the hot-key descriptor's constants and JSON form, and checks that bad JSON is refused with
 * an error naming the offending key.
 */
#include "vornkit/hotkeys/VornHotkeyDescriptor.h"

#include <unordered_set>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "vornkit/hotkeys/VornHotkeyError.h"
#include "vornkit/hotkeys/VornHotkeyIdentity.h"

namespace {

TEST(VornHotkeyDescriptorTest, ModifierConstantsAndSignatureHaveTheirFixedValues)
{
    EXPECT_EQ(VornHotkeyDescriptor::cmdShiftFlag, 768u);
    EXPECT_EQ(VornHotkeyDescriptor::cmdOptionFlag, 2304u);
    EXPECT_EQ(VornHotkeyIdentity::vornSignature, 0x564F524Eu);
}

TEST(VornHotkeyDescriptorTest, EncodesExactlyTheTwoKeysAndDecodesBack)
{
    const VornHotkeyDescriptor descriptor{0x23, 0x1A00};
    const nlohmann::json json = descriptor;
    // 0x23 is 35 and 0x1A00 is 6656. Parsed values are compared, so the order of the keys is free
    // but an extra key would fail.
    EXPECT_EQ(json, nlohmann::json::parse(R"({"keyCode":35,"carbonModifiers":6656})"));
    EXPECT_EQ(json.get<VornHotkeyDescriptor>(), descriptor);
}

TEST(VornHotkeyDescriptorTest, RejectsMissingOrWrongValuesNamingTheKey)
{
    struct Case {
        const char* name;
        const char* json;
        // What the error's key() must give: the member at fault, or the descriptor's own name when
        // the input is no object.
        const char* key;
    };
    // 4294967296 is 2^32, one more than 32 unsigned bits can hold.
    const Case cases[] = {
        {"no keyCode", R"({"carbonModifiers":768})", "keyCode"},
        {"no modifiers", R"({"keyCode":35})", "carbonModifiers"},
        {"negative", R"({"keyCode":-1,"carbonModifiers":768})", "keyCode"},
        {"fraction", R"({"keyCode":35,"carbonModifiers":768.5})", "carbonModifiers"},
        {"text", R"({"keyCode":"35","carbonModifiers":768})", "keyCode"},
        {"too large", R"({"keyCode":4294967296,"carbonModifiers":768})", "keyCode"},
        {"not an object", R"([35,768])", "hot-key descriptor"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            (void)nlohmann::json::parse(c.json).get<VornHotkeyDescriptor>();
            ADD_FAILURE() << "decoded";
        } catch (const VornHotkeyError& e) {
            EXPECT_EQ(e.errorCase(), VornHotkeyError::Case::invalidDescriptor);
            EXPECT_EQ(e.key(), c.key);
        }
    }
}

TEST(VornHotkeyDescriptorTest, EqualityAndHashingUseBothFields)
{
    // The fourth entry repeats the first, so three remain. The second differs from the first only
    // in modifiers, the third only in key code.
    const std::unordered_set<VornHotkeyDescriptor> set{{0x23, 768}, {0x23, 2304}, {0x24, 768}, {0x23, 768}};
    EXPECT_EQ(set.size(), 3u);
}

} // namespace
