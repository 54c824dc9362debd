// A vault's text may decode to at most a few times its size: records that cost far more than their text (empty
// items, empty rows in every list) are refused on both decoding paths, with the text's own fault when it has one and
// as damaged when it has none, and a real vault keeps well under the budget.
#include "SystemSources.h"
#include "kelo/core/models/VaultDecodingBudget.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ModelTestSupport.h"
#include "kelo/core/models/VaultDecodingError.h"
#include "kelo/core/models/VaultDocumentDecoding.h"
#include "kelo/core/models/VaultDocumentExactDecoder.h"
#include "kelo/core/models/VaultDocumentFastDecoder.h"

using namespace ModelTest;

namespace {

// A byte order mark first: the one-pass decoding leaves the whole text to the exact decoding.
std::string throughExactDecoding(const std::string& text) { return "\xEF\xBB\xBF" + text; }

VaultDocument decodeBudgeted(const std::string& text)
{
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    return VaultDocumentDecoding::decode(std::span<const std::uint8_t>(bytes, text.size()), systemClock(), systemRandom());
}

// About `items` written items of every kind that keeps lists: logins with history and tags, .env bundles of short
// variables, databases with a custom field, cards and SSH keys.
VaultDocument realVaultOf(int items)
{
    VaultDocument vault{1, "Real", date("2025-01-01T00:00:00Z"), date("2025-01-02T00:00:00Z"), {}, {"Work", "Home"}};
    for (int i = 0; i < items; ++i) {
        const std::string n = std::to_string(i);
        VaultItem item;
        item.id = VornUUID::random(systemRandom());
        item.title = "Item " + n;
        item.createdAt = date("2025-01-01T00:00:00Z");
        item.updatedAt = item.createdAt;
        item.passwordChangedAt = item.createdAt;
        switch (i % 5) {
        case 0:
            item.username = "u" + n;
            item.password = "p" + n;
            item.tags = {"a", "b", "c", "d"};
            for (int h = 0; h < 20; ++h) {
                item.passwordHistory.push_back({VornUUID::random(systemRandom()), "", item.createdAt});
            }
            break;
        case 1:
            item.kind = VaultItemKind::envSecret;
            for (int e = 0; e < 50; ++e) {
                item.envEntries.push_back({VornUUID::random(systemRandom()), "K", "", false, ""});
            }
            break;
        case 2:
            item.kind = VaultItemKind::database;
            item.database.edit().name = "db";
            item.customFields.push_back({VornUUID::random(systemRandom()), "", "", false});
            break;
        case 3:
            item.kind = VaultItemKind::paymentCard;
            item.card.edit().number = "4111111111111111";
            break;
        default:
            item.kind = VaultItemKind::sshKey;
            item.ssh.edit().publicKey = "ssh-ed25519 AAAA";
            break;
        }
        vault.items.push_back(std::move(item));
    }
    return vault;
}

} // namespace

TEST(VaultDecodingBudgetTest, ChargesUpToTheLimitAndRefusesTheByteBeyond)
{
    constexpr std::size_t text = 1000;
    const std::size_t limit = text * VaultDecodingBudget::keptPerTextByte + VaultDecodingBudget::allowanceBytes;
    for (const std::size_t charged : {std::size_t{0}, limit - 1, limit, limit + 1}) {
        SCOPED_TRACE(charged);
        VaultDecodingBudget budget(text);
        if (charged <= limit) {
            budget.charge(charged);
            EXPECT_EQ(budget.left(), limit - charged);
        } else {
            EXPECT_THROW(budget.charge(charged), VaultDecodingError);
            EXPECT_EQ(budget.kept(), 0U);
        }
    }
    VaultDecodingBudget budget(text);
    EXPECT_THROW(budget.chargeSlots(limit / 8 + 1, 8), VaultDecodingError);
    EXPECT_THROW(budget.chargeSlots(SIZE_MAX / 2, 4), VaultDecodingError);
    budget.chargeSlots(limit / 8, 8);
    EXPECT_THROW(budget.requireRoom(limit % 8 + 1), VaultDecodingError);
}

