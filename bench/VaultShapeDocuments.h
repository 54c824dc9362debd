#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "BenchSources.h"
#include "kelo/core/models/VaultDocument.h"
#include "vornkit/core/VornSecureBuffer.h"

// Vault documents of hostile shapes, each filled to about a given size: empty records in every list a document
// holds, empty texts, many or long unknown keys, repeated keys, deep nesting and faults late in the text, and beside
// them a real vault's text as the one that must open. Each shape also comes in a form that only the exact decoding
// reads (after a byte order mark, which the one-pass decoding leaves at its first byte) and in one with a repeated
// key in its last item.
namespace VaultShapeDocuments {

struct Shape {
    const char* name;
    std::string (*make)(std::size_t bytes);
};

inline constexpr std::string_view documentHead = R"({"createdAt":"2025-01-01T00:00:00Z","folders":[)";
inline constexpr std::string_view afterFolders = R"(],"items":[)";
inline constexpr std::string_view documentTail =
    R"(],"schemaVersion":1,"updatedAt":"2025-01-01T00:00:00Z","vaultName":"v"})";

// `unit` repeated (comma-separated) until the text reaches about `bytes`.
inline void repeat(std::string& out, std::string_view unit, std::size_t bytes)
{
    out.reserve(out.size() + bytes + unit.size() + 1);
    const std::size_t end = out.size() + bytes;
    bool first = true;
    while (out.size() < end) {
        if (!first) {
            out += ',';
        }
        out += unit;
        first = false;
    }
}

inline std::string document(std::string_view folders, std::string_view items)
{
    return std::string(documentHead) + std::string(folders) + std::string(afterFolders) + std::string(items) +
           std::string(documentTail);
}

// Items of `unit`, filling the text.
inline std::string items(std::string_view unit, std::size_t bytes)
{
    std::string list;
    repeat(list, unit, bytes);
    return document("", list);
}

// One item whose `key` holds a list of `element`, filling the text, then `after` inside the item.
inline std::string oneItemList(std::string_view key, std::string_view element, std::size_t bytes,
                               std::string_view after = "")
{
    std::string item = "{\"" + std::string(key) + "\":[";
    repeat(item, element, bytes);
    item += "]";
    item += after;
    item += "}";
    return document("", item);
}

inline std::string emptyItems(std::size_t bytes) { return items("{}", bytes); }
inline std::string emptyHistoryRows(std::size_t bytes) { return oneItemList("passwordHistory", "{}", bytes); }
inline std::string emptyEnvEntries(std::size_t bytes) { return oneItemList("envEntries", "{}", bytes); }
inline std::string emptyCustomFields(std::size_t bytes) { return oneItemList("customFields", "{}", bytes); }
inline std::string emptyAttachments(std::size_t bytes) { return oneItemList("attachments", "{}", bytes); }
inline std::string emptyTags(std::size_t bytes) { return oneItemList("tags", "\"\"", bytes); }
inline std::string emptyTagsLateFault(std::size_t bytes)
{
    return oneItemList("tags", "\"\"", bytes, R"(,"createdAt":"not a date")");
}
inline std::string emptyFolders(std::size_t bytes)
{
    std::string folders;
    repeat(folders, "\"\"", bytes);
    return document(folders, "");
}
// Every item with its id only: the smallest item a real writer could have left.
inline std::string idOnlyItems(std::size_t bytes)
{
    return items(R"({"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF"})", bytes);
}
// Items of short empty texts under known keys: each text is held by its item.
inline std::string emptyTextItems(std::size_t bytes)
{
    return items(R"({"title":"","username":"","password":"","url":"","notes":"","tags":[""]})", bytes);
}
// One item with many distinct unknown keys.
inline std::string manyUnknownKeys(std::size_t bytes)
{
    std::string item = "{";
    std::size_t index = 0;
    while (item.size() < bytes) {
        if (index > 0) {
            item += ',';
        }
        item += "\"k" + std::to_string(index++) + "\":0";
    }
    item += "}";
    return document("", item);
}
// Items under keys a megabyte long.
inline std::string longKeys(std::size_t bytes)
{
    const std::string unit = "{\"" + std::string(std::size_t{1} << 20, 'k') + "\":\"\"}";
    return items(unit, bytes);
}
// An unknown value nested deeper than any reader follows.
inline std::string deepNesting(std::size_t bytes)
{
    const std::size_t depth = bytes / 2;
    return document("", "{\"x\":" + std::string(depth, '[') + std::string(depth, ']') + "}");
}
// Empty items, then the text ends before the document closes.
inline std::string emptyItemsCutShort(std::size_t bytes)
{
    std::string text = emptyItems(bytes);
    text.resize(text.size() - 2);
    return text;
}

// A real vault of about `bytes`: logins, .env bundles and databases as in the benchmarks' 100,000-item vault.
inline std::string realVault(std::size_t bytes)
{
    const auto now = std::chrono::sys_seconds(std::chrono::seconds(1'760'000'000));
    VaultDocument vault{VaultDocument::currentSchemaVersion, "Bench", now, now, {}, {"Personal", "Work", "Infra"}};
    std::size_t estimate = 0;
    for (std::size_t i = 0; estimate < bytes; ++i) {
        const std::string n = std::to_string(i);
        if (i % 10 < 6) {
            VaultItem item = VaultItem::makeNew(VaultItemKind::login, "Service account " + n, SecretEnvironment::personal,
                                                BenchSources::clock(), BenchSources::random());
            item.username = "user" + n + "@example.com";
            item.password = "Tr0ub4dor&3-" + n + "-xK9!vQ2#mP7$";
            item.url = "https://service" + n + ".example.com/login";
            item.tags = {"work", "sso"};
            for (int h = 0; h < 3; ++h) {
                item.passwordHistory.push_back(
                    PasswordHistoryEntry{VornUUID::random(BenchSources::random()), "old-" + std::to_string(h), now});
            }
            vault.items.push_back(std::move(item));
        } else if (i % 10 < 8) {
            VaultItem item = VaultItem::makeNew(VaultItemKind::envSecret, "service-" + n + " .env",
                                                SecretEnvironment::production, BenchSources::clock(), BenchSources::random());
            for (int e = 0; e < 6; ++e) {
                item.envEntries.push_back(EnvEntry{VornUUID::random(BenchSources::random()), "V" + std::to_string(e),
                                                   "x" + std::to_string(e), e % 2 == 0, ""});
            }
            vault.items.push_back(std::move(item));
        } else {
            VaultItem item = VaultItem::makeNew(VaultItemKind::database, "db-" + n, SecretEnvironment::staging,
                                                BenchSources::clock(), BenchSources::random());
            item.database.edit().host = "db" + n + ".internal.example";
            item.customFields.push_back(
                CustomSecretField{VornUUID::random(BenchSources::random()), "replica", "r" + n, false});
            vault.items.push_back(std::move(item));
        }
        // A written item takes about this much; the text is measured once made.
        estimate += i % 10 < 6 ? 1100 : i % 10 < 8 ? 1500 : 1000;
    }
    const VornSecureBuffer encoded = VaultDocument::encode(vault);
    return std::string(reinterpret_cast<const char*>(encoded.data()), encoded.size());
}

// Items whose every text key is written twice, the later one kept.
inline std::string repeatedKeys(std::size_t bytes)
{
    return items(R"({"title":"a","title":"b","notes":"","notes":"n","tags":["x"],"tags":[""]})", bytes);
}

inline const std::vector<Shape>& shapes()
{
    static const std::vector<Shape> all = {
        {"realVault", realVault},
        {"emptyItems", emptyItems},
        {"idOnlyItems", idOnlyItems},
        {"emptyTextItems", emptyTextItems},
        {"emptyHistoryRows", emptyHistoryRows},
        {"emptyEnvEntries", emptyEnvEntries},
        {"emptyCustomFields", emptyCustomFields},
        {"emptyAttachments", emptyAttachments},
        {"emptyTags", emptyTags},
        {"emptyTagsLateFault", emptyTagsLateFault},
        {"emptyFolders", emptyFolders},
        {"manyUnknownKeys", manyUnknownKeys},
        {"longKeys", longKeys},
        {"deepNesting", deepNesting},
        {"emptyItemsCutShort", emptyItemsCutShort},
        {"repeatedKeys", repeatedKeys},
    };
    return all;
}

// The same document with one key of its last item written twice (or, with no item, the document's name), close to
// the end of the text: what a one-pass decoding that gives up on a repeated key reads in vain is nearly all of it.
inline std::string withRepeatedKeyInLastItem(std::string text)
{
    const std::size_t itemEnd = text.rfind(R"(}],"schemaVersion")");
    if (itemEnd == std::string::npos) {
        const std::size_t close = text.rfind('}');
        text.insert(close, R"(,"vaultName":"v")");
        return text;
    }
    text.insert(itemEnd, text[itemEnd - 1] == '{' ? R"("notes":"a","notes":"b")" : R"(,"notes":"a","notes":"b")");
    return text;
}

// The same document after a byte order mark: the one-pass decoding leaves it at its first byte, so the whole text is
// the other decoding's.
inline std::string withByteOrderMark(const std::string& text) { return "\xEF\xBB\xBF" + text; }

} // namespace VaultShapeDocuments
