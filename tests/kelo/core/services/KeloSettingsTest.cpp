/*
 * Pins down the settings record apart from any file: its defaults, its clamping and its conversion
 * to and from JSON. Limits are applied when a record is built through clamped(), while decoding
 * keeps stored integers as they are, except for the digit count. Missing and null keys fall back
 * to defaults, but a wrongly typed value, other than for the language, rejects the whole record.
 * The store relies on that rejection to tell a damaged file from a sparse one.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "kelo/core/models/KeloSettings.h"
#include "vornkit/json/VornJson.h"

namespace {

// Parsing and conversion happen in one step, so a test sees the same error type whether the text
// or a value's type is at fault.
KeloSettings decoded(const std::string& text)
{
    return VornJson::parse(text).get<KeloSettings>();
}

} // namespace

TEST(KeloSettingsTest, DefaultRecordHasTheDocumentedValues)
{
    const KeloSettings settings;
    EXPECT_EQ(settings.autoLockMinutes, 5);
    EXPECT_TRUE(settings.lockOnSleep);
    EXPECT_EQ(settings.clipboardClearSeconds, 30);
    EXPECT_FALSE(settings.enableTouchID);
    EXPECT_EQ(settings.defaultTOTPDigits, 6);
    EXPECT_FALSE(settings.hideDockIcon);
    EXPECT_FALSE(settings.startInMenuBarOnly);
    EXPECT_TRUE(settings.showDemoTip);
    // This default is not a constant: it follows the language current when the record is built.
    EXPECT_EQ(settings.language, VornLanguages::current());
    EXPECT_EQ(settings.activeVaultPath, std::nullopt);
    EXPECT_TRUE(settings.recentVaultPaths.empty());
}

TEST(KeloSettingsTest, FullConstructorClampsThreeValues)
{
    struct Case {
        std::int64_t autoLock;
        std::int64_t clipboard;
        std::int64_t digits;
        std::int64_t expectedAutoLock;
        std::int64_t expectedClipboard;
        std::int64_t expectedDigits;
    };
    // Minutes are held to 0 through 120 and clipboard seconds to 5 through 300, while digits
    // become 6 unless they are 8. In the first row 500 drops to 120, 0 rises to 5 and 7 becomes 6;
    // the third row shows that 0 minutes is a legal value, not a missing one.
    const std::vector<Case> cases = {
        {500, 0, 7, 120, 5, 6}, {-3, 301, 8, 0, 300, 8}, {0, 5, 6, 0, 5, 6}, {120, 300, 0, 120, 300, 6}, {7, 31, 9, 7, 31, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.autoLock);
        const KeloSettings settings = KeloSettings::clamped({.autoLockMinutes = c.autoLock,
                                                             .lockOnSleep = false,
                                                             .clipboardClearSeconds = c.clipboard,
                                                             .enableTouchID = true,
                                                             .defaultTOTPDigits = c.digits,
                                                             .hideDockIcon = true,
                                                             .startInMenuBarOnly = true,
                                                             .showDemoTip = false,
                                                             .language = VornLanguage::tr,
                                                             .activeVaultPath = "/v/a.vornvault",
                                                             .recentVaultPaths = {"/v/a.vornvault", "/v/b.vornvault"}});
        EXPECT_EQ(settings.autoLockMinutes, c.expectedAutoLock);
        EXPECT_EQ(settings.clipboardClearSeconds, c.expectedClipboard);
        EXPECT_EQ(settings.defaultTOTPDigits, c.expectedDigits);
        // Fields without a range must pass through clamping unchanged.
        EXPECT_FALSE(settings.lockOnSleep);
        EXPECT_TRUE(settings.enableTouchID);
        EXPECT_EQ(settings.language, VornLanguage::tr);
        EXPECT_EQ(settings.recentVaultPaths.size(), 2u);
    }
}

TEST(KeloSettingsTest, DecodingIsLenientAboutMissingAndNullKeys)
{
    EXPECT_EQ(decoded("{}"), KeloSettings{});
    KeloSettings never;
    never.autoLockMinutes = 0;
    EXPECT_EQ(decoded(R"({"autoLockMinutes": 0})"), never);
    // Null counts as missing, even for the list and the language.
    EXPECT_EQ(decoded(R"({"activeVaultPath": null, "recentVaultPaths": null, "language": null})"), KeloSettings{});
    EXPECT_EQ(decoded(R"({"unknownKey": [1, 2, 3]})"), KeloSettings{});
}

TEST(KeloSettingsTest, DecodingTakesStoredIntegersUnclampedButNormalisesDigits)
{
    const KeloSettings settings = decoded(R"({"autoLockMinutes": 500, "clipboardClearSeconds": 1, "defaultTOTPDigits": 7})");
    // Both numbers lie outside the ranges clamped() enforces, yet they survive decoding; only the
    // 7 digits are normalised, to 6.
    EXPECT_EQ(settings.autoLockMinutes, 500);
    EXPECT_EQ(settings.clipboardClearSeconds, 1);
    EXPECT_EQ(settings.defaultTOTPDigits, 6);
    EXPECT_EQ(decoded(R"({"defaultTOTPDigits": 8})").defaultTOTPDigits, 8);
}

TEST(KeloSettingsTest, DecodingReadsTheLanguageLeniently)
{
    EXPECT_EQ(decoded(R"({"language": "tr"})").language, VornLanguage::tr);
    // The underscore form is accepted on reading, although encoding writes pt-BR with a hyphen.
    EXPECT_EQ(decoded(R"({"language": "pt_BR"})").language, VornLanguage::ptBR);
    // Unlike the other keys, a language of the wrong type does not fail the record; it resolves to
    // the system's language.
    EXPECT_EQ(decoded(R"({"language": 3})").language, VornLanguages::systemResolved());
    EXPECT_EQ(decoded(R"({"language": "system"})").language, VornLanguages::systemResolved());
}

TEST(KeloSettingsTest, AValueOfTheWrongTypeFailsTheWholeRecord)
{
    // Nothing is converted to fit: 2.5 is not truncated, 1 is not taken as true, and one number in
    // the path list is enough to reject everything. The last text is valid JSON but not an object.
    for (const std::string text : {R"({"autoLockMinutes": "5"})", R"({"autoLockMinutes": 2.5})", R"({"lockOnSleep": 1})",
                                   R"({"recentVaultPaths": ["/a", 3]})", R"({"activeVaultPath": 7})", "[]"}) {
        SCOPED_TRACE(text);
        EXPECT_THROW(static_cast<void>(decoded(text)), VornJson::Error);
    }
}

TEST(KeloSettingsTest, EncodingWritesEveryKeyAndLeavesOutAnAbsentPath)
{
    KeloSettings settings;
    settings.language = VornLanguage::ptBR;
    const nlohmann::json json = settings;
    // Ten of the eleven fields, because the unset vault path has no key.
    EXPECT_EQ(json.size(), 10u);
    EXPECT_FALSE(json.contains("activeVaultPath"));
    EXPECT_EQ(json.at("language"), "pt-BR");
    // An empty list is still written, as an empty array.
    EXPECT_TRUE(json.at("recentVaultPaths").is_array());
    settings.activeVaultPath = "/home/me/work.vornvault";
    settings.autoLockMinutes = 500; // encoding normalises nothing
    const nlohmann::json withPath = settings;
    EXPECT_EQ(withPath.at("activeVaultPath"), "/home/me/work.vornvault");
    EXPECT_EQ(withPath.at("autoLockMinutes"), 500);
    // The out-of-range 500 survives the round trip because neither direction clamps it.
    EXPECT_EQ(withPath.get<KeloSettings>(), settings);
}
