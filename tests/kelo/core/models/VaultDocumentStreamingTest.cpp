// The vault text is written and read without a whole JSON tree; these pin that the streamed forms agree with
// the tree forms byte for byte and error for error.
#include "SystemSources.h"
#include "kelo/core/models/VaultDocument.h"

#include <algorithm>
#include <array>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "ModelTestSupport.h"
#include "kelo/core/models/VaultDocumentDecoding.h"
#include "kelo/core/models/VaultEncodingError.h"
#include "kelo/core/models/VaultJsonWriter.h"
#include "vornkit/core/VornISO8601.h"
#include "vornkit/json/VornJson.h"

using namespace ModelTest;
using Case = VaultDecodingError::Case;

namespace {

// The span refers to the string's own bytes without copying them, so the text has to live until
// decode returns, which it does for a temporary argument too.
VaultDocument decodeStreamedText(const std::string& text)
{
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    return VaultDocumentDecoding::decode(std::span<const std::uint8_t>(bytes, text.size()), systemClock(), systemRandom());
}

// Gathers the text that is hard to write as JSON: quotes, backslashes, control characters, an
// empty folder name and letters beyond ASCII. Several tests share it, so a new awkward value added
// here is covered by all of them.
VaultDocument richDocument()
{
    VaultDocument document{1, "Kasa \u0131 \"q\" \\ \x01\x1f\x7f", date("2025-01-01T00:00:00Z"),
                           date("2025-01-02T00:00:00Z"), {}, {"Work", "", "\u00e9t\u00e9"}};
    document.items.push_back(fullItem());
    VaultItem plain;
    plain.id = uuid("50000000-0000-4000-8000-000000000005");
    // The length is given because the text contains a zero byte, at which a plain C string would
    // end after 12 characters. It counts all 18 bytes and must follow any change to the text.
    plain.title = std::string("tab\there\b\f\r\n\x00\x7f end", 18);
    // Valid three- and four-byte sequences that lie close to the refused ones in the invalid UTF-8
    // test: \xed\x9f here against \xed\xa0 there, and \xf4\x8f against \xf4\x90.
    plain.notes = "\xe2\x82\xac \xf0\x9f\x98\x80 \xed\x9f\xbf \xf4\x8f\xbf\xbf";
    // Has to stay the second item: the invalid UTF-8 test damages items[1] and expects that path
    // in the error.
    document.items.push_back(plain);
    return document;
}

} // namespace

TEST(VaultDocumentStreamingTest, EncodingMatchesTheTreeDumpByteForByte)
{
    // The default document adds the empty cases, with no items, no folders and an empty name.
    for (const VaultDocument& document : {richDocument(), VaultDocument{}}) {
        const VornSecureBuffer streamed = VaultDocument::encode(document);
        EXPECT_EQ(streamed.view(), VornJson::dumpCompact(document.toJson()));
        // Sized before writing: the plaintext never moved to a bigger block.
        EXPECT_EQ(streamed.capacity(), streamed.size());
    }
}

TEST(VaultDocumentStreamingTest, TheWritingPassNeverWritesPastTheCountedBytes)
{
    std::array<std::uint8_t, 8> bytes{};
    bytes.fill(0xAA);
    // The writer is given only the first half of the array; the other half is there to show a
    // write past the end.
    VaultJsonWriter writer(std::span<std::uint8_t>(bytes).first(4));
    // With its quotes the string needs 8 bytes and there is room for 4. What the first 4 bytes
    // hold afterwards is left open.
    EXPECT_THROW(writer.string("abcdef"), std::logic_error);
    EXPECT_TRUE(std::all_of(bytes.begin() + 4, bytes.end(), [](std::uint8_t b) { return b == 0xAA; }));

    // Counted and written alike: the same calls give the same size, and the bytes fill the buffer exactly.
    const auto write = [](VaultJsonWriter& json) {
        json.beginObject();
        json.key("a");
        json.string("tab\t \"q\" \xC3\xA9");
        json.key("b");
        json.stringArray({"x", ""});
        json.endObject();
    };
    // A writer made without a buffer only counts, so its size gives the exact length to allocate
    // for the second run.
    VaultJsonWriter counter;
    write(counter);
    std::vector<std::uint8_t> exact(counter.size());
    VaultJsonWriter filled(exact);
    write(filled);
    EXPECT_EQ(std::string(exact.begin(), exact.end()), "{\"a\":\"tab\\t \\\"q\\\" \xC3\xA9\",\"b\":[\"x\",\"\"]}");
}

