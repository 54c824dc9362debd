// The one-pass decoding against the tree decoding: whatever it accepts must decode to the same document, and
// whatever it leaves alone must still give the tree decoding's exact document or error.
#include "SystemSources.h"
#include "kelo/core/models/VaultDocumentFastDecoder.h"

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "FakeRandomSource.h"
#include "ManualClock.h"
#include "VornHeapPeak.h"
#include "kelo/core/models/VaultDecodingError.h"
#include "kelo/core/models/VaultDocumentDecoding.h"
#include "kelo/core/models/VaultDocumentExactDecoder.h"
#include "kelo/core/models/VaultEncodingError.h"
#include "vornkit/json/VornJson.h"

namespace {

// The decodings share this clock, and each gets a fresh FakeRandomSource made with the same {7}.
// What a decoder draws from them for absent fields then comes out equal, and whole documents can
// be compared.
const ManualClock fixedClock(std::chrono::system_clock::time_point(std::chrono::seconds(1'760'000'000)));

// Both arguments are pasted in unchecked, so a caller can plant broken JSON. The items go between
// the brackets; extra follows the last value and therefore has to bring its own comma, as in
// ,"vaultName":"W", which repeats a key.
std::string documentWith(const std::string& items, const std::string& extra = "")
{
    return R"({"createdAt":"2025-01-01T00:00:00Z","folders":["Work"],"items":[)" + items +
           R"(],"schemaVersion":1,"updatedAt":"2025-01-02T00:00:00Z","vaultName":"V")" + extra + "}";
}

const std::string anItem =
    R"({"id":"11111111-1111-4111-8111-111111111111","kind":"login","title":"T","password":"p"})";

// An empty result means that the one-pass decoder leaves the text alone, not that the text is
// wrong.
std::optional<VaultDocument> fastDecode(const std::string& text)
{
    // The decoder is told the text's length and the buffer's size separately: the padding behind
    // the text may be read but does not belong to the document.
    VornSecureBuffer padded(text.size() + VaultDocumentFastDecoder::padding);
    std::copy(text.begin(), text.end(), padded.data());
    FakeRandomSource random({7});
    return VaultDocumentFastDecoder::decode(padded.data(), text.size(), padded.size(), fixedClock, random);
}

// A decoding's outcome: a document, or the error's case, path and problem.
struct Outcome {
    std::optional<VaultDocument> document;
    // Empty when a document was decoded, so comparing the errors of two outcomes also catches one
    // that failed where the other succeeded.
    std::string error;
};

// With an empty path the result has a space on both sides of the colon, the same shape as the
// literal that treeDecode builds for a JSON library error.
std::string describe(const VaultDecodingError& error)
{
    return std::string(rawValue(error.errorCase())) + " " + error.path() + ": " + error.problem();
}

// The reference for the other decoders: it parses the whole text into a tree first and reads the
// document from that. Its syntax errors therefore come as other exception types, which are brought
// into the one form that describe() gives.
Outcome treeDecode(const std::string& text)
{
    FakeRandomSource random({7});
    try {
        return {VaultDocument::fromJson(VornJson::parse(text), fixedClock, random), ""};
    } catch (const VaultDecodingError& error) {
        return {std::nullopt, describe(error)};
    } catch (const VornJson::Error& error) {
        return {std::nullopt, describe(VaultDecodingError(VaultDecodingError::Case::notJSON, "", error.problem()))};
    } catch (const nlohmann::json::exception& error) {
        // The id alone names the kind of error. The library's message is left out because it can
        // quote the text being parsed.
        return {std::nullopt, "notJSON : JSON library error " + std::to_string(error.id)};
    }
}

// Goes through the general entry point, which gets the text without padding. Only
// VaultDecodingError is caught: an exception of another type escapes and fails the test.
Outcome decode(const std::string& text)
{
    FakeRandomSource random({7});
    try {
        return {VaultDocumentDecoding::decode(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()),
                                      fixedClock, random),
                ""};
    } catch (const VaultDecodingError& error) {
        return {std::nullopt, describe(error)};
    }
}

// The exact decoding alone, as it reads whatever the one-pass decoding leaves.
Outcome exactDecode(const std::string& text)
{
    // The exact decoder states its own padding, so the buffer is sized by that and not by the
    // one-pass decoder's constant. Unlike that decoder it throws on a text it cannot take, instead
    // of returning nothing.
    VornSecureBuffer padded(text.size() + VaultDocumentExactDecoder::padding);
    std::copy(text.begin(), text.end(), padded.data());
    FakeRandomSource random({7});
    try {
        return {VaultDocumentExactDecoder::decode(padded.data(), text.size(), padded.size(), fixedClock, random), ""};
    } catch (const VaultDecodingError& error) {
        return {std::nullopt, describe(error)};
    }
}

} // namespace

TEST(VaultDocumentFastDecoderTest, AgreesWithTheTreeDecodingOnEveryEdge)
{
    // The tree decoding settles the outcome of a row, and fastDecides only says who reaches it.
    // False therefore covers valid texts too: 65 nested arrays under an unknown key are sound JSON
    // but one level more than the one-pass decoder walks, while 64 are accepted.
    const struct {
        const char* name;
        // Some rows patch a finished document. In documentWith("") the first "[]" is the empty
        // item list, since the folders hold "Work", so replacing those 2 characters turns the
        // items into an object. The 8 characters replaced in the folder row are ["Work"].
        std::string text;
        // Neighbouring rows mark where acceptance ends: dbPort 9223372036854775807 is accepted,
        // and 9223372036854775808, one beyond a signed 64-bit integer, is not. A repeated key is
        // accepted when both values are good, but a wrong value followed by a right one is left to
        // the other decoding.
        bool fastDecides; // the one-pass decoding accepts it itself
    } cases[] = {
        {"plain", documentWith(anItem), true},
        {"lenient item", documentWith(R"({"title":"only a title"})"), true},
        {"nulls take defaults", documentWith(R"({"title":null,"dbPort":null,"tags":null,"deletedAt":null})"), true},
        {"year 3000 expiry", documentWith(R"({"deletedAt":"3000-01-01T00:00:00Z"})"), true},
        {"unknown keys of every type", documentWith(anItem, R"(,"x":[1,-2,3.5e10,true,null,{"a":"\u00e9"}])"), true},
        {"escapes in text", documentWith(R"({"title":"a\"b\\c\/d\n\u0131\ud83d\ude00"})"), true},
        {"repeated item key: the last wins", documentWith(R"({"title":"a","title":"b"})"), true},
        {"repeated document key", documentWith(anItem, R"(,"vaultName":"W")"), true},
        {"null then value", documentWith(R"({"title":null,"title":"b"})"), true},
        {"value then null: the default", documentWith(R"({"title":"a","kind":"sshKey","title":null,"kind":null})"), true},
        {"a part's field set back", documentWith(R"({"dbName":"x","dbPort":5433,"dbName":"","dbPort":5432})"), true},
        {"repeated list", documentWith(R"({"tags":["a","b"],"envEntries":[],"tags":["c"]})"), true},
        {"repeated items", documentWith(anItem, R"(,"items":[{"title":"later"}])"), true},
        {"a wrong value then a right one", documentWith(R"({"createdAt":"soon","createdAt":"2025-01-01T00:00:00Z"})"), false},
        {"a required key repeated as null", documentWith(anItem, R"(,"vaultName":null)"), false},
        {"trailing content", documentWith(anItem) + " {}", false},
        {"trailing garbage", documentWith(anItem) + "x", false},
        {"raw control character", documentWith(R"({"title":"a)" + std::string(1, '\x01') + R"("})"), false},
        {"lone surrogate", documentWith(R"({"title":"\ud800"})"), false},
        {"invalid UTF-8", documentWith("{\"title\":\"\xC3\x28\"}"), false},
        {"bad literal in an unknown key", documentWith(anItem, R"(,"x":tru)"), false},
        {"number too large for a double", documentWith(anItem, R"(,"x":1e770)"), false},
        {"integer beyond 64 bits", documentWith(anItem, R"(,"x":123456789012345678901234567890)"), false},
        {"port with a fraction", documentWith(R"({"dbPort":5432.0})"), false},
        {"port as text", documentWith(R"({"dbPort":"5432"})"), false},
        {"port above int64", documentWith(R"({"dbPort":9223372036854775808})"), false},
        {"boolean as number", documentWith(R"({"isFavorite":1})"), false},
        {"unknown kind", documentWith(R"({"kind":"wallet"})"), false},
        {"bad date", documentWith(R"({"createdAt":"2025-02-30T00:00:00Z"})"), false},
        {"year 0", documentWith(R"({"createdAt":"0000-01-01T00:00:00Z"})"), false},
        {"missing document key", R"({"createdAt":"2025-01-01T00:00:00Z","items":[],"schemaVersion":1,"updatedAt":"2025-01-02T00:00:00Z","vaultName":"V"})", false},
        {"env entry without comment", documentWith(R"({"envEntries":[{"id":"11111111-1111-4111-8111-111111111111","isSecret":true,"key":"K","value":"v"}]})"), false},
        {"history entry with null", documentWith(R"({"passwordHistory":[{"changedAt":null,"id":"11111111-1111-4111-8111-111111111111","value":"v"}]})"), false},
        {"items not an array", documentWith("").replace(documentWith("").find("[]"), 2, "{}"), false},
        {"document not an object", "[1]", false},
        {"empty", "", false},
        {"deep unknown value", documentWith(anItem, ",\"x\":" + std::string(300, '[') + std::string(300, ']')), false},
        {"unknown value as deep as the fast path walks", documentWith(anItem, ",\"x\":" + std::string(64, '[') + std::string(64, ']')), true},
        {"one level deeper", documentWith(anItem, ",\"x\":" + std::string(65, '[') + std::string(65, ']')), false},
        {"white space of every kind", "\t\r\n " + documentWith(R"( { "title" :  "t" , "tags" : [ "a" , "b" ] } )") + " \n", true},
        {"form feed is not white space", documentWith(anItem) + "\f", false},
        {"byte order mark", "\xEF\xBB\xBF" + documentWith(anItem), false},
        {"brackets and quotes inside texts", documentWith(R"({"title":"a,b]}\"[{"},{"title":"\\"},{"title":"]"})"), true},
        {"escape across a 16-byte block", documentWith(R"({"title":"0123456789abcd\u0131x","notes":"0123456789abcde\"f"})"), true},
        {"long text with a raw tab", documentWith("{\"title\":\"0123456789abcdefghijklmnopqrstu\tv\"}"), false},
        {"unknown numbers of every form", documentWith(anItem, R"(,"x":[0,-0,1E+2,1.5e-3,-0.0,18446744073709551615])"), true},
        {"leading zero", documentWith(anItem, R"(,"x":01)"), false},
        {"fraction without digits", documentWith(anItem, R"(,"x":1.)"), false},
        {"exponent without digits", documentWith(anItem, R"(,"x":1e)"), false},
        {"minus alone", documentWith(anItem, R"(,"x":-)"), false},
        {"port as minus zero", documentWith(R"({"dbPort":-0})"), false},
        {"port at the 64-bit bounds", documentWith(R"({"dbPort":-9223372036854775808},{"dbPort":9223372036854775807})"), true},
        {"unknown escape", documentWith(R"({"title":"\q"})"), false},
        {"short unicode escape", documentWith(R"({"title":"\u12"})"), false},
        {"high surrogate then a letter", documentWith(R"({"title":"\ud83dx"})"), false},
        {"NUL by escape", documentWith(R"({"title":"a\u0000b"})"), true},
        {"empty item list with space", documentWith(" "), true},
        {"trailing comma in the items", documentWith(anItem + ","), false},
        {"unterminated text", R"({"vaultName":"V)", false},
        {"port as minus zero beside a fault", documentWith(R"({"dbPort":-0},{"kind":7})"), false},
        {"port beyond the signed integers, negative", documentWith(R"({"dbPort":-9223372036854775809})"), false},
        {"port beyond every integer", documentWith(R"({"dbPort":184467440737095516160})"), false},
        {"a number that only underflows", documentWith(anItem, R"(,"x":[1e-400,-2.5E-999,0e999999])"), false},
        {"an integer no double holds", documentWith(anItem, ",\"x\":1" + std::string(400, '0')), false},
        {"nesting at the parser's bound", documentWith(anItem, ",\"x\":" + std::string(256, '[') + std::string(256, ']')), false},
        {"nesting one beyond it", documentWith(anItem, ",\"x\":" + std::string(257, '[') + std::string(257, ']')), false},
        {"byte order mark after white space", " \xEF\xBB\xBF" + documentWith(anItem), false},
        {"half a byte order mark", "\xEF\xBB" + documentWith(anItem), false},
        {"faults in declared order, not in the text's", documentWith(R"({"tags":[1],"title":2})"), false},
        {"a fault in a later item after an earlier", documentWith(R"({"kind":"x"},{"title":1})"), false},
        {"a fault a repeated key clears", documentWith(R"({"kind":"x","title":"t","kind":"sshKey"})"), false},
        {"a fault a repeated key brings", documentWith(R"({"kind":"sshKey","kind":"x"})"), false},
        {"a repeated null required key", documentWith(R"({"envEntries":[{"comment":"","id":"11111111-1111-4111-8111-111111111111","isSecret":true,"key":"K","value":"v","key":null}]})"), false},
        {"a document fault before an item fault", R"({"createdAt":1,"folders":[],"items":[{"kind":"x"}],"schemaVersion":1,"updatedAt":"2025-01-02T00:00:00Z","vaultName":"V"})", false},
        {"an item fault before a folder fault", R"({"createdAt":"2025-01-01T00:00:00Z","folders":[1],"items":[{"kind":"x"}],"schemaVersion":1,"updatedAt":"2025-01-02T00:00:00Z","vaultName":"V"})", false},
        {"a syntax fault after every other", documentWith(R"({"kind":"x"})") + ",", false},
        {"a folder of the wrong type", documentWith("").replace(documentWith("").find(R"(["Work"])"), 8, R"(["W",{}])"), false},
        {"items of the wrong type inside", documentWith(R"([],"x",null,true,3)"), false},
        {"an attachment's bad Base64", documentWith(R"({"attachments":[{"addedAt":"2025-01-01T00:00:00Z","data":"@@","filename":"f","id":"11111111-1111-4111-8111-111111111111","mimeType":"m","sha256":"","sizeBytes":1}]})"), false},
        {"an unknown environment", documentWith(R"({"environment":"moon"})"), false},
        {"a bad UUID", documentWith(R"({"id":"nope"})"), false},
        {"deep inside an item", documentWith([] {
             // Built from the inside out, each pass wrapping the text so far in one more object.
             // The 200 levels lie between the 64 that the one-pass decoder walks and the 256 that
             // another row names as the parser's bound, so the text is left to the slower decoding
             // and still has to decode.
             std::string nested = "1";
             for (int level = 0; level < 200; ++level) {
                 nested = R"({"a":)" + nested + "}";
             }
             // The title stands before the nested value, so the decoder has already read part of
             // the item when it gives up.
             return R"({"title":"deep","x":)" + nested + "}";
         }()), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<VaultDocument> fast = fastDecode(c.text);
        const Outcome tree = treeDecode(c.text);
        EXPECT_EQ(fast.has_value(), c.fastDecides);
        if (fast.has_value()) {
            // This has to be an assertion that stops the test, because the next line dereferences
            // the tree's document.
            ASSERT_TRUE(tree.document.has_value()) << "only the one-pass decoding accepted it";
            EXPECT_EQ(*fast, *tree.document);
        }
        // Both run for every row, also where the one-pass decoder accepted the text, so the exact
        // decoder is held to the same result on plain documents and not only on the ones left to
        // it.
        for (const Outcome& decoded : {decode(c.text), exactDecode(c.text)}) {
            EXPECT_EQ(decoded.error, tree.error);
            EXPECT_EQ(decoded.document.has_value(), tree.document.has_value());
            // A mismatch was already reported above; the test here only avoids dereferencing an
            // empty result.
            if (decoded.document && tree.document) {
                EXPECT_EQ(*decoded.document, *tree.document);
            }
        }
    }
}

TEST(VaultDocumentFastDecoderTest, TextEndingInsideAStringIsNotReadPastItsEnd)
{
    // After a vault's plaintext come the tag and the read padding: bytes of any value, a quote among them.
    const std::string text = R"({"createdAt":"2025-01-01T00:00:00Z","folders":[],"items":[],"schemaVersion":1,"updatedAt":"2025-01-02T00:00:00Z","vaultName":"unterminated)";
    // The quote moves from right behind the text to 19 bytes beyond it, so a string search working
    // in blocks of 16 bytes meets it in the first block or in the next. The last brace lands 20
    // bytes past the text, so the padding must be at least 21 bytes.
    for (std::size_t quoteAt = 0; quoteAt < 20; ++quoteAt) {
        VornSecureBuffer padded(text.size() + VaultDocumentFastDecoder::padding);
        std::copy(text.begin(), text.end(), padded.data());
        padded.data()[text.size() + quoteAt] = '"';
        // With quoteAt 0 the text and these two bytes together make a complete, valid document. A
        // decoder that read on past the given length would accept it.
        padded.data()[text.size() + quoteAt + 1] = '}';
        FakeRandomSource random({7});
        EXPECT_FALSE(VaultDocumentFastDecoder::decode(padded.data(), text.size(), padded.size(), fixedClock, random))
            << quoteAt;
    }
}

