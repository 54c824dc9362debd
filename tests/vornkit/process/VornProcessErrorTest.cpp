/*
 * Checks the texts of process errors: the description for the user, the line for the log, and the
 * Turkish translation. A failed program's own message is shown to the user after trimming, but the
 * log line gives just the exit code.
 */
#include "vornkit/process/VornProcessError.h"

#include <vector>

#include <gtest/gtest.h>

#include "VornErrorTexts.h"
#include "VornTestEnvironment.h"

TEST(VornProcessErrorTest, DescriptionsInEnglish)
{
    struct Case {
        const char* name;
        VornProcessError error;
        std::string expected;
    };
    // A message of blanks alone counts as no message, so the text falls back to the exit code.
    // Otherwise the ends are trimmed, while the two blanks inside "key  invalid" stay.
    const Case cases[] = {
        {"not found", VornProcessError::binaryNotFound("ssh-keygen"), "Required executable 'ssh-keygen' was not found."},
        {"blank message", VornProcessError::nonZeroExit(2, " \n\t\r\n"), "Process exited with code 2."},
        {"empty message", VornProcessError::nonZeroExit(-1, ""), "Process exited with code -1."},
        {"trimmed message", VornProcessError::nonZeroExit(1, " boom\n"), "boom"},
        {"inner blanks kept", VornProcessError::nonZeroExit(1, "\nkey  invalid \n"), "key  invalid"},
        {"cancelled", VornProcessError::cancelled(), "Operation cancelled."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.error.description(), c.expected);
    }
}

TEST(VornProcessErrorTest, LogTextNeverCarriesTheProgramsMessage)
{
    // Programs may repeat a secret in their error output, so what() must leave the message out
    // while code() still gives the 5.
    const auto error = VornProcessError::nonZeroExit(5, "password=hunter2 rejected");
    EXPECT_EQ(error.errorCase(), VornProcessError::Case::nonZeroExit);
    EXPECT_EQ(error.code(), 5);
    EXPECT_EQ(std::string(error.what()).find("hunter2"), std::string::npos);
}

namespace {

class VornProcessErrorTextsTest : public VornTempHomeTest {};

} // namespace

TEST_F(VornProcessErrorTextsTest, EveryCaseHasItsLogLineAndTexts)
{
    struct Case {
        const char* label;
        VornProcessError error;
        // The expected texts stand in the order log line, English, Turkish.
        VornErrorTexts expected;
    };
    // The braces in "boom {message}" show that a program's message is not treated as a template
    // itself: it comes out unchanged, and the same in both languages.
    const std::vector<Case> cases = {
        {"not found", VornProcessError::binaryNotFound("ssh-keygen"),
         {"required executable 'ssh-keygen' was not found", "Required executable 'ssh-keygen' was not found.",
          "Gerekli 'ssh-keygen' aracı bulunamadı."}},
        {"program's message", VornProcessError::nonZeroExit(2, " boom {message}\n"),
         {"Process exited with code 2.", "boom {message}", "boom {message}"}},
        {"no message", VornProcessError::nonZeroExit(-1, ""),
         {"Process exited with code -1.", "Process exited with code -1.", "Process exited with code -1."}},
        {"cancelled", VornProcessError::cancelled(),
         {"operation cancelled", "Operation cancelled.", "İşlem iptal edildi."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(vornErrorTexts(c.error), c.expected);
    }
}
