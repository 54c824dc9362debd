/*
 * Checks how a whole vault document is read from JSON, written back, compared, searched for tags
 * and cleared of old trash. Input comes from JSON fixtures and from plaintext files made by
 * another writer, and most tests pass it through decoding and then look at the result or at the
 * error case. Fields absent from an item are filled from a clock and a random source, so tests
 * that check such defaults pass in fixed ones while the rest use the system pair. The helpers in
 * the unnamed namespace even out the id spelling of the two writers and build small documents with
 * known dates.
 */
#include "SystemSources.h"
#include "kelo/core/models/VaultDocument.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <regex>

#include "ModelTestSupport.h"
#include "kelo/core/models/VaultDocumentDecoding.h"

using namespace ModelTest;
using namespace std::chrono_literals;
using Case = VaultDecodingError::Case;

namespace {

// The span views the string's own bytes without copying them, so the text has to outlive the call;
// a temporary passed as the argument does, since it lives until the full expression ends.
VaultDocument decodeText(const std::string& text)
{
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    return VaultDocumentDecoding::decode(std::span<const std::uint8_t>(bytes, text.size()), systemClock(), systemRandom());
}

std::string plaintext(const std::string& name)
{
    return VornTestFiles::readText(VornTestFiles::dataPath("models/" + name + ".plaintext"));
}

// The independent writer kept some ids in lower case; ours always writes the canonical upper-case form.
Json withUpperCaseIds(Json json)
{
    // Works on its own copy, as the parameter is taken by value, and walks objects and arrays
    // recursively. Only a string stored under the key "id" changes; an "id" of another type is
    // walked like other values, and plain scalars come back as they were.
    if (json.is_object()) {
        for (auto& [key, value] : json.items()) {
            if (key == "id" && value.is_string()) {
                std::string text = value.get<std::string>();
                // The lambda takes unsigned char because std::toupper has undefined behaviour for
                // negative values, which a signed char can hold for non-ASCII bytes.
                std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
                value = text;
            } else {
                value = withUpperCaseIds(value);
            }
        }
    } else if (json.is_array()) {
        for (Json& element : json) {
            element = withUpperCaseIds(element);
        }
    }
    return json;
}

// Does the same job on raw text, for the byte comparison: parsing and dumping would lose the
// original escapes and spacing. The pattern allows no space around the colon and wants exactly 36
// hex digits or dashes.
std::string withUpperCaseIdTexts(const std::string& text)
{
    static const std::regex idPattern("\"id\":\"[0-9A-Fa-f-]{36}\"");
    std::string out;
    auto last = text.cbegin();
    for (std::sregex_iterator it(text.begin(), text.end(), idPattern), end; it != end; ++it) {
        // Copies the gap between the previous match and this one unchanged. Together with the
        // append after the loop, which takes the tail, no byte is lost; without a match that last
        // append copies the whole text.
        out.append(last, (*it)[0].first);
        std::string match = it->str();
        // The prefix is 6 characters long, so the change starts at the first digit of the id and
        // the key itself stays lower case. The closing quote is inside the range too, but toupper
        // leaves it alone.
        const std::size_t valueStart = std::string_view("\"id\":\"").size();
        std::transform(match.begin() + static_cast<std::ptrdiff_t>(valueStart), match.end(),
                       match.begin() + static_cast<std::ptrdiff_t>(valueStart),
                       [](unsigned char c) { return std::toupper(c); });
        out += match;
        last = (*it)[0].second;
    }
    out.append(last, text.cend());
    return out;
}

// Fixed dates, one day apart, let a test spell out the encoded bytes in full and notice an
// unwanted change of updatedAt.
VaultDocument emptyDocument()
{
    return VaultDocument{1, "Vault", date("2025-01-01T00:00:00Z"), date("2025-01-02T00:00:00Z"), {}, {}};
}

VaultItem taggedItem(std::vector<std::string> tags, bool trashed = false)
{
    VaultItem item;
    // A random id makes two items differ even when their tags are the same, so equality checks can
    // tell them apart.
    item.id = VornUUID::random();
    item.tags = std::move(tags);
    if (trashed) {
        item.deletedAt = date("2025-01-01T00:00:00Z");
    }
    return item;
}

} // namespace