TEST(VaultDocumentFastDecoderTest, VisitedItemsComeInOrderAndEveryListBeginsAnew)
{
    const std::string items = R"({"title":"first"},{"title":"second"})";
    // One array deeper than the one-pass decoder walks but still valid JSON, so the second
    // decoding succeeds and hands the items out again.
    const std::string deep = ",\"deep\":" + std::string(65, '[') + std::string(65, ']');
    const std::string later = R"(,"items":[{"title":"later"}])";
    const std::string laterEmpty = R"(,"items":[])";
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> calls; // "[" for a list's start, "<place> <title>" for an item
    } cases[] = {
        {"one pass", documentWith(items), {"[", "0 first", "1 second"}},
        {"no items", documentWith(""), {"["}},
        // Nesting the one-pass decoding does not walk, after the items: it gives up after both were handed out.
        {"started over", documentWith(items, deep), {"[", "0 first", "1 second", "[", "0 first", "1 second"}},
        // A later list of items replaces the earlier, on either decoding, an empty one too.
        {"items again", documentWith(items, later), {"[", "0 first", "1 second", "[", "0 later"}},
        {"items again, empty", documentWith(items, laterEmpty), {"[", "0 first", "1 second", "["}},
        {"items again, started over", documentWith(items, later + deep),
         {"[", "0 first", "1 second", "[", "0 later", "[", "0 first", "1 second", "[", "0 later"}},
        {"items again, empty, started over", documentWith(items, laterEmpty + deep),
         {"[", "0 first", "1 second", "[", "[", "0 first", "1 second", "["}},
        {"items again, empty, then one", documentWith(items, laterEmpty + later),
         {"[", "0 first", "1 second", "[", "[", "0 later"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> calls;
        FakeRandomSource random({7});
        VornSecureBuffer padded(c.text.size() + VaultDocumentFastDecoder::padding);
        std::copy(c.text.begin(), c.text.end(), padded.data());
        // Whoever collects items must drop what it has at each list start. In the "started over"
        // row a visitor that ignored the start would end up with four items instead of two. The
        // place counts from 0 again in each list, so it cannot serve as a running number over the
        // calls.
        const VaultItemVisitor keepTitle([&] { calls.emplace_back("["); },
                                         [&](std::size_t index, VaultItem&& item) {
                                             calls.push_back(std::to_string(index) + " " + item.title);
                                         });
        // The span covers only the text, while the separate size tells the decoder how much of the
        // buffer behind it may be read.
        const VaultDocument document = VaultDocumentDecoding::decodePadded(padded.bytes().first(c.text.size()), padded.size(),
                                                                   &keepTitle, fixedClock, random);
        EXPECT_EQ(calls, c.calls);
        // With a visitor the items go to it alone and the returned document has none; the other
        // fields, such as the vault name, are still filled in.
        EXPECT_TRUE(document.items.empty());
        EXPECT_EQ(document.vaultName, "V");
    }
}

TEST(VaultDocumentFastDecoderTest, AVisitorNeedsToHearWhereAListBegins)
{
    // An empty callback on either side is refused when the visitor is built, not at the first list
    // or item. Without the list start, a visitor could not tell a repeated item from a new one.
    EXPECT_THROW(VaultItemVisitor({}, [](std::size_t, VaultItem&&) {}), std::invalid_argument);
    EXPECT_THROW(VaultItemVisitor([] {}, {}), std::invalid_argument);
}

TEST(VaultDocumentFastDecoderTest, ADamagedDocumentOfManyRecordsIsJudgedWithoutATreeOfThem)
{
    // Hundreds of thousands of empty records beside a fault: a tree of them would take about fifty times the text.
    std::string records;
    // Each record is 3 characters with its comma, so the list comes to about 600,000 bytes.
    for (int i = 0; i < 200'000; ++i) {
        records += "{},";
    }
    // The last comma would be a syntax fault of its own and would hide the fault that each shape
    // is meant to show.
    records.pop_back();
    // A repeated key first, which both decodings take. Most shapes hold more records than the budget allows; the
    // refusal still names the text's own fault, found by reading it once more keeping nothing.
    const std::string head =
        R"({"createdAt":"2025-01-01T00:00:00Z","createdAt":"2025-01-01T00:00:00Z","updatedAt":"2025-01-02T00:00:00Z")";
    // The faults in turn: no schemaVersion, an unknown kind in the first item, folders given as an
    // object, no folders, a surplus bracket after the document, and an array in place of the
    // document. The records sit in the items, under an unknown key, inside the folders or at the
    // top, so no single place can be the only one that is bounded.
    const std::string shapes[] = {
        head + R"(,"folders":[],"items":[)" + records + R"(],"vaultName":"V"})",
        head + R"(,"folders":[],"items":[{"kind":"nope"},)" + records + R"(],"schemaVersion":1,"vaultName":"V"})",
        head + R"(,"items":[{}],"more":[)" + records + R"(],"folders":{"a":[)" + records +
            R"(]},"schemaVersion":1,"vaultName":"V"})",
        head + R"(,"junk":[)" + records + R"(],"items":[],"schemaVersion":1,"vaultName":"V"})",
        head + R"(,"folders":[],"items":[)" + records + R"(],"schemaVersion":1,"vaultName":"V"}])",
        "[" + records + "]",
    };
    for (const std::string& text : shapes) {
        // Only the start of the text goes into the trace, since a failure would otherwise print
        // all of it.
        SCOPED_TRACE(text.substr(0, 60));
        std::string expected;
        // The expected error is worked out before the measurement begins, so that the tree's
        // memory does not count towards the peak.
        try {
            FakeRandomSource random({7});
            (void)VaultDocument::fromJson(VornJson::parse(text), fixedClock, random);
        } catch (const VaultDecodingError& error) {
            expected = error.description();
        } catch (const VornJson::Error& error) {
            expected = VaultDecodingError(VaultDecodingError::Case::notJSON, "", error.problem()).description();
        }
        // If the tree decoding accepted a shape, both descriptions could be empty and the
        // comparison below would pass without any error having been checked.
        ASSERT_FALSE(expected.empty());
        std::string found;
        const auto heap = VornHeapPeak::during([&] {
            FakeRandomSource random({7});
            try {
                (void)VaultDocumentDecoding::decode(
                    std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), fixedClock, random);
            } catch (const VaultDecodingError& error) {
                found = error.description();
            }
        });
        EXPECT_EQ(found, expected);
        // The measurement can come back empty, and then only the error is compared. Otherwise the
        // peak has to stay under four times the text, about 2.4 MB here, far below the roughly
        // fifty times that a tree would take.
        if (heap) {
            EXPECT_LT(heap->peak, text.size() * 4);
        }
    }
}

