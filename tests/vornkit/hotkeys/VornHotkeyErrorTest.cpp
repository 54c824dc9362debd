/*
 * Checks the three texts that one hot-key error yields, and that its key and problem go into them
 * unchanged.
 */
#include "vornkit/hotkeys/VornHotkeyError.h"

#include <gtest/gtest.h>

#include "VornErrorTexts.h"
#include "VornTestEnvironment.h"

namespace {

class VornHotkeyErrorTest : public VornTempHomeTest {};

} // namespace

TEST_F(VornHotkeyErrorTest, NamesTheKeyAndTheProblem)
{
    const VornHotkeyError error(VornHotkeyError::Case::invalidDescriptor, "keyCode", "must be a number");
    EXPECT_EQ(vornErrorTexts(error),
              (VornErrorTexts {"invalid hot-key descriptor: key \"keyCode\": must be a number",
                               "The hot-key description is invalid (keyCode: must be a number).",
                               "Kısayol tuşu tanımı geçersiz (keyCode: must be a number)."}));
    // Both values look like placeholders. If {key} were filled in first and the result scanned
    // again for {problem}, the inserted "{problem}" would be replaced too, so inserted text must
    // not be scanned again.
    const VornHotkeyError braces(VornHotkeyError::Case::invalidDescriptor, "{problem}", "{key}");
    EXPECT_EQ(vornErrorTexts(braces),
              (VornErrorTexts {"invalid hot-key descriptor: key \"{problem}\": {key}",
                               "The hot-key description is invalid ({problem}: {key}).",
                               "Kısayol tuşu tanımı geçersiz ({problem}: {key})."}));
}
