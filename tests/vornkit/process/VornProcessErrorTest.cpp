#include "vornkit/process/VornProcessError.h"

#include <gtest/gtest.h>

TEST(VornProcessErrorTest, DescriptionsInEnglish)
{
    struct Case {
        const char* name;
        VornProcessError error;
        std::string expected;
    };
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
    const auto error = VornProcessError::nonZeroExit(5, "password=hunter2 rejected");
    EXPECT_EQ(error.errorCase(), VornProcessError::Case::nonZeroExit);
    EXPECT_EQ(error.code(), 5);
    EXPECT_EQ(std::string(error.what()).find("hunter2"), std::string::npos);
}
