#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// Generated import files shared by the import benchmarks: ordinary exports, and the hostile shapes of every format
// that make an import keep far more than the file's size.
namespace ImportBenchDocuments {

// An unencrypted Bitwarden export of `count` login items in one folder, each with a note, a custom field, a URI
// and a one-time password.
inline std::string bitwarden(int count)
{
    std::string json = R"({"encrypted": false, "folders": [{"id": "f1", "name": "Work"}], "items": [)";
    for (int i = 0; i < count; ++i) {
        const std::string n = std::to_string(i);
        if (i > 0) {
            json += ",\n";
        }
        json += R"({"id": "id)" + n + R"(", "folderId": "f1", "type": 1, "name": "Entry )" + n +
                R"(", "notes": "line one\nline two", "favorite": false,
  "fields": [{"name": "PIN", "value": "1234", "type": 1, "linkedId": null}],
  "login": {"uris": [{"match": null, "uri": "https://site.example"}], "username": "user)" + n +
                R"(", "password": "pass", "totp": "JBSWY3DPEHPK3PXP"}})";
    }
    json += "]}";
    return json;
}

// `count` copies of `record` between `head` and `tail`, joined by `separator`; `record` may name its number "#".
inline std::string records(std::string_view head, std::string_view record, std::string_view separator,
                           std::string_view tail, std::size_t count)
{
    const std::size_t mark = record.find('#');
    std::string text(head);
    text.reserve(head.size() + count * (record.size() + separator.size() + (mark == std::string_view::npos ? 0 : 12)) +
                 tail.size());
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0) {
            text += separator;
        }
        if (mark == std::string_view::npos) {
            text += record;
        } else {
            text += record.substr(0, mark);
            text += std::to_string(i);
            text += record.substr(mark + 1);
        }
    }
    text += tail;
    return text;
}

// As many records as fit `limit` bytes, at least one byte of it left for the rest.
inline std::size_t fitting(std::size_t limit, std::string_view record, std::string_view separator)
{
    return (limit - std::min<std::size_t>(limit, 64)) / (record.size() + separator.size());
}

// Records filling about `bytes` in all, numbered ones counted at their longest number.
inline std::string filled(std::string_view head, std::string_view record, std::string_view separator,
                          std::string_view tail, std::size_t bytes, std::size_t most = static_cast<std::size_t>(-1))
{
    const std::size_t numberRoom = record.find('#') == std::string_view::npos ? 0 : 8;
    const std::size_t room = bytes - std::min(bytes, head.size() + tail.size());
    const std::size_t count = std::min(most, room / (record.size() + numberRoom + separator.size()));
    return records(head, record, separator, tail, count);
}

// `part` repeated `count` times, joined by `separator`.
inline std::string repeated(std::string_view part, std::size_t count, std::string_view separator)
{
    return records("", part, separator, "", count);
}

enum class Format { bitwarden, onePassword, keePass, csv, dotEnv };

// One shape of input that costs an import more than its text: `make(bytes)` gives about that many bytes of it.
struct HostileShape {
    std::string name;
    Format format;
    std::function<std::string(std::size_t bytes)> make;
};

// The most items one import takes, and the most parts of one list an item keeps; shapes of many items stay at or
// under the first, and give each item just under the second.
inline constexpr std::size_t mostItems = 100'000;
inline constexpr std::size_t mostParts = 999;

// `mostItems` records (fewer when they do not fit) of as many parts as fill `bytes`, at most `mostParts` each; a part
// may name its number "#" (for lists that keep a repeated part once).
inline std::string itemsOfParts(std::string_view head, std::string_view itemHead, std::string_view part,
                                std::string_view itemTail, std::string_view separator, std::string_view tail,
                                std::size_t bytes)
{
    const std::size_t perItem = bytes / mostItems;
    const std::size_t fixed = itemHead.size() + itemTail.size() + separator.size();
    const std::size_t parts =
        std::clamp<std::size_t>((perItem > fixed ? perItem - fixed : 0) / (part.size() + 1), 1, mostParts);
    const std::string item = std::string(itemHead) + repeated(part, parts, ",") + std::string(itemTail);
    return filled(head, item, separator, tail, bytes, mostItems);
}

