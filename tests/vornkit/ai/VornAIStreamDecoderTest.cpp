/*
 * Drives VornAIStreamDecoder one line at a time and checks what it hands out. A line goes into
 * treatLine, text pieces come back through a callback, and the return value tells the caller
 * whether to go on; the finished flag and the balance are read from the decoder afterwards. The
 * provider decides the framing: "data:" events for OpenAI and the credits gateway, one JSON object
 * per line for Ollama. Bad lines are skipped without ending the stream.
 */
#include "vornkit/ai/VornAIStreamDecoder.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

struct Read {
    std::vector<std::string> pieces;
    bool finished = false;
    VornAIReplies::BillingBalance balance;
};

// Plays the part of the network loop: feeds lines in order and stops at the first false from
// treatLine. The start balance stands for figures already known before the first line.
Read readLines(VornAIProvider provider, const std::vector<std::string>& lines, VornAIReplies::BillingBalance start = {})
{
    Read read;
    VornAIStreamDecoder decoder(provider, start);
    for (const auto& line : lines) {
        if (!decoder.treatLine(line, [&](std::string piece) { read.pieces.push_back(std::move(piece)); })) {
            break;
        }
    }
    // Read from the decoder, not inferred from the loop, since the lines can also run out before
    // any end marker.
    read.finished = decoder.isFinished();
    read.balance = decoder.balance();
    return read;
}

} // namespace

TEST(VornAIStreamDecoderTest, ReadsServerSentEvents)
{
    // The event name and the empty line yield no piece, and [DONE] ends the stream, so "late"
    // never appears.
    const auto read = readLines(VornAIProvider::openAI,
                                {"event: message", R"(data: {"choices":[{"delta":{"content":"Hel"}}]})", "",
                                 R"(data: {"choices":[{"delta":{"content":"lo"}}]})", "data: [DONE]",
                                 R"(data: {"choices":[{"delta":{"content":"late"}}]})"});
    EXPECT_EQ(read.pieces, (std::vector<std::string>{"Hel", "lo"}));
    EXPECT_TRUE(read.finished);
}

TEST(VornAIStreamDecoderTest, LineRules)
{
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        std::vector<std::string> pieces;
        bool finished;
    };
    // The blank after "data:" is optional, but the prefix must be lower case and start the line
    // once outer blanks are gone. A piece of spaces is kept, since dropping it would run words
    // together; only an empty one is dropped. Parts are concatenated with no separator, giving
    // "ab", because they are fragments of running text.
    const Case cases[] = {
        {"done without blank", {"data:[DONE]"}, {}, true},
        {"done with blanks around", {"   data: [DONE]   "}, {}, true},
        {"bare json line", {R"({"choices":[{"delta":{"content":"x"}}]})"}, {"x"}, false},
        {"prefix in capitals skipped", {R"(DATA: {"choices":[{"delta":{"content":"x"}}]})"}, {}, false},
        {"comment holding data", {R"(: data: {"choices":[{"delta":{"content":"x"}}]})"}, {}, false},
        {"blank piece kept", {R"(data: {"choices":[{"delta":{"content":"  "}}]})"}, {"  "}, false},
        {"empty piece dropped", {R"(data: {"choices":[{"delta":{"content":""}}]})"}, {}, false},
        {"parts concatenated", {R"(data: {"choices":[{"delta":{"content":[{"text":"a"},{"n":1},{"text":"b"}]}}]})"}, {"ab"}, false},
        {"message then text", {R"(data: {"choices":[{"message":{"content":"m"}}]})", R"(data: {"choices":[{"text":"t"}]})"}, {"m", "t"}, false},
        {"error object skipped", {R"(data: {"error":{"message":"boom"}})", "data: not json"}, {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto read = readLines(VornAIProvider::openAI, c.lines);
        EXPECT_EQ(read.pieces, c.pieces);
        EXPECT_EQ(read.finished, c.finished);
    }
}

TEST(VornAIStreamDecoderTest, ReadsOllamaLinesUntilDone)
{
    // Text may sit in message.content or in response. The line with done set to true still
    // delivers its "!" before the stream ends, and a "data:" prefix makes a line unreadable for
    // this provider.
    const auto read = readLines(VornAIProvider::ollamaLocal,
                                {R"({"message":{"content":"Hi"},"done":false})", R"(data: {"message":{"content":"no"}})",
                                 R"({"response":" there"})", R"({"message":{"content":"!"},"done":true})",
                                 R"({"message":{"content":"after"}})"});
    EXPECT_EQ(read.pieces, (std::vector<std::string>{"Hi", " there", "!"}));
    EXPECT_TRUE(read.finished);
    // "done" must be the Boolean true.
    EXPECT_FALSE(readLines(VornAIProvider::ollamaLocal, {R"({"done":1})"}).finished);
}

TEST(VornAIStreamDecoderTest, CreditsFiguresFromEventsReplaceHeaderFiguresOneByOne)
{
    // The event carries credits only, so 99 becomes 12 while the starting 4.5 dollars stay.
    const auto read = readLines(VornAIProvider::zarquelOnCredits,
                                {R"(data: {"choices":[{"delta":{"content":"x"}}],"zarquelon_billing":{"credits_available":12}})",
                                 "data: [DONE]"},
                                {4.5, 99.0});
    EXPECT_EQ(read.balance.availableUSD, 4.5);
    EXPECT_EQ(read.balance.creditsAvailable, 12.0);
    // Other providers never read billing objects.
    const auto other = readLines(VornAIProvider::openAI,
                                 {R"(data: {"zarquelon_billing":{"credits_available":12}})"});
    EXPECT_EQ(other.balance, VornAIReplies::BillingBalance{});
}

TEST(VornAIStreamDecoderTest, ANumberTooLargeForADoubleIsSkippedLikeAnyBadLine)
{
    // The text opens with a number whose exponent overflows a double, which nlohmann reports as
    // out_of_range, not parse_error; handling only the latter would let the exception escape.
    const std::string line = "88e8888800n0000000"; // found by fuzzing
    for (const auto provider : VornAIProviders::allCases) {
        EXPECT_TRUE(readLines(provider, {line, "data: {\"n\":1e999}"}).pieces.empty());
    }
    EXPECT_FALSE(VornAIReplies::parseObject(R"({"n":1e999})").has_value());
    // A body that cannot be parsed for this reason is still shown to the user as plain text.
    EXPECT_EQ(VornAIReplies::parseHTTPError(500, R"({"n":1e999})"), VornAIClientError::httpError(500, R"({"n":1e999})"));
}