TEST(VaultDocumentStreamingTest, EncodingIntoAGivenPlaceFillsExactlyIt)
{
    const VaultDocument document = richDocument();
    const std::size_t size = VaultDocument::encodedSize(document);
    // One extra byte on either side of the place acts as a guard and must still be 0xAA after the
    // write.
    std::vector<std::uint8_t> out(size + 2, 0xAA);
    VaultDocument::encodeInto(document, std::span<std::uint8_t>(out).subspan(1, size));
    EXPECT_EQ(std::string(out.begin() + 1, out.end() - 1), VaultDocument::encode(document).view());
    EXPECT_EQ(out.front(), 0xAA);
    EXPECT_EQ(out.back(), 0xAA);

    // A place of the wrong size is a logic error, and nothing is written past it.
    std::fill(out.begin(), out.end(), 0xAA);
    EXPECT_THROW(VaultDocument::encodeInto(document, std::span<std::uint8_t>(out).first(size - 1)), std::logic_error);
    // The first byte beyond the place that is too short. The refill above matters, because the
    // successful write had put text here.
    EXPECT_EQ(out[size - 1], 0xAA);
    // A place one byte too long is refused as well, since the caller would otherwise be left with
    // a byte that is not part of the text.
    EXPECT_THROW(VaultDocument::encodeInto(document, std::span<std::uint8_t>(out).first(size + 1)), std::logic_error);
}

TEST(VaultDocumentStreamingTest, WritingThroughAWindowGivesTheSameTextInFullWindows)
{
    const VaultDocument document = richDocument();
    const VornSecureBuffer whole = VaultDocument::encode(document);
    // Windows smaller than one escape, odd sizes that split multi-byte pieces, and one larger than the text.
    for (const std::size_t windowSize : {std::size_t{1}, std::size_t{2}, std::size_t{5}, std::size_t{17},
                                         std::size_t{64}, whole.size() - 1, whole.size(), whole.size() + 9}) {
        SCOPED_TRACE(windowSize);
        std::vector<std::uint8_t> window(windowSize, 0);
        std::string joined;
        std::vector<std::size_t> pieceSizes;
        // The window is used again for the next piece, so a receiver has to copy or consume the
        // bytes before it returns, as append does here.
        VaultJsonWriter writer(window, [&](std::span<std::uint8_t> piece) {
            EXPECT_EQ(piece.data(), window.data()) << "each piece starts the window again";
            joined.append(piece.begin(), piece.end());
            pieceSizes.push_back(piece.size());
        });
        document.writeJson(writer);
        // Hands over what is still in the window. Without it the end of the text would be missing
        // whenever the last piece is not full.
        writer.finish();
        writer.finish(); // nothing left: no empty piece
        EXPECT_EQ(joined, whole.view());
        EXPECT_EQ(writer.size(), whole.size());
        ASSERT_FALSE(pieceSizes.empty());
        // Division rounded up: a window one byte shorter than the text gives 2 pieces, and one of
        // the same size or larger gives 1.
        EXPECT_EQ(pieceSizes.size(), (whole.size() + windowSize - 1) / windowSize);
        // Only the last piece may be short, so it is left out; the assertion above makes end() - 1
        // valid.
        EXPECT_TRUE(std::all_of(pieceSizes.begin(), pieceSizes.end() - 1, [&](std::size_t n) { return n == windowSize; }));
    }
    std::vector<std::uint8_t> none;
    // A window without room could never take a byte, so it is refused at construction.
    EXPECT_THROW(VaultJsonWriter(none, [](std::span<std::uint8_t>) {}), std::logic_error);
}

TEST(VaultDocumentStreamingTest, DatesAndIdentifiersAreWrittenAsTheirOwnFormattersWriteThem)
{
    using namespace std::chrono;
    const sys_seconds firstSecond{sys_days{year{0} / January / 1}};
    const sys_seconds lastSecond =
        sys_seconds{sys_days{year{9999} / December / 31}} + hours{23} + minutes{59} + seconds{59};
    // One second before the epoch needs rounding down: it is 23:59:59 on the last day of 1969,
    // while division that truncates towards zero would land on the wrong day. The other times are
    // a leap day and both ends of the four-digit years.
    const sys_seconds times[] = {sys_seconds{seconds{0}}, sys_seconds{seconds{-1}}, firstSecond,
                                 date("2024-02-29T23:59:59Z"), lastSecond};
    for (const sys_seconds time : times) {
        VaultJsonWriter counter;
        counter.date(time);
        std::vector<std::uint8_t> out(counter.size());
        VaultJsonWriter writer(out);
        writer.date(time);
        EXPECT_EQ(std::string(out.begin(), out.end()), "\"" + VornISO8601::format(time) + "\"");
    }
    // A year that has no four digits is refused as the formatter refuses it.
    VaultJsonWriter counter;
    // The counting writer refuses too, so a bad date is found before anything is allocated or
    // written.
    EXPECT_THROW(counter.date(lastSecond + seconds{1}), std::logic_error);
    EXPECT_THROW(counter.date(firstSecond - seconds{1}), std::logic_error);

    for (const char* text : {"00000000-0000-0000-0000-000000000000", "FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF",
                             "0a1b2c3d-4e5f-6789-abcd-ef0123456789"}) {
        const VornUUID id = uuid(text);
        // 36 characters for the identifier and 2 for its quotes.
        std::vector<std::uint8_t> out(38);
        VaultJsonWriter writer(out);
        writer.uuid(id);
        EXPECT_EQ(std::string(out.begin(), out.end()), "\"" + id.string() + "\"");
    }
}

