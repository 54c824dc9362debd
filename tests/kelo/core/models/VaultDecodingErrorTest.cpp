/*
 * Checks how a vault decoding error is worded: its raw case name, its log line and the English and
 * Turkish texts for the user. A table pairs errors with their expected values, and one loop runs
 * each row through rawValue and vornErrorTexts, so a further case needs only a further row.
 */
#include "kelo/core/models/VaultDecodingError.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "VornErrorTexts.h"
#include "VornTestEnvironment.h"

namespace {

class VaultDecodingErrorTest : public VornTempHomeTest {};

} // namespace

TEST_F(VaultDecodingErrorTest, EveryCaseHasItsNameLogLineAndTexts)
{
    using C = VaultDecodingError::Case;
    struct Case {
        VaultDecodingError error;
        const char* name;
        VornErrorTexts expected;
    };
    // The log line adds the path after "at" and the problem after a colon, leaving out whichever
    // is empty; the user's texts carry only the path, in parentheses. So valueNotFound with "is
    // null" logs the problem but shows no detail. The last row holds that braces in either part
    // come out unchanged.
    const std::vector<Case> cases = {
        {{C::notJSON, "", ""}, "notJSON",
         {"vault data notJSON", "The vault data is damaged and could not be read.", "Kasa verisi bozuk ve okunamadı."}},
        {{C::keyNotFound, "items[2].title", ""}, "keyNotFound",
         {"vault data keyNotFound at items[2].title", "The vault data is damaged and could not be read (items[2].title).",
          "Kasa verisi bozuk ve okunamadı (items[2].title)."}},
        {{C::valueNotFound, "", "is null"}, "valueNotFound",
         {"vault data valueNotFound: is null", "The vault data is damaged and could not be read.",
          "Kasa verisi bozuk ve okunamadı."}},
        {{C::typeMismatch, "items[0].favorite", "expected a Boolean"}, "typeMismatch",
         {"vault data typeMismatch at items[0].favorite: expected a Boolean",
          "The vault data is damaged and could not be read (items[0].favorite).",
          "Kasa verisi bozuk ve okunamadı (items[0].favorite)."}},
        {{C::dataCorrupted, "items[1].id", "not a UUID"}, "dataCorrupted",
         {"vault data dataCorrupted at items[1].id: not a UUID",
          "The vault data is damaged and could not be read (items[1].id).",
          "Kasa verisi bozuk ve okunamadı (items[1].id)."}},
        {{C::dataCorrupted, "{path}", "{problem}"}, "dataCorrupted",
         {"vault data dataCorrupted at {path}: {problem}", "The vault data is damaged and could not be read ({path}).",
          "Kasa verisi bozuk ve okunamadı ({path})."}},
    };
    for (const Case& c : cases) {
        // Tells rows apart by log line, since dataCorrupted is the name in two of them.
        SCOPED_TRACE(c.expected.log);
        EXPECT_EQ(std::string(rawValue(c.error.errorCase())), c.name);
        EXPECT_EQ(vornErrorTexts(c.error), c.expected);
    }
}