TEST(VaultDecodingBudgetTest, RecordsThatCostFarMoreThanTheirTextAreRefusedOnBothPaths)
{
    // Each shape fills about 4 MB of text. Records no writer makes (the writer writes every key) keep more per byte
    // than the costliest list a writer makes and are refused; lists of the shortest texts, and records that keep no
    // more than such a list, open: their memory stays within the same few times their text.
    constexpr std::size_t bytes = std::size_t{4} << 20;
    const auto oneItem = [](std::string_view key, std::string_view element) {
        return shapeDocument("", "{\"" + std::string(key) + "\":[" + repeatedUnit(element, bytes) + "]}");
    };
    using Case = VaultDecodingError::Case;
    const struct {
        const char* name;
        std::string text;
        std::optional<Case> refusal; // nothing when it opens
        std::string errorPath;       // the text's own fault, or nothing for the budget's refusal
    } cases[] = {
        {"empty items", shapeDocument("", repeatedUnit("{}", bytes)), Case::dataCorrupted, ""},
        {"items of empty texts", shapeDocument("", repeatedUnit(R"({"title":"","notes":"","tags":["",""]})", bytes)),
         std::nullopt, ""},
        // Rows whose keys are all required: beyond the budget, and each missing its first key.
        {"empty history rows", oneItem("passwordHistory", "{}"), Case::keyNotFound, "items[0].passwordHistory[0].id"},
        {"empty .env entries", oneItem("envEntries", "{}"), Case::keyNotFound, "items[0].envEntries[0].id"},
        {"empty custom fields", oneItem("customFields", "{}"), Case::keyNotFound, "items[0].customFields[0].id"},
        {"empty attachments", oneItem("attachments", "{}"), Case::keyNotFound, "items[0].attachments[0].id"},
        {"many unknown keys in an item", shapeDocument("", "{" + distinctUnknownKeys(bytes) + "}"), std::nullopt, ""},
        {"items of one id", shapeDocument("", repeatedUnit(R"({"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF"})", bytes)),
         std::nullopt, ""},
        {"empty tags", oneItem("tags", "\"\""), std::nullopt, ""},
        {"empty folders", shapeDocument(repeatedUnit("\"\"", bytes), ""), std::nullopt, ""},
        {"empty tags, a bad date after them",
         shapeDocument("", "{\"tags\":[" + repeatedUnit("\"\"", bytes) + R"(],"createdAt":"not a date"})"),
         Case::dataCorrupted, "items[0].createdAt"},
        {"empty items, a bad date after them",
         shapeDocument("", repeatedUnit("{}", bytes) + R"(,{"createdAt":"not a date"})"), Case::dataCorrupted,
         "items[" + std::to_string(repeatedUnit("{}", bytes).size() / 3 + 1) + "].createdAt"},
        {"empty items, cut short", shapeDocument("", repeatedUnit("{}", bytes)).substr(0, bytes), Case::notJSON, ""},
    };
    for (const auto& c : cases) {
        for (const bool exactly : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (exactly ? ", through the exact decoding" : ""));
            const std::string text = exactly ? throughExactDecoding(c.text) : c.text;
            try {
                const VaultDocument document = decodeBudgeted(text);
                EXPECT_FALSE(c.refusal.has_value());
                EXPECT_LE(VaultDecodingBudget::documentBytes(document), VaultDecodingBudget::limitFor(text.size()));
            } catch (const VaultDecodingError& error) {
                EXPECT_EQ(std::optional(error.errorCase()), c.refusal) << error.what();
                EXPECT_EQ(error.path(), c.errorPath);
            }
        }
    }
}

