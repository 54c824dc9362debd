/*
 * Checks that each kind of file read error gives the right English and Turkish text and keeps the
 * numbers it was made with. A table pairs an error with both texts, and every row is compared
 * through the shared text helper and through description.
 */
#include "vornkit/files/VornFileReadError.h"

#include <cerrno>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "VornErrorTexts.h"
#include "VornTestEnvironment.h"

namespace {

class VornFileReadErrorTest : public VornTempHomeTest {};

} // namespace

TEST_F(VornFileReadErrorTest, EveryCaseHasItsTextsInBothLanguages)
{
    struct Case {
        const char* label;
        VornFileReadError error;
        std::string en;
        std::string tr;
    };
    // The last path contains {reason} itself: it has to stay as it is and not be filled with the
    // system's message.
    const std::vector<Case> cases = {
        {"folder", VornFileReadError::notRegularFile("/tmp/some dir"), "/tmp/some dir is not a regular file.",
         "/tmp/some dir normal bir dosya değil."},
        {"too large", VornFileReadError::tooLarge("/tmp/big.bin", 20, 10),
         "/tmp/big.bin is too large (20 bytes; at most 10).", "/tmp/big.bin çok büyük (20 bayt; en fazla 10)."},
        {"system", VornFileReadError::systemFailure("/tmp/x", EACCES), "Could not read /tmp/x: Permission denied.",
         "/tmp/x okunamadı: Permission denied."},
        {"path like a placeholder", VornFileReadError::systemFailure("/tmp/{reason}", ENOENT),
         "Could not read /tmp/{reason}: No such file or directory.", "/tmp/{reason} okunamadı: No such file or directory."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The log line is the English text.
        EXPECT_EQ(vornErrorTexts(c.error), (VornErrorTexts {c.en, c.en, c.tr}));
        EXPECT_EQ(c.error.description(VornLanguage::tr), c.tr);
    }
    const auto tooLarge = VornFileReadError::tooLarge("/a", 20, 10);
    EXPECT_EQ(tooLarge.size(), 20U);
    EXPECT_EQ(tooLarge.limit(), 10U);
    // A size refusal has no system error behind it, so its errno value is 0.
    EXPECT_EQ(tooLarge.errnoValue(), 0);
    EXPECT_EQ(VornFileReadError::systemFailure("/a", EACCES).errnoValue(), EACCES);
}