TEST(VaultDocumentTest, EveryKindFixtureDecodesAndEncodesToTheSameJSON)
{
    const Json expected = fixture("vault/every-kind.document.json");
    const VaultDocument document = VaultDocument::fromJson(expected, systemClock(), systemRandom());
    // This has to be an ASSERT: items.back() is read further down, and calling it on an empty
    // vector is undefined.
    ASSERT_EQ(document.items.size(), 9u);
    EXPECT_EQ(document.vaultName.empty(), false);
    EXPECT_EQ(document.folders, (std::vector<std::string>{"Personal", "Work"}));
    std::vector<VaultItemKind> kinds;
    for (const VaultItem& item : document.items) {
        kinds.push_back(item.kind);
    }
    // Driven by the list of kinds and not by the items, so a kind added to allCases without an
    // item in the fixture fails here.
    for (VaultItemKind kind : VaultItemKinds::allCases) {
        EXPECT_NE(std::find(kinds.begin(), kinds.end(), kind), kinds.end()) << rawValue(kind);
    }
    EXPECT_TRUE(document.items.back().isTrashed());

    const VornSecureBuffer encoded = VaultDocument::encode(document);
    // Compares parsed trees, so spacing and escape style don't count here; the next test is the
    // one that pins the bytes.
    EXPECT_EQ(Json::parse(encoded.view()), withUpperCaseIds(expected));
    EXPECT_EQ(decodeText(std::string(encoded.view())), document);
}

TEST(VaultDocumentTest, ReencodingTheSealedPlaintextGivesItsBytesApartFromSlashEscapes)
{
    // The independent writer escapes "/" as "\/"; JSON allows either, and ours writes the plain form.
    std::string original = withUpperCaseIdTexts(plaintext("every-kind"));
    const VaultDocument document = decodeText(original);
    std::string unescaped;
    // Drops the backslash of each "\/" and copies the other escapes as a pair. Taking the pair at
    // once matters for an escaped backslash before a slash: in "\\/" the first two characters are
    // consumed together, so the slash is then seen as a plain one and the second backslash is not
    // mistaken for its escape.
    for (std::size_t i = 0; i < original.size(); ++i) {
        if (original[i] == '\\' && i + 1 < original.size() && original[i + 1] == '/') {
            continue;
        }
        unescaped.push_back(original[i]);
        if (original[i] == '\\' && i + 1 < original.size()) {
            unescaped.push_back(original[++i]);
        }
    }
    EXPECT_EQ(std::string(VaultDocument::encode(document).view()), unescaped);
}