TEST(VaultDocumentFastDecoderTest, AFarFutureDateReadsAndWritesBackTheSame)
{
    // The result is compared byte for byte, so the text spells out each field in the order the
    // encoder writes, defaults included. The item's dates lie outside what 64-bit nanoseconds
    // since 1970 can hold, a range that ends on 2262-04-11; the item's updatedAt is the day after,
    // and year 1 lies before its beginning.
    const std::string text = documentWith(R"({"attachments":[],"cardCVV":"","cardExpiry":"","cardHolder":"","cardNumber":"","createdAt":"0001-01-01T00:00:00Z","customFields":[],"dbEngine":"postgresql","dbHost":"127.0.0.1","dbName":"","dbPort":5432,"deletedAt":"9999-12-31T23:59:59Z","envEntries":[],"environment":"personal","id":"11111111-1111-4111-8111-111111111111","isFavorite":false,"kind":"login","notes":"","passkeyCredentialID":"","passkeyRPID":"","password":"p","passwordChangedAt":"3000-01-01T00:00:00Z","passwordHistory":[],"sshFingerprint":"","sshKeyType":"ed25519","sshPrivateKey":"","sshPublicKey":"","tags":[],"title":"T","totpURI":"","updatedAt":"2262-04-12T00:00:00Z","url":"","username":""})");
    const Outcome decoded = decode(text);
    ASSERT_TRUE(decoded.document.has_value()) << decoded.error;
    const VornSecureBuffer written = VaultDocument::encode(*decoded.document);
    EXPECT_EQ(std::string(written.view()), text);
}

