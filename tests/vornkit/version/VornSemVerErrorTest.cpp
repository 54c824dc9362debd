/*
 * Checks the wording of each VornSemVerError by building it through its factory and comparing all
 * the texts that vornErrorTexts collects from it with one English sentence.
 */
#include "vornkit/version/VornSemVerError.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "VornErrorTexts.h"
#include "VornTestEnvironment.h"

namespace {

// Adds nothing to VornTempHomeTest, whose set-up each test here runs under.
class VornSemVerErrorTest : public VornTempHomeTest {};

} // namespace

TEST_F(VornSemVerErrorTest, EveryCaseHasOneEnglishTextInEveryLanguage)
{
    struct Case {
        VornSemVerError error;
        std::string text;
    };
    // Arguments such as "{input}" and "{to}" look like placeholders but must appear literally. The
    // last row passes them crosswise, so filling in text that was itself just inserted would give
    // a different sentence.
    const std::vector<Case> cases = {
        {VornSemVerError::invalidFormat("1.2"), "Invalid SemVer 2.0.0 string: '1.2' (expected MAJOR.MINOR.PATCH)."},
        {VornSemVerError::invalidFormat("{input}"),
         "Invalid SemVer 2.0.0 string: '{input}' (expected MAJOR.MINOR.PATCH)."},
        {VornSemVerError::downgradeNotAllowed("2.0.0", "1.9.9"), "Version downgrade blocked: 2.0.0 -> 1.9.9."},
        {VornSemVerError::multiStepJumpBlocked("1.0.0", "1.0.2"),
         "Multi-step version jump blocked by ZarquelOn policy: 1.0.0 -> 1.0.2. Only +1 increments are permitted."},
        {VornSemVerError::unexpectedBumpKind(VornVersionBumpKind::minor, "1.0.0", "1.0.1"),
         "Transition 1.0.0 -> 1.0.1 does not match requested 'minor' bump."},
        {VornSemVerError::unexpectedBumpKind(VornVersionBumpKind::build, "{to}", "{from}"),
         "Transition {to} -> {from} does not match requested 'build' bump."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(vornErrorTexts(c.error), (VornErrorTexts {c.text, c.text, c.text}));
    }
}