TEST(VaultDocumentTest, IndependentFilesDecodeAsTheirCommentsSay)
{
    const VaultDocument everyKind = decodeText(plaintext("every-kind"));

    const VaultDocument escaped = decodeText(plaintext("ascii-escaped"));
    // Stops the test before index 5 is used if the two files hold different numbers of items.
    ASSERT_EQ(escaped.items.size(), everyKind.items.size());
    EXPECT_EQ(escaped.items[5].title, everyKind.items[5].title); // "Notiz" and a memo emoji, from \u escapes

    // The year 2030 can only come from this clock, so finding it in createdAt shows that the date
    // was filled in. It is a whole second, so dropping fractions doesn't disturb the comparison
    // with clock.now().
    ManualClock clock(date("2030-01-01T00:00:00Z"));
    // An id drawn from this source would begin with 42424242, so the AAAAAAAA id expected below
    // must have come from the file.
    FakeRandomSource random({0x42});
    const std::string lenientText = plaintext("lenient-item");
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(lenientText.data());
    const VaultDocument lenient =
        VaultDocumentDecoding::decode(std::span<const std::uint8_t>(bytes, lenientText.size()), clock, random);
    const VaultItem& bare = lenient.items.front();
    EXPECT_EQ(bare.title, "bare");
    EXPECT_EQ(bare.id.string(), "AAAAAAAA-BBBB-4CCC-8DDD-EEEEEEEEEEEE");
    EXPECT_EQ(bare.database->port, 5432);
    EXPECT_EQ(bare.database->host, "127.0.0.1");
    EXPECT_EQ(bare.createdAt, clock.now());
    EXPECT_EQ(bare.environment, SecretEnvironment::personal);

    // An id in lower case is accepted on reading, but the value's text form, and so the next saved
    // document, has it in upper case.
    const VaultDocument lowercase = decodeText(plaintext("lowercase-id"));
    EXPECT_EQ(lowercase.items.front().id.string(), "ABCDEFAB-CDEF-4ABC-8DEF-ABCDEFABCDEF");
    const Json reencoded = Json::parse(VaultDocument::encode(lowercase).view());
    EXPECT_EQ(reencoded["items"][0]["id"], "ABCDEFAB-CDEF-4ABC-8DEF-ABCDEFABCDEF");
}

TEST(VaultDocumentTest, BrokenIndependentFilesFailWithTheirDefect)
{
    // The cases separate a wrong JSON type (typeMismatch) from a right type with an unacceptable
    // value (dataCorrupted). The env entry shows that defaults stop at the item's own keys: inside
    // an entry a missing comment is an error.
    const struct {
        const char* name;
        Case expected;
    } cases[] = {
        {"env-entry-without-comment", Case::keyNotFound},
        {"missing-folders", Case::keyNotFound},
        {"port-as-text", Case::typeMismatch},
        {"unknown-kind", Case::dataCorrupted},
        {"not-json", Case::notJSON},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(decodingFailure([&] { (void)decodeText(plaintext(c.name)); }), c.expected);
    }
    // Empty text is not a JSON value, so it fails in the parser and doesn't count as an empty
    // document.
    EXPECT_EQ(decodingFailure([] { (void)decodeText(""); }), Case::notJSON);
}

TEST(VaultDocumentTest, EveryDocumentKeyIsRequired)
{
    // Decoding the fixture and writing it again gives a base that is known to decode, so each
    // failure below comes from the one key that was altered.
    const Json valid = VaultDocument::fromJson(fixture("vault/every-kind.document.json"), systemClock(),
                                               systemRandom()).toJson();
    const struct {
        const char* key;
        Json wrong;
    } keys[] = {
        {"schemaVersion", "1"}, {"vaultName", 5},       {"createdAt", "2025-01-05"},
        {"updatedAt", 0},       {"items", Json::object()}, {"folders", {1}},
    };
    // Each key is tried three ways on a fresh copy. Missing and null are told apart, as
    // keyNotFound and valueNotFound, and neither falls back to a default, unlike the keys of an
    // item.
    for (const auto& k : keys) {
        SCOPED_TRACE(k.key);
        Json missing = valid;
        missing.erase(k.key);
        EXPECT_EQ(decodingFailure([&] { (void)VaultDocument::fromJson(missing, systemClock(), systemRandom()); }),
                  Case::keyNotFound);
        Json null = valid;
        null[k.key] = nullptr;
        EXPECT_EQ(decodingFailure([&] { (void)VaultDocument::fromJson(null, systemClock(), systemRandom()); }),
                  Case::valueNotFound);
        Json wrong = valid;
        wrong[k.key] = k.wrong;
        // Only asks for some failure, because the case depends on the value: a number for the name
        // has the wrong type, while "2025-01-05" is a string that lacks the time part.
        EXPECT_TRUE(decodingFailure([&] { (void)VaultDocument::fromJson(wrong, systemClock(), systemRandom()); }).has_value());
    }
    EXPECT_EQ(decodingFailure([] { (void)VaultDocument::fromJson(Json::array(), systemClock(), systemRandom()); }),
              Case::typeMismatch);
}