// The reader's budget follows from the writer: each record written with every key and its shortest values, and a
// list of the shortest texts, keeps no more per byte of its text than the budget allows, so no document a writer
// makes, of any size or any number of parts, is refused.
TEST(VaultDecodingBudgetTest, EveryRecordTheWriterWritesKeepsWithinTheBudgetPerByte)
{
    const auto id = [] { return VornUUID::random(systemRandom()); };
    const auto item = [&](VaultItemKind kind) {
        VaultItem made = VaultItem::makeNew(kind, "", SecretEnvironment::personal, systemClock(), systemRandom());
        return made;
    };
    const struct {
        const char* name;
        std::function<void(VaultItem&)> fill;
    } cases[] = {
        {"a bare item", [](VaultItem&) {}},
        {"an item with every part written", [](VaultItem& i) {
             i.ssh.edit().privateKey = "k";
             i.database.edit().name = "d";
             i.card.edit().number = "1";
             i.passkey.edit().rpID = "r";
         }},
        {"tags of the shortest text", [](VaultItem& i) { i.tags.assign(10'000, ""); }},
        {".env entries", [&](VaultItem& i) { i.envEntries.assign(10'000, EnvEntry{id(), "", "", false, ""}); }},
        {"custom fields", [&](VaultItem& i) { i.customFields.assign(10'000, CustomSecretField{id(), "", "", false}); }},
        {"old passwords", [&](VaultItem& i) { i.passwordHistory.assign(10'000, PasswordHistoryEntry{id(), "", i.createdAt}); }},
        {"attachments", [&](VaultItem& i) {
             VaultAttachment attachment;
             attachment.id = id();
             i.attachments.assign(10'000, attachment);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        VaultDocument vault{1, "", date("2025-01-01T00:00:00Z"), date("2025-01-01T00:00:00Z"), {}, {}};
        for (int n = 0; n < 1000; ++n) {
            VaultItem made = item(VaultItemKind::login);
            c.fill(made);
            vault.items.push_back(std::move(made));
            if (std::string_view(c.name) != "a bare item" && std::string_view(c.name) != "an item with every part written") {
                break;
            }
        }
        const std::size_t text = VaultDocument::encodedSize(vault);
        EXPECT_LE(VaultDecodingBudget::documentBytes(vault), text * VaultDecodingBudget::keptPerTextByte);
    }
    VaultDocument folders{1, "", date("2025-01-01T00:00:00Z"), date("2025-01-01T00:00:00Z"), {}, {}};
    folders.folders.assign(10'000, "");
    EXPECT_LE(VaultDecodingBudget::documentBytes(folders),
              VaultDocument::encodedSize(folders) * VaultDecodingBudget::keptPerTextByte);
}

TEST(VaultDecodingBudgetTest, ARealVaultKeepsLessThanItsTextAndOpensOnBothPaths)
{
    // Small records in long lists are what a real vault keeps most of per byte of its text.
    const VaultDocument vault = realVaultOf(1000);
    const VornSecureBuffer encoded = VaultDocument::encode(vault);
    std::size_t kept = 0;
    for (const VaultItem& item : vault.items) {
        kept += VaultDecodingBudget::itemBytes(item);
    }
    EXPECT_LT(kept, encoded.size());
    RecordProperty("kept_per_text_byte", std::to_string(static_cast<double>(kept) / static_cast<double>(encoded.size())));
    const std::string text(encoded.view());
    EXPECT_EQ(decodeBudgeted(text), vault);
    EXPECT_EQ(decodeBudgeted(throughExactDecoding(text)), vault);
}

TEST(VaultDecodingBudgetTest, ASmallVaultOfEmptyItemsStillOpens)
{
    // Under the allowance any shape opens: a thousand empty items take their defaults.
    const std::string text = shapeDocument("", repeatedUnit("{}", 2999));
    EXPECT_EQ(decodeBudgeted(text).items.size(), 1000U);
    EXPECT_EQ(decodeBudgeted(throughExactDecoding(text)).items.size(), 1000U);
}

namespace {

// What one road to a document gives: the document, the error it throws, or (the one-pass decoding only) nothing,
// leaving the text to the exact decoding.
struct Opened {
    std::optional<VaultDocument> document;
    std::optional<VaultDecodingError> error;
};

template <typename Decode>
Opened opened(Decode decode)
{
    try {
        return Opened{decode(), std::nullopt};
    } catch (const VaultDecodingError& error) {
        return Opened{std::nullopt, error};
    }
}

// `text` through each decoding on its own and through the road the application takes, drawing the same fallbacks.
std::vector<std::pair<std::string, Opened>> everyRoad(const std::string& text)
{
    static const ManualClock clock;
    VornSecureBuffer padded(text.size() + VaultDocumentDecoding::padding);
    std::copy(text.begin(), text.end(), padded.data());
    const auto* bytes = padded.data();
    std::vector<std::pair<std::string, Opened>> roads;
    roads.emplace_back("one pass", opened([&] {
                           FakeRandomSource random({7});
                           return VaultDocumentFastDecoder::decode(bytes, text.size(), padded.size(), clock, random);
                       }));
    roads.emplace_back("exact", opened([&] {
                           FakeRandomSource random({7});
                           return std::optional(
                               VaultDocumentExactDecoder::decode(bytes, text.size(), padded.size(), clock, random));
                       }));
    roads.emplace_back("the application's", opened([&] {
                           FakeRandomSource random({7});
                           return std::optional(VaultDocumentDecoding::decode(
                               std::span<const std::uint8_t>(bytes, text.size()), clock, random));
                       }));
    return roads;
}

// `text` followed by white space up to `size` bytes.
std::string paddedTo(const std::string& text, std::size_t size)
{
    EXPECT_LE(text.size(), size);
    return text + std::string(size - std::min(size, text.size()), ' ');
}

} // namespace

// The budget is as tight as the writer allows and no looser: records that keep one byte more than a text's budget
// are refused on every road, as damaged, and the same records behind one byte more of text open on every road. A
// budget doubled, halved or off by one step on either decoding fails here.
TEST(VaultDecodingBudgetTest, RecordsOneStepBeyondTheBudgetAreRefusedAndOneStepWithinOpenOnEveryRoad)
{
    // Empty items keep a whole item for three bytes of text: a few tens of thousands of them pass the allowance.
    constexpr std::size_t unitBytes = 3;
    const std::size_t count =
        VaultDecodingBudget::allowanceBytes / (sizeof(VaultItem) - unitBytes * VaultDecodingBudget::keptPerTextByte) +
        1000;
    const std::string records = shapeDocument("", repeatedUnit("{}", count * unitBytes - 1));
    // What they keep, opened behind text long enough for any budget.
    const std::string roomy = paddedTo(records, records.size() + count * sizeof(VaultItem));
    const std::vector<std::pair<std::string, Opened>> roomyRoads = everyRoad(roomy);
    ASSERT_TRUE(roomyRoads.back().second.document.has_value());
    const VaultDocument document = *roomyRoads.back().second.document;
    ASSERT_EQ(document.items.size(), count);
    const std::size_t kept = VaultDecodingBudget::documentBytes(document);
    ASSERT_GT(kept, VaultDecodingBudget::limitFor(records.size()));
    // The least text whose budget holds them.
    const std::size_t least =
        (kept - VaultDecodingBudget::allowanceBytes + VaultDecodingBudget::keptPerTextByte - 1) /
        VaultDecodingBudget::keptPerTextByte;
    ASSERT_GE(VaultDecodingBudget::limitFor(least), kept);
    ASSERT_LT(VaultDecodingBudget::limitFor(least - 1), kept);

    for (const std::size_t size : {least - 1, least}) {
        const bool opens = size == least;
        // As written, then with a byte order mark, which only the exact decoding reads.
        for (const std::string& text : {paddedTo(records, size), "\xEF\xBB\xBF" + paddedTo(records, size - 3)}) {
            ASSERT_EQ(text.size(), size);
            for (const auto& [road, result] : everyRoad(text)) {
                SCOPED_TRACE(road + (opens ? ", within" : ", beyond") + (text[0] == '{' ? "" : ", marked"));
                if (road == "one pass" && text[0] != '{') {
                    EXPECT_FALSE(result.document.has_value() || result.error.has_value()) << "the mark is left";
                    continue;
                }
                if (opens) {
                    EXPECT_TRUE(result.document.has_value()) << (result.error ? result.error->what() : "left");
                    EXPECT_TRUE(result.document && *result.document == document);
                } else if (!result.error) {
                    ADD_FAILURE() << "opened " << text.size() << " bytes keeping " << kept;
                } else {
                    EXPECT_EQ(result.error->errorCase(), VaultDecodingError::Case::dataCorrupted);
                    EXPECT_EQ(result.error->path(), "");
                    try {
                        VaultDecodingBudget::refuse();
                    } catch (const VaultDecodingError& refusal) {
                        EXPECT_EQ(result.error->problem(), refusal.problem());
                    }
                }
            }
        }
    }
}

// The reading limit follows from the writing: what keeps the most per byte of the text the writer writes for it (a
// list of empty texts, among folders or an item's tags), well past the allowance, opens on every road as written.
TEST(VaultDecodingBudgetTest, TheCostliestDocumentsTheWriterWritesOpenOnEveryRoad)
{
    const std::size_t texts = 3 * VaultDecodingBudget::allowanceBytes / sizeof(std::string);
    const auto empty = [] {
        return VaultDocument{1, "", date("2025-01-01T00:00:00Z"), date("2025-01-01T00:00:00Z"), {}, {}};
    };
    const struct {
        const char* name;
        std::function<void(VaultDocument&)> fill;
    } cases[] = {
        {"folders", [&](VaultDocument& d) { d.folders.assign(texts, ""); }},
        {"tags", [&](VaultDocument& d) {
             VaultItem item = VaultItem::makeNew(VaultItemKind::login, "", SecretEnvironment::personal, ManualClock(),
                                                 systemRandom());
             item.tags.assign(texts, "");
             d.items.push_back(std::move(item));
         }},
    };
    for (const auto& c : cases) {
        VaultDocument written = empty();
        c.fill(written);
        const std::string text(VaultDocument::encode(written).view());
        const std::size_t kept = VaultDecodingBudget::documentBytes(written);
        ASSERT_GT(kept, 2 * VaultDecodingBudget::allowanceBytes);
        ASSERT_LE(kept, VaultDecodingBudget::limitFor(text.size()));
        for (const auto& [road, result] : everyRoad(text)) {
            SCOPED_TRACE(std::string(c.name) + ", " + road);
            EXPECT_TRUE(result.document.has_value()) << (result.error ? result.error->what() : "left");
            EXPECT_TRUE(result.document && *result.document == written);
        }
    }
}