// Every hostile shape the import benchmarks measure: each list any format holds, kept whole, filling the input, or
// repeated in many records each under the most an item keeps; records of nothing; names every item copies.
inline std::vector<HostileShape> hostileShapes()
{
    using F = Format;
    const std::string longName(512, 'n');
    return {
        // CSV
        {"csv_one_row_of_tags", F::csv, [](std::size_t b) { return filled("title,tags\nT,\"", "a", ";", "\"\n", b); }},
        {"csv_rows_of_tags", F::csv,
         [](std::size_t b) { return itemsOfParts("title,tags\n", "t,\"", "a", "\"", "\n", "\n", b); }},
        {"csv_tiny_rows", F::csv, [](std::size_t b) { return filled("title,password\n", "a,b", "\n", "\n", b, mostItems); }},
        {"csv_empty_rows", F::csv, [](std::size_t b) { return filled("title,password\n", ",", "\n", "\n", b, mostItems); }},
        // .env
        {"env_tiny_entries", F::dotEnv, [](std::size_t b) { return filled("", "a=", "\n", "\n", b); }},
        {"env_export_prefixes", F::dotEnv,
         [](std::size_t b) { return filled("", "export export export export export export K=v", "\n", "\n", b); }},
        {"env_comment_lines", F::dotEnv, [](std::size_t b) { return filled("", "#c", "\n", "\nK=v\n", b); }},
        {"env_commented_entries", F::dotEnv, [](std::size_t b) { return filled("", "#c\na=", "\n", "\n", b); }},
        // Bitwarden
        {"bitwarden_folders", F::bitwarden,
         [](std::size_t b) { return filled(R"({"folders":[)", R"({"id":"#","name":"n"})", ",", R"(],"items":[]})", b); }},
        {"bitwarden_shared_folder_name", F::bitwarden,
         [longName](std::size_t b) {
             return filled(R"({"folders":[{"id":"f","name":")" + longName + R"("}],"items":[)",
                           R"({"type":1,"name":"i","folderId":"f"})", ",", "]}", b, mostItems);
         }},
        {"bitwarden_empty_items", F::bitwarden,
         [](std::size_t b) { return filled(R"({"items":[)", R"({"type":1,"name":""})", ",", "]}", b, mostItems); }},
        {"bitwarden_items_of_fields", F::bitwarden,
         [](std::size_t b) {
             return itemsOfParts(R"({"items":[)", R"({"type":1,"name":"i","fields":[)", R"({"name":"f"})", "]}", ",",
                                 "]}", b);
         }},
        {"bitwarden_items_of_uris", F::bitwarden,
         [](std::size_t b) {
             return itemsOfParts(R"({"items":[)", R"({"type":1,"name":"i","login":{"uris":[)", R"({"uri":"u"})", "]}}",
                                 ",", "]}", b);
         }},
        // 1Password
        {"onepassword_malformed_vaults", F::onePassword,
         [](std::size_t b) { return filled(R"({"accounts":[{"vaults":[)", R"({"x":0})", ",", "]}]}", b); }},
        {"onepassword_malformed_accounts", F::onePassword,
         [](std::size_t b) { return filled(R"({"accounts":[)", R"({"x":0})", ",", "]}", b); }},
        {"onepassword_empty_vaults", F::onePassword,
         [](std::size_t b) { return filled(R"({"accounts":[{"vaults":[)", R"({"items":[]})", ",", "]}]}", b); }},
        {"onepassword_shared_vault_name", F::onePassword,
         [longName](std::size_t b) {
             return filled(R"({"accounts":[{"vaults":[{"attrs":{"name":")" + longName + R"("},"items":[)",
                           R"({"overview":{"title":"t"}})", ",", "]}]}]}", b, mostItems);
         }},
        {"onepassword_archived_items", F::onePassword,
         [](std::size_t b) { return filled(R"({"items":[)", R"({"state":"archived"})", ",", "]}", b, mostItems); }},
        {"onepassword_items_of_tags", F::onePassword,
         [](std::size_t b) {
             return itemsOfParts(R"({"items":[)", R"({"overview":{"title":"t","tags":[)", R"("t")", "]}}", ",", "]}", b);
         }},
        {"onepassword_items_of_sections", F::onePassword,
         [](std::size_t b) {
             return itemsOfParts(R"({"items":[)", R"({"overview":{"title":"t"},"details":{"sections":[)", "{}", "]}}",
                                 ",", "]}", b);
         }},
        {"onepassword_items_of_fields", F::onePassword,
         [](std::size_t b) {
             return itemsOfParts(R"({"items":[)", R"({"overview":{"title":"t"},"details":{"loginFields":[)",
                                 R"({"name":"f","value":"v"})", "]}}", ",", "]}", b);
         }},
        {"onepassword_items_of_urls", F::onePassword,
         [](std::size_t b) {
             return itemsOfParts(R"({"items":[)", R"({"overview":{"title":"t","urls":[)", R"({"url":"u"})", "]}}", ",",
                                 "]}", b);
         }},
        // KeePass
        {"keepass_entries_of_strings", F::keePass,
         [](std::size_t b) {
             return itemsOfParts("<KeePassFile><Root><Group>", "<Entry><String><Key>Title</Key><Value>t</Value></String>",
                                 "<String><Key>K</Key><Value>v</Value></String>", "</Entry>", "",
                                 "</Group></Root></KeePassFile>", b);
         }},
        {"keepass_entries_of_tags", F::keePass,
         [](std::size_t b) {
             return itemsOfParts("<KeePassFile><Root><Group>",
                                 "<Entry><String><Key>Title</Key><Value>t</Value></String><Tags>", "#", "</Tags></Entry>",
                                 "", "</Group></Root></KeePassFile>", b);
         }},
        {"keepass_empty_entries", F::keePass,
         [](std::size_t b) {
             return filled("<KeePassFile><Root><Group>", "<Entry/>", "", "</Group></Root></KeePassFile>", b, mostItems);
         }},
        {"keepass_history", F::keePass,
         [](std::size_t b) {
             return filled("<KeePassFile><Root><Group><Entry><String><Key>Title</Key><Value>t</Value></String><History>",
                           "<Entry><String><Key>Title</Key><Value>t</Value></String></Entry>", "",
                           "</History></Entry></Group></Root></KeePassFile>", b);
         }},
        {"keepass_groups", F::keePass,
         [](std::size_t b) {
             return filled("<KeePassFile><Root><Group>", "<Group><Name>g#</Name></Group>", "",
                           "</Group></Root></KeePassFile>", b);
         }},
        {"keepass_nested_groups", F::keePass,
         [](std::size_t b) {
             const std::string open = "<Group><Name>g</Name>";
             const std::string close = "</Group>";
             const std::size_t depth = (b - std::min<std::size_t>(b, 128)) / (open.size() + close.size());
             return "<KeePassFile><Root>" + repeated(open, depth, "") +
                    "<Entry><String><Key>Title</Key><Value>t</Value></String></Entry>" + repeated(close, depth, "") +
                    "</Root></KeePassFile>";
         }},
    };
}

} // namespace ImportBenchDocuments
