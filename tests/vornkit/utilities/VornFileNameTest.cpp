/*
 * Checks that VornFileName::plain turns a stored name or path into one file name that fits the
 * byte limit, and that it returns the caller's fallback when no usable name is left.
 */
#include "vornkit/utilities/VornFileName.h"

#include <gtest/gtest.h>

#include "HostileFileNames.h"

TEST(VornFileNameTest, ReducesEveryHostileNameToOnePlainFileName)
{
    for (const HostileFileName& name : hostileFileNames()) {
        SCOPED_TRACE(name.label);
        const std::string plain = VornFileName::plain(name.stored, "attachment");
        EXPECT_EQ(plain, name.plain);
        EXPECT_LE(plain.size(), VornFileName::maxBytes);
        EXPECT_EQ(plain.find('/'), std::string::npos);
        EXPECT_EQ(plain.find('\0'), std::string::npos);
        // A second pass changes nothing: the file dialog reduces what callers already reduced.
        EXPECT_EQ(VornFileName::plain(plain, "attachment"), plain);
    }
}

TEST(VornFileNameTest, KeepsLeadingDotsOnlyWhenAskedAndNeverDotNames)
{
    using enum VornFileName::LeadingDots;
    EXPECT_EQ(VornFileName::plain(".env", "x", kept), ".env");
    EXPECT_EQ(VornFileName::plain(".env", "x", dropped), "env");
    EXPECT_EQ(VornFileName::plain("~/.bashrc", "x", kept), ".bashrc");
    // Dots that name a folder must not come back as a file name even with kept, so a last path
    // part of dots alone, or an empty one, gives the fallback.
    for (const char* dots : {".", "..", "...", "a/..", "../", "~/.."}) {
        SCOPED_TRACE(dots);
        EXPECT_EQ(VornFileName::plain(dots, "x", kept), "x");
    }
    EXPECT_EQ(VornFileName::plain("." + std::string(300, ' ') + "x", "x", kept), "x");
    EXPECT_EQ(VornFileName::plain("", ""), "");
}

TEST(VornFileNameTest, CutsALongNameWithoutItsExtensionWhenTheExtensionIsLong)
{
    // The name has 300 + 41 = 341 bytes. Keeping the extension would leave room for 214 letters,
    // but the cut takes the first 255 bytes and the extension goes.
    const std::string extension = "." + std::string(40, 'e');
    const std::string cut = VornFileName::plain(std::string(300, 'a') + extension, "x");
    EXPECT_EQ(cut, std::string(255, 'a'));
}