TEST(VaultDocumentTest, ErrorNamesThePathOfTheBadValue)
{
    Json json = VaultDocument::fromJson(fixture("vault/every-kind.document.json"), systemClock(),
                                        systemRandom()).toJson();
    // Breaks the first env entry of the second item. Path indexes count from zero, so this shows
    // up as items[1] and envEntries[0].
    json["items"][1]["envEntries"][0].erase("comment");
    try {
        (void)VaultDocument::fromJson(json, systemClock(), systemRandom());
        FAIL() << "decoded a document with a broken env entry";
    } catch (const VaultDecodingError& e) {
        EXPECT_EQ(e.path(), "items[1].envEntries[0].comment");
        EXPECT_FALSE(e.description().empty());
    }
}

// A version other than 1 is neither refused nor rewritten: 7 goes in and 7 comes out. Unknown keys
// don't survive, so reading a document and saving it again loses what this model doesn't hold.
TEST(VaultDocumentTest, KeepsAnySchemaVersionAndDropsUnknownKeys)
{
    Json json = emptyDocument().toJson();
    json["schemaVersion"] = 7;
    json["extra"] = {{"nested", true}};
    const VaultDocument document = VaultDocument::fromJson(json, systemClock(), systemRandom());
    EXPECT_EQ(document.schemaVersion, 7);
    const Json written = document.toJson();
    EXPECT_EQ(written["schemaVersion"], 7);
    EXPECT_FALSE(written.contains("extra"));
}

TEST(VaultDocumentTest, EmptyDocumentWritesAllSixKeysInSortedOrder)
{
    // Pins the exact bytes: keys in alphabetical order, no spaces, whole-second UTC dates, and
    // empty lists written as [] instead of being left out, since the decoder requires those keys.
    const VornSecureBuffer bytes = VaultDocument::encode(emptyDocument());
    EXPECT_EQ(bytes.view(), "{\"createdAt\":\"2025-01-01T00:00:00Z\",\"folders\":[],\"items\":[],\"schemaVersion\":1,"
                            "\"updatedAt\":\"2025-01-02T00:00:00Z\",\"vaultName\":\"Vault\"}");
}

TEST(VaultDocumentTest, FullItemRoundTripsThroughEncoding)
{
    VaultDocument document = emptyDocument();
    // makeNew cuts its dates to whole seconds. With a fraction kept, the decoded item would not
    // equal this one, because the written form has none.
    document.items = {fullItem(), VaultItem::makeNew(VaultItemKind::passkey, "p", SecretEnvironment::production,
                                                     systemClock(), systemRandom())};
    document.folders = {"A", "\u00C5"};
    const VornSecureBuffer bytes = VaultDocument::encode(document);
    EXPECT_EQ(VaultDocumentDecoding::decode(bytes.bytes(), systemClock(), systemRandom()), document);
}

TEST(VaultDocumentTest, ItemOrderMattersForEquality)
{
    VaultDocument a = emptyDocument();
    a.items = {taggedItem({"x"}), taggedItem({"y"})};
    // Copying keeps the random ids equal, so after the swap the order is the only difference.
    VaultDocument b = a;
    EXPECT_EQ(a, b);
    std::swap(b.items[0], b.items[1]);
    EXPECT_NE(a, b);
}

// The first name uses the single code point U+00E9, the second a plain e followed by the combining
// accent U+0301. Their bytes differ, yet the documents must be equal.
TEST(VaultDocumentTest, NameComparesUnderCanonicalEquivalence)
{
    VaultDocument composed = emptyDocument();
    composed.vaultName = "Caf\u00E9";
    VaultDocument decomposed = composed;
    decomposed.vaultName = "Cafe\u0301";
    EXPECT_EQ(composed, decomposed);
}