TEST(VaultDocumentFastDecoderTest, TextThatIsNotUTF8IsRefusedWithoutItsBytes)
{
    VaultDocument document{1, "V", {}, {}, {}, {}};
    VaultItem item = VaultItem::makeNew(VaultItemKind::login, "T", SecretEnvironment::personal, fixedClock,
                                        systemRandom());
    // The bytes FF and FE never occur in UTF-8, while the readable part gives the checks below
    // something to look for in the error's texts.
    item.password = "hunter\xFF\xFE";
    // A sound item comes first, so the reported path has to carry the right index, 1, and not just
    // the first place.
    document.items = {VaultItem::makeNew(VaultItemKind::login, "first", SecretEnvironment::personal, fixedClock,
                                         systemRandom()), item};
    try {
        (void)VaultDocument::encode(document);
        // Reached only when encoding did not throw; without it the test would pass with nothing
        // checked.
        ADD_FAILURE() << "encoded";
    } catch (const VaultEncodingError& error) {
        EXPECT_EQ(error.path(), "items[1].password");
        // An error can be shown through either text, so both are searched, for the readable part
        // of the password as well as for its raw byte.
        const std::string text = std::string(error.what()) + error.description();
        EXPECT_EQ(text.find("hunter"), std::string::npos) << text;
        EXPECT_EQ(text.find('\xFF'), std::string::npos) << text;
    }
}
