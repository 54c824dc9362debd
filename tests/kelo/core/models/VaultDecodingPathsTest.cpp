// The two decodings of a vault's text on the same content, byte for byte of heap: the one-pass decoding, and the
// exact decoding it leaves text to (reached here by a byte order mark, which the one-pass decoding leaves at its
// first byte). Every shape, the writer's and hostile ones, at two sizes: both give the same document or the same
// error, the exact decoding holds no more than 1.5 times what the one-pass decoding holds, and what either holds stays
// within the budget and within what the budget counted of the records it kept.
#include "SystemSources.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ModelTestSupport.h"
#include "VornHeapPeak.h"
#include "kelo/core/models/VaultDecodingBudget.h"
#include "kelo/core/models/VaultDocumentDecoding.h"
#include "kelo/core/models/VaultDocumentFastDecoder.h"

using namespace ModelTest;

namespace {

constexpr std::string_view shapeId = R"("id":"6F9619FF-8B86-D011-B42D-00C04FC964FF")";
constexpr std::string_view shapeDate = R"("2025-01-01T00:00:00Z")";
const ManualClock pathsClock(std::chrono::system_clock::time_point(std::chrono::seconds(1'760'000'000)));
// What a decoding holds besides the records and its copy of the text: the reader's buffers, a fault's path.
constexpr std::size_t heapSlack = std::size_t{256} << 10;

std::string oneItemOf(std::string_view key, std::string_view element,
                      std::size_t bytes, std::string_view after = "") {
  return shapeDocument("", "{\"" + std::string(key) + "\":[" +
                               repeatedUnit(element, bytes) + "]" +
                               std::string(after) + "}");
}

// Logins with history and tags, .env bundles and databases, as a user's vault holds them.
std::string userVault(std::size_t bytes)
{
    VaultDocument vault{1, "Real", date("2025-01-01T00:00:00Z"), date("2025-01-02T00:00:00Z"), {}, {"Work", "Home"}};
    std::size_t estimate = 0;
    for (int i = 0; estimate < bytes; ++i) {
        const std::string n = std::to_string(i);
        VaultItem item = VaultItem::makeNew(i % 3 == 0 ? VaultItemKind::envSecret : VaultItemKind::login, "Item " + n,
                                            SecretEnvironment::personal, systemClock(), systemRandom());
        if (i % 3 == 0) {
            for (int e = 0; e < 6; ++e) {
                item.envEntries.push_back({VornUUID::random(systemRandom()), "KEY_" + std::to_string(e), "value " + n,
                                           e % 2 == 0, ""});
            }
        } else {
            item.username = "user" + n + "@example.com";
            item.password = "Tr0ub4dor&3-" + n;
            item.tags = {"work", "sso"};
            for (int h = 0; h < 3; ++h) {
                item.passwordHistory.push_back({VornUUID::random(systemRandom()), "old-" + std::to_string(h),
                                                item.createdAt});
            }
        }
        vault.items.push_back(std::move(item));
        estimate += 1300;
    }
    return std::string(VaultDocument::encode(vault).view());
}

struct PathShape {
    const char* name;
    std::function<std::string(std::size_t bytes)> make;
};

// Items of `unit`, filling the text.
std::function<std::string(std::size_t)> itemsOf(std::string unit)
{
    return [unit](std::size_t bytes) { return shapeDocument("", repeatedUnit(unit, bytes)); };
}

// One item whose `key` holds a list of `element`, filling the text, then `after` inside the item.
std::function<std::string(std::size_t)> listInOneItem(std::string key, std::string element, std::string after = "")
{
    return [key, element, after](std::size_t bytes) { return oneItemOf(key, element, bytes, after); };
}

const std::vector<PathShape>& pathShapes()
{
    const std::string id(shapeId);
    static const std::vector<PathShape> all = {
        {"a real vault", userVault},
        {"tags of the shortest text", listInOneItem("tags", R"("")")},
        {"folders of the shortest text", [](std::size_t b) { return shapeDocument(repeatedUnit(R"("")", b), ""); }},
        {".env entries as written",
         listInOneItem("envEntries", R"({"comment":"",)" + id + R"(,"isSecret":false,"key":"","value":""})")},
        {"old passwords as written",
         listInOneItem("passwordHistory", "{\"changedAt\":" + std::string(shapeDate) + "," + id + R"(,"value":""})")},
        {"custom fields as written",
         listInOneItem("customFields", "{" + id + R"(,"isConcealed":false,"label":"","value":""})")},
        {"items of empty texts", itemsOf(R"({"title":"","notes":"","tags":[""]})")},
        {"items of one id", itemsOf("{" + id + "}")},
        {"items of repeated keys", itemsOf(R"({"title":"a","title":"b","tags":["x"],"tags":[""]})")},
        {"one item of repeated lists",
         [](std::size_t b) { return shapeDocument("", "{" + repeatedUnit(R"("tags":["","",""])", b) + "}"); }},
        {"many unknown keys",
         [](std::size_t b) { return shapeDocument("", "{" + distinctUnknownKeys(b) + "}"); }},
        {"unknown values nested to the bound",
         itemsOf("{\"x\":" + std::string(250, '[') + std::string(250, ']') + "}")},
        {"empty items", itemsOf("{}")},
        {"empty old passwords", listInOneItem("passwordHistory", "{}")},
        {"empty custom fields", listInOneItem("customFields", "{}")},
        {"empty .env entries", listInOneItem("envEntries", "{}")},
        {"tags, a bad date after them", listInOneItem("tags", R"("")", R"(,"createdAt":"no")")},
        {"empty items cut short", [](std::size_t b) { return shapeDocument("", repeatedUnit("{}", b)).substr(0, b); }},
        {"nesting beyond the bound",
         [](std::size_t b) { return shapeDocument("", "{\"x\":" + std::string(b / 2, '[') + "}"); }},
    };
    return all;
}

// A document, or the error's description.
struct Counted {
    std::optional<VaultDocument> document;
    std::string error;
    std::size_t peak = 0;
};

Counted decodeCounted(const std::string& text, const VaultItemVisitor* visit = nullptr)
{
    VornSecureBuffer padded(text.size() + VaultDocumentDecoding::padding);
    std::copy(text.begin(), text.end(), padded.data());
    Counted decoded;
    const auto heap = VornHeapPeak::during([&] {
        FakeRandomSource random({7});
        try {
            decoded.document = VaultDocumentDecoding::decodePadded(padded.bytes().first(text.size()), padded.size(),
                                                                   visit, pathsClock, random);
        } catch (const VaultDecodingError& error) {
            decoded.error = error.description();
        }
    });
    decoded.peak = heap ? heap->peak : 0;
    return decoded;
}

// The text as only the exact decoding reads it.
std::string exactOnly(const std::string& text)
{
    std::string marked = "\xEF\xBB\xBF" + text;
    VornSecureBuffer padded(marked.size() + VaultDocumentFastDecoder::padding);
    std::copy(marked.begin(), marked.end(), padded.data());
    FakeRandomSource random({7});
    EXPECT_FALSE(VaultDocumentFastDecoder::decode(padded.data(), marked.size(), padded.size(), pathsClock, random));
    return marked;
}

} // namespace

TEST(VaultDecodingPathsTest, BothDecodingsHoldTheSameWithinTheBudgetOnEveryShape)
{
    if (!VornHeapPeak::during([] {})) {
        GTEST_SKIP() << "heap counts need the address sanitizer";
    }
    for (const PathShape& shape : pathShapes()) {
        for (const std::size_t bytes : {std::size_t{1} << 20, std::size_t{3} << 20}) {
            SCOPED_TRACE(std::string(shape.name) + ", " + std::to_string(bytes) + " bytes");
            const std::string text = shape.make(bytes);
            const Counted first = decodeCounted(text);
            const Counted second = decodeCounted(exactOnly(text));
            EXPECT_EQ(first.error, second.error);
            ASSERT_EQ(first.document.has_value(), second.document.has_value());
            if (first.document) {
                EXPECT_TRUE(*first.document == *second.document);
            }
            RecordProperty(std::string(shape.name) + " " + std::to_string(bytes >> 20) + " MiB",
                           std::to_string(first.peak) + " " + std::to_string(second.peak));
            EXPECT_LE(second.peak, first.peak + first.peak / 2 + heapSlack) << first.peak;
            // One budget bounds both (the text itself was read before): no more than it allows, and for a document
            // that opens no more than it counts of the records kept.
            for (const Counted* decoded : {&first, &second}) {
                EXPECT_LE(decoded->peak, VaultDecodingBudget::limitFor(text.size()) + heapSlack);
                if (decoded->document) {
                    EXPECT_LE(decoded->peak, VaultDecodingBudget::documentBytes(*decoded->document) + heapSlack);
                }
            }
        }
    }
}

TEST(VaultDecodingPathsTest, ARepeatedKeyInOneItemCostsWhatTheSameContentCosts)
{
    if (!VornHeapPeak::during([] {})) {
        GTEST_SKIP() << "heap counts need the address sanitizer";
    }
    constexpr std::size_t bytes = std::size_t{3} << 20;
    for (const PathShape& shape : pathShapes()) {
        SCOPED_TRACE(shape.name);
        const std::string text = shape.make(bytes);
        // The last item's notes written twice, the later kept.
        const std::size_t itemEnd = text.rfind(R"(}],"schemaVersion")");
        if (itemEnd == std::string::npos) {
            continue;
        }
        std::string twice = text;
        twice.insert(itemEnd, twice[itemEnd - 1] == '{' ? R"("notes":"a","notes":"")" : R"(,"notes":"a","notes":"")");
        const Counted plain = decodeCounted(text);
        const Counted repeatedKey = decodeCounted(twice);
        EXPECT_EQ(plain.document.has_value(), repeatedKey.document.has_value());
        EXPECT_LE(repeatedKey.peak, plain.peak + plain.peak / 2 + heapSlack) << plain.peak;
    }
}

TEST(VaultDecodingPathsTest, ItemsHandedOnAreNotHeldByEitherDecoding)
{
    if (!VornHeapPeak::during([] {})) {
        GTEST_SKIP() << "heap counts need the address sanitizer";
    }
    // A listing keeps a little of each item: neither decoding holds the items it handed on.
    std::size_t visits = 0;
    const VaultItemVisitor glance([] {}, [&visits](std::size_t, VaultItem&&) { ++visits; });
    for (const char* name : {"a real vault", "items of empty texts", "items of repeated keys"}) {
        SCOPED_TRACE(name);
        const auto shape = std::find_if(pathShapes().begin(), pathShapes().end(),
                                        [&](const PathShape& s) { return s.name == std::string_view(name); });
        const std::string text = shape->make(std::size_t{3} << 20);
        visits = 0;
        const Counted first = decodeCounted(text, &glance);
        const std::size_t handedOn = visits;
        visits = 0;
        const Counted second = decodeCounted(exactOnly(text), &glance);
        ASSERT_TRUE(first.document && second.document);
        EXPECT_GT(handedOn, 1000U);
        EXPECT_EQ(visits, handedOn);
        EXPECT_LE(second.peak, first.peak + first.peak / 2 + heapSlack) << first.peak;
    }
}