TEST(VaultDocumentStreamingTest, InvalidUtf8FailsNamingWhereWithoutTheBytes)
{
    // Hides the Case alias for decoding errors within this test.
    struct Case {
        const char* name;
        std::string text;
    };
    const Case cases[] = {
        {"truncated", "ab\xc3"},         {"lone continuation", "\x80"},  {"overlong", "\xc0\xaf"},
        {"surrogate", "\xed\xa0\x80"},   {"above U+10FFFF", "\xf4\x90\x80\x80"}, {"bad middle", "\xe2\x28\xa1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VaultDocument document = richDocument();
        document.items[1].password = c.text;
        try {
            (void)VaultDocument::encode(document);
            ADD_FAILURE() << "no error";
        } catch (const VaultEncodingError& e) {
            // The library's own error quoted the offending byte of the password; this names only the field.
            EXPECT_EQ(e.path(), "items[1].password");
            // Checks the last byte of the bad text. In all six cases it lies outside ASCII, so an
            // ordinary English message cannot contain it by chance.
            EXPECT_EQ(std::string(e.what()).find(c.text.back()), std::string::npos) << e.what();
        }
    }
}

TEST(VaultDocumentStreamingTest, DecodingTheEncodedTextGivesTheDocumentBack)
{
    const VaultDocument document = richDocument();
    const VornSecureBuffer text = VaultDocument::encode(document);
    // Relies on the item's own equality, so a field that is written but not read back, or the
    // reverse, shows up here for fullItem.
    EXPECT_EQ(VaultDocumentDecoding::decode(text.bytes(), systemClock(), systemRandom()), document);
}

TEST(VaultDocumentStreamingTest, UnusualDocumentsDecodeAsTheTreeDecoderDecides)
{
    // Leaves the object open after vaultName, so each case adds its own items and closing brace.
    const std::string head = R"({"createdAt":"2025-01-01T00:00:00Z","folders":[],"schemaVersion":1,)"
                             R"("updatedAt":"2025-01-01T00:00:00Z","vaultName":"V",)";
    // A repeated key keeps its last value, as in the tree.
    const VaultDocument repeated = decodeStreamedText(head + R"("items":[{"title":"first"}],"items":[{"title":"second"}]})");
    ASSERT_EQ(repeated.items.size(), 1u);
    EXPECT_EQ(repeated.items[0].title, "second");
    // The later vaultName replaces the one in head. The unknown key holds an "items" of its own,
    // which must be skipped with its parent and not be read as the document's items.
    const VaultDocument renamed = decodeStreamedText(head + R"("items":[],"vaultName":"W","extra":{"items":[1]}})");
    EXPECT_EQ(renamed.vaultName, "W");
    EXPECT_TRUE(renamed.items.empty());

    // A null and a value of the wrong type are separate failures, and text after a complete object
    // makes the whole input invalid.
    EXPECT_EQ(decodingFailure([&] { (void)decodeStreamedText(head + R"("items":null})"); }), Case::valueNotFound);
    EXPECT_EQ(decodingFailure([&] { (void)decodeStreamedText(head + R"("items":{}})"); }), Case::typeMismatch);
    EXPECT_EQ(decodingFailure([&] { (void)decodeStreamedText(head + R"("items":[1]})"); }), Case::typeMismatch);
    EXPECT_EQ(decodingFailure([&] { (void)decodeStreamedText(head + R"("items":[]} x)"); }), Case::notJSON);
    EXPECT_EQ(decodingFailure([&] { (void)decodeStreamedText(R"([])"); }), Case::typeMismatch);
    // A missing top-level key is reported before a bad item, whatever the order in the text.
    try {
        (void)decodeStreamedText(R"({"items":[{"id":"nope"}],"folders":[]})");
        ADD_FAILURE() << "no error";
    } catch (const VaultDecodingError& e) {
        // The text opens with an item whose id is bad and lacks createdAt, among others. A decoder
        // that threw at that item as it read along would report the wrong error, so item errors
        // have to wait for the check of the top-level keys.
        EXPECT_EQ(e.errorCase(), Case::keyNotFound);
    }
}

TEST(VaultDocumentStreamingTest, NestingIsBoundedAsInTheTree)
{
    const auto nested = [](std::size_t levels) {
        return std::string(levels, '[') + std::string(levels, ']');
    };
    const std::string head = R"({"createdAt":"2025-01-01T00:00:00Z","folders":[],"schemaVersion":1,)"
                             R"("updatedAt":"2025-01-01T00:00:00Z","vaultName":"V","items":[{"notes":"n","x":)";
    // The item object sits at level 2, so its value starts at level 3.
    EXPECT_EQ(decodeStreamedText(head + nested(254) + "}]}").items.size(), 1u);
    EXPECT_EQ(decodingFailure([&] { (void)decodeStreamedText(head + nested(255) + "}]}"); }), Case::notJSON);
}
