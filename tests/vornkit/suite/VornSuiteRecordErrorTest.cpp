/*
 * Checks that vornErrorTexts turns a record error into the expected log line and the English and
 * Turkish user texts, for both reading and writing failures.
 */
#include "vornkit/suite/VornSuiteRecordError.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "VornErrorTexts.h"
#include "VornTestEnvironment.h"

namespace {

class VornSuiteRecordErrorTest : public VornTempHomeTest {};

} // namespace

TEST_F(VornSuiteRecordErrorTest, EveryCaseHasItsLogLineAndTexts)
{
    using C = VornSuiteRecordError::Case;
    struct Case {
        VornSuiteRecordError error;
        VornErrorTexts expected;
    };
    // The log line carries both the key and the problem, while the two user texts name just the
    // key. The last case uses placeholder-like texts: a formatter that substituted twice would
    // replace the inserted {problem} with {key} and fail here.
    const std::vector<Case> cases = {
        {{C::malformed, "tiles[0].title", "expected a string"},
         {"suite record unreadable at \"tiles[0].title\": expected a string",
          "The suite record could not be read (tiles[0].title).", "Paket kaydı okunamadı (tiles[0].title)."}},
        {{C::unencodable, "status", "not UTF-8"},
         {"suite record unwritable at \"status\": not UTF-8", "The suite record could not be written (status).",
          "Paket kaydı yazılamadı (status)."}},
        {{C::malformed, "{problem}", "{key}"},
         {"suite record unreadable at \"{problem}\": {key}", "The suite record could not be read ({problem}).",
          "Paket kaydı okunamadı ({problem})."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected.log);
        EXPECT_EQ(vornErrorTexts(c.error), c.expected);
    }
}
