#include "vornkit/net/http/VornHttpLineSplitter.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "vornkit/net/http/VornHttpError.h"

namespace {

std::vector<std::string> splitInTwo(const std::string& body, std::size_t at, std::size_t limit = 1024)
{
    std::vector<std::string> lines;
    VornHttpLineSplitter splitter(limit);
    const auto collect = [&](std::string_view line) {
        lines.emplace_back(line);
        return true;
    };
    splitter.feed(std::string_view(body).substr(0, at), collect);
    splitter.feed(std::string_view(body).substr(at), collect);
    splitter.finish(collect);
    return lines;
}

} // namespace

TEST(VornHttpLineSplitterTest, EveryLineEndingGivesTheSameLinesAtEveryCut)
{
    const std::string body = "one\ntwo\r\nthree\rfour\r\n\r\nlast";
    const std::vector<std::string> expected = {"one", "two", "three", "four", "", "last"};
    for (std::size_t at = 0; at <= body.size(); ++at) {
        SCOPED_TRACE(at);
        EXPECT_EQ(splitInTwo(body, at), expected);
    }
}

TEST(VornHttpLineSplitterTest, ALineThatNeverEndsStopsAtTheBound)
{
    VornHttpLineSplitter splitter(8);
    const auto ignore = [](std::string_view) { return true; };
    EXPECT_TRUE(splitter.feed("12345678\n", ignore));
    EXPECT_TRUE(splitter.feed("1234", ignore));
    try {
        (void)splitter.feed("56789", ignore);
        FAIL() << "an over-long line was accepted";
    } catch (const VornHttpError& error) {
        EXPECT_EQ(error.kind(), VornHttpError::Kind::lineTooLong);
    }
}

TEST(VornHttpLineSplitterTest, AHandlerThatStopsReadsNoFurther)
{
    VornHttpLineSplitter splitter(64);
    std::vector<std::string> lines;
    const bool goOn = splitter.feed("a\nb\nc\n", [&](std::string_view line) {
        lines.emplace_back(line);
        return line != "b";
    });
    EXPECT_FALSE(goOn);
    EXPECT_EQ(lines, (std::vector<std::string>{"a", "b"}));
}
