#include "vornkit/logging/VornLogEntry.h"

#include <gtest/gtest.h>

TEST(VornLogEntryTest, LineRoundTripsControlCharactersAndSlashes)
{
    const VornLogEntry entry {"8956ADDE-87F9-49F8-9501-5B27B414E7A2", "2026-01-02T03:04:05.006Z", VornLogLevel::debug,
                              "cat/egory", "a\x01" "b\\c\r\n\"d\"/é", "1.0.0", "100"};
    const std::string line = entry.jsonLine();
    EXPECT_EQ(line.find('\n'), std::string::npos);
    EXPECT_NE(line.find(R"(a\u0001b\\c\r\n\"d\"\/é)"), std::string::npos) << line;
    EXPECT_EQ(VornLogEntry::fromJsonLine(line), entry);
}

TEST(VornLogEntryTest, RejectsLinesThatAreNotWholeEntries)
{
    const char* lines[] = {
        "",
        "not json",
        R"({"build":"1","category":"c","id":"i","level":"warning","message":"m","timestamp":"t","version":"v"})",
        R"({"build":1,"category":"c","id":"i","level":"warn","message":"m","timestamp":"t","version":"v"})",
        R"({"category":"c","id":"i","level":"warn","message":"m","timestamp":"t","version":"v"})",
        R"(["build"])",
    };
    for (const char* line : lines) {
        SCOPED_TRACE(line);
        EXPECT_EQ(VornLogEntry::fromJsonLine(line), std::nullopt);
    }
}

TEST(VornLogEntryTest, LevelsOrderAndTexts)
{
    EXPECT_LT(VornLogLevel::debug, VornLogLevel::info);
    EXPECT_LT(VornLogLevel::warn, VornLogLevel::error);
    for (const auto level : allVornLogLevels) {
        EXPECT_EQ(vornLogLevelFromRaw(rawValue(level)), level);
    }
    EXPECT_EQ(label(VornLogLevel::warn), "WARN");
    EXPECT_EQ(vornLogLevelFromRaw("WARN"), std::nullopt);
}
