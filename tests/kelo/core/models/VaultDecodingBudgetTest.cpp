// A vault's text may decode to at most a few times its size: records that cost far more than their text (empty
// items, empty tags, empty rows in every list) are refused as damaged on both decoding paths, and a real vault
// keeps well under the budget.
#include "SystemSources.h"
#include "kelo/core/models/VaultDecodingBudget.h"

#include <span>
#include <string>
#include <string_view>

#include "ModelTestSupport.h"
#include "kelo/core/models/VaultDecodingError.h"
#include "kelo/core/models/VaultDocumentDecoding.h"

using namespace ModelTest;

namespace {

constexpr std::string_view shapeHead = R"({"createdAt":"2025-01-01T00:00:00Z","folders":[)";
constexpr std::string_view shapeTail = R"(],"schemaVersion":1,"updatedAt":"2025-01-01T00:00:00Z","vaultName":"v"})";

std::string repeatedUnit(std::string_view unit, std::size_t bytes)
{
    std::string out;
    out.reserve(bytes + unit.size() + 1);
    while (out.size() < bytes) {
        if (!out.empty()) {
            out += ',';
        }
        out += unit;
    }
    return out;
}

// Members "k0":0,"k1":0,… filling about `bytes`.
std::string distinctUnknownKeys(std::size_t bytes)
{
    std::string out;
    for (std::size_t i = 0; out.size() < bytes; ++i) {
        out += (i == 0 ? "\"k" : ",\"k") + std::to_string(i) + "\":0";
    }
    return out;
}

std::string shapeDocument(std::string_view folders, std::string_view items)
{
    return std::string(shapeHead) + std::string(folders) + R"(],"items":[)" + std::string(items) + std::string(shapeTail);
}

// The document name written twice at the end: the one-pass decoding reads everything else, then leaves the text to
// the decoding for unusual text.
std::string throughUnusualDecoding(std::string text)
{
    text.insert(text.size() - 1, R"(,"vaultName":"w")");
    return text;
}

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
    // Each shape fills about 4 MB of text; decoded whole, each would keep ten to a hundred and forty times that.
    constexpr std::size_t bytes = std::size_t{4} << 20;
    const auto oneItem = [](std::string_view key, std::string_view element) {
        return shapeDocument("", "{\"" + std::string(key) + "\":[" + repeatedUnit(element, bytes) + "]}");
    };
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"empty items", shapeDocument("", repeatedUnit("{}", bytes))},
        {"items of one id", shapeDocument("", repeatedUnit(R"({"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF"})", bytes))},
        {"items of empty texts", shapeDocument("", repeatedUnit(R"({"title":"","notes":"","tags":["",""]})", bytes))},
        {"empty tags", oneItem("tags", "\"\"")},
        {"empty tags, a bad date after them",
         shapeDocument("", "{\"tags\":[" + repeatedUnit("\"\"", bytes) + R"(],"createdAt":"not a date"})")},
        {"empty history rows", oneItem("passwordHistory", "{}")},
        {"empty .env entries", oneItem("envEntries", "{}")},
        {"empty custom fields", oneItem("customFields", "{}")},
        {"empty attachments", oneItem("attachments", "{}")},
        {"empty folders", shapeDocument(repeatedUnit("\"\"", bytes), "")},
        {"many unknown keys in an item, each kept as null", shapeDocument("", "{" + distinctUnknownKeys(bytes) + "}")},
    };
    for (const auto& c : cases) {
        for (const bool throughUnusual : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (throughUnusual ? ", through the decoding for unusual text" : ""));
            const std::string text = throughUnusual ? throughUnusualDecoding(c.text) : c.text;
            try {
                (void)decodeBudgeted(text);
                // Unknown keys cost nothing on the one pass, which skips them.
                EXPECT_TRUE(!throughUnusual && std::string_view(c.name).starts_with("many unknown keys"));
            } catch (const VaultDecodingError& error) {
                EXPECT_EQ(error.errorCase(), VaultDecodingError::Case::dataCorrupted) << error.what();
                EXPECT_EQ(error.path(), "");
            }
        }
    }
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
    VaultDocument renamed = vault;
    renamed.vaultName = "w";
    EXPECT_EQ(decodeBudgeted(throughUnusualDecoding(text)), renamed);
}

TEST(VaultDecodingBudgetTest, ASmallVaultOfEmptyItemsStillOpens)
{
    // Under the allowance any shape opens: a thousand empty items take their defaults.
    const std::string text = shapeDocument("", repeatedUnit("{}", 2999));
    EXPECT_EQ(decodeBudgeted(text).items.size(), 1000U);
    EXPECT_EQ(decodeBudgeted(throughUnusualDecoding(text)).items.size(), 1000U);
}