TEST(VaultDocumentTest, AllTagsListsDistinctLiveTagsInOrder)
{
    VaultDocument document = emptyDocument();
    // Traced through: "b" is listed once, "A" stays apart from "a" and sorts before it, and blank
    // or empty tags vanish. " x " keeps its spaces and so sorts first. The trashed item's tag is
    // left out, and the two spellings of café give one entry, in the composed form.
    document.items = {taggedItem({"b", "a", "b"}), taggedItem({"A"}), taggedItem({"  ", " x ", ""}),
                      taggedItem({"trash-only"}, true), taggedItem({"caf\u00E9", "cafe\u0301"})};
    EXPECT_EQ(document.allTags(), (std::vector<std::string>{" x ", "A", "a", "b", "caf\u00E9"}));
    EXPECT_TRUE(emptyDocument().allTags().empty());
}

TEST(VaultDocumentTest, PurgeRemovesOnlyItemsTrashedBeforeTheCutoff)
{
    ManualClock clock(date("2026-02-01T12:00:00Z"));
    const TimePoint now = clock.now();
    const auto trashedAt = [](TimePoint when) {
        VaultItem item = taggedItem({});
        // Deletion dates hold whole seconds, which decides the millisecond case: 1 ms before the
        // cutoff of 12:00:00 is 11:59:59.999, stored as 11:59:59, and so a full second past it.
        item.deletedAt = VornISO8601::wholeSeconds(when);
        return item;
    };
    const struct {
        const char* name;
        // Values below one act as one day. With -5, an item trashed exactly 24 hours ago stays and
        // one trashed 25 hours ago goes. An item right at the cutoff is kept, so the comparison is
        // strict.
        std::int64_t retentionDays;
        TimePoint deletedAt;
        bool removed;
    } cases[] = {
        {"one second past thirty days", 30, now - 30 * 24h - 1s, true},
        {"exactly thirty days", 30, now - 30 * 24h, false},
        {"a fraction past thirty days", 30, now - 30 * 24h - 1ms, true},
        {"zero retention uses one day", 0, now - 24h - 1s, true},
        {"zero retention keeps the last day", 0, now - 23h, false},
        {"negative retention uses one day", -5, now - 24h, false},
        {"negative retention past one day", -5, now - 25h, true},
        {"trashed in the future", 30, now + 24h, false},
        {"at the clock's earliest instant", 30, TimePoint::min(), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        VaultDocument document = emptyDocument();
        // The expired item sits between two live ones, so the checks on front and back show that
        // removal keeps the neighbours and their order.
        document.items = {taggedItem({"keep"}), trashedAt(c.deletedAt), taggedItem({"keep2"})};
        const VaultItem first = document.items[0];
        const TimePoint updatedBefore = document.updatedAt;
        const std::int64_t removed = document.purgeExpiredTrash(clock.now(), c.retentionDays);
        EXPECT_EQ(removed, c.removed ? 1 : 0);
        EXPECT_EQ(document.items.size(), c.removed ? 2u : 3u);
        EXPECT_EQ(document.items.front(), first);
        EXPECT_EQ(document.items.back().tags, std::vector<std::string>{"keep2"});
        // Purging leaves the document's own updatedAt as it was; a caller that wants the change
        // dated has to set it.
        EXPECT_EQ(document.updatedAt, updatedBefore);
    }
}

TEST(VaultDocumentTest, PurgeWithNothingTrashedChangesNothing)
{
    VaultDocument document = emptyDocument();
    document.items = {taggedItem({"a"}), taggedItem({"b"})};
    const VaultDocument before = document;
    // The cutoff lies decades after the items, yet live items have no deletion date and can't
    // expire, whatever their age.
    EXPECT_EQ(document.purgeExpiredTrash(date("2100-01-01T00:00:00Z"), 30), 0);
    EXPECT_EQ(document, before);
}
