/*
 * Checks that comparing two secret texts gives the same verdict as the ordinary text helper for
 * well-formed input, in either argument order. A second test then looks at the memory the
 * comparison gives back and expects it zeroed. The helper also supplies the composed text for that
 * second test, so both tests depend on it.
 */
#include "vornkit/security/VornSecretText.h"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "VornWipeRecorder.h"
#include "vornkit/utilities/VornUnicodeText.h"

namespace {

TEST(VornSecretTextTest, DecidesCanonicalEqualityAsTheTextHelperDoes)
{
    struct Case {
        const char* name;
        std::string a;
        std::string b;
        bool equal;
    };
    const std::vector<Case> cases = {
        {"same ascii", "correct horse", "correct horse", true},
        {"ascii case differs", "abc", "abC", false},
        {"trailing blank", "abc", "abc ", false},
        {"both empty", "", "", true},
        {"composed and decomposed", "caf\u00e9", "cafe\u0301", true},
        {"angstrom sign and letter", "\u212b", "\u00c5", true},
        {"dotted capital I", "\u0130stanbul", "I\u0307stanbul", true},
        {"dotless and dotted i", "\u0131", "i", false},
        {"astral", "key\U0001F511", "key\U0001F511", true},
        {"same invalid bytes", "\xC3\x28", "\xC3\x28", true},
        {"invalid and valid", "\xC3\x28", "\xC3\xA9", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(VornSecretText::canonicallyEqual(c.a, c.b), c.equal);
        EXPECT_EQ(VornSecretText::canonicallyEqual(c.b, c.a), c.equal);
        // The two malformed UTF-8 rows are held to the table's verdict alone, not to the helper's.
        // The name is a plain char pointer, so it is compared as a std::string to match by content
        // and not by address.
        if (c.name != std::string("same invalid bytes") && c.name != std::string("invalid and valid")) {
            EXPECT_EQ(VornSecretText::canonicallyEqual(c.a, c.b), VornUnicodeText::canonicallyEqual(c.a, c.b));
        }
    }
}

TEST(VornSecretTextTest, TheNormalisedFormsAreWiped)
{
    const std::string decomposed = "S\u0327ifre-g\u0306u\u0308c\u0327-" + std::string(40, 'x');
    const std::string composed = VornUnicodeText::nfc(decomposed);
    ASSERT_NE(decomposed, composed);
    // Recording begins after the composed text is built, so blocks the helper freed for it are not
    // judged here.
    const VornWipeRecorder recorder;
    EXPECT_TRUE(VornSecretText::canonicallyEqual(decomposed, composed));
    const std::vector<VornWipeRecorder::Block> blocks = recorder.released();
    EXPECT_TRUE(std::all_of(blocks.begin(), blocks.end(), [](const auto& block) { return block.zero; }));
    // Both texts in UTF-16 and both normalised forms.
    const auto copies = std::count_if(blocks.begin(), blocks.end(),
                                      [&](const auto& block) { return block.size >= composed.size(); });
    // The limit is the composed text's 54 bytes. In UTF-16 even that shorter text takes 50 units,
    // or 100 bytes, so each of the four copies clears it.
    EXPECT_GE(copies, 4);
}

} // namespace
