// A vault's text may decode to at most a few times its size: records that cost far more than their text (empty
// items, empty rows in every list) are refused on both decoding paths, with the text's own fault when it has one and
// as damaged when it has none, and a real vault keeps well under the budget.
#include "SystemSources.h"
#include "kelo/core/models/VaultDecodingBudget.h"

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "ModelTestSupport.h"
#include "kelo/core/models/VaultDecodingError.h"
#include "kelo/core/models/VaultDocumentDecoding.h"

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
