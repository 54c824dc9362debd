/*
 * Turns vault items into a Bitwarden JSON document and writes it out as text or as a private file.
 * Each item first becomes a JSON object whose shape depends on its kind; the objects are gathered
 * in one document, which a small recursive writer then prints into a secure buffer. The file
 * export takes that finished buffer and replaces the target with it.
 */
#include "kelo/core/services/ImportExportEngineBitwardenExport.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "kelo/core/services/BitwardenFormat.h"
#include "kelo/core/services/ImportExportEngineDotEnv.h"
#include "vornkit/files/VornPrivateFile.h"
#include "vornkit/json/VornJson.h"
#include "vornkit/utilities/VornUnicodeText.h"

namespace {

using Json = nlohmann::json;

constexpr std::string_view indentUnit = "  ";

// Starts a line indented for `depth`. Members are placed at depth + 1 and the closing bracket at
// the depth of its container.
void newline(VornSecureBuffer& out, int depth)
{
    out.push_back('\n');
    for (int i = 0; i < depth; ++i) {
        out.append(indentUnit);
    }
}

// The document holds only objects (keys kept sorted by nlohmann's map), arrays, texts, integers and booleans.
void writeValue(VornSecureBuffer& out, const Json& value, int depth)
{
    // Empty containers stay on one line as {} or []. Others put each member on its own line, with
    // the comma written before every member but the first, so none trails.
    if (value.is_object()) {
        if (value.empty()) {
            out.append("{}");
            return;
        }
        out.push_back('{');
        bool first = true;
        for (const auto& [key, member] : value.items()) {
            if (!first) {
                out.push_back(',');
            }
            first = false;
            newline(out, depth + 1);
            VornJson::appendQuotedString(out, key);
            out.append(": ");
            writeValue(out, member, depth + 1);
        }
        newline(out, depth);
        out.push_back('}');
    } else if (value.is_array()) {
        if (value.empty()) {
            out.append("[]");
            return;
        }
        out.push_back('[');
        for (std::size_t i = 0; i < value.size(); ++i) {
            if (i > 0) {
                out.push_back(',');
            }
            newline(out, depth + 1);
            writeValue(out, value[i], depth + 1);
        }
        newline(out, depth);
        out.push_back(']');
    } else if (value.is_string()) {
        VornJson::appendQuotedString(out, value.get_ref<const std::string&>());
    } else if (value.is_boolean()) {
        out.append(value.get<bool>() ? "true" : "false");
    } else {
        // Whatever is left is read as a 64-bit integer. A null would throw here and a fraction
        // would be cut off, so neither may be put into the document.
        out.append(std::to_string(value.get<std::int64_t>()));
    }
}

// Month and year from an expiry as typed: split at "/", empty pieces dropped; a two-character year gets "20".
std::pair<std::string, std::string> expiryParts(std::string_view expiry)
{
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (start <= expiry.size()) {
        // With no further "/" the search gives npos, which is clamped to the end of the text.
        // "12/27" yields "12" from 0 to 2 and "27" from 3 to 5; start then becomes 6 and the loop
        // ends.
        const std::size_t end = std::min(expiry.find('/', start), expiry.size());
        if (end > start) {
            pieces.emplace_back(expiry.substr(start, end - start));
        }
        start = end + 1;
    }
    if (pieces.empty()) {
        return {};
    }
    if (pieces.size() == 1) {
        // A lone piece counts as the month, and the year stays empty.
        return {pieces[0], {}};
    }
    // "12/27" gives "12" and "2027", while "12/2027" keeps its year. Length is counted in
    // graphemes, not bytes, and pieces after the second are ignored.
    std::string year = VornUnicodeText::graphemes(pieces[1]).size() == 2 ? "20" + pieces[1] : pieces[1];
    return {pieces[0], std::move(year)};
}

Json exportedItem(const VaultItem& item)
{
    Json entry = Json::object();
    entry["id"] = item.id.string();
    entry["name"] = item.title;
    entry["favorite"] = item.isFavorite;
    // The key is left out altogether when there are no custom fields, whereas a login's "uris" is
    // written even when empty.
    if (!item.customFields.empty()) {
        Json fields = Json::array();
        for (const CustomSecretField& field : item.customFields) {
            fields.push_back({{"name", field.label},
                              {"value", field.value},
                              {"type", field.isConcealed ? BitwardenFormat::hiddenFieldType : BitwardenFormat::textFieldType}});
        }
        entry["fields"] = std::move(fields);
    }
    // Cards and notes have shapes of their own; every other kind falls to the default and becomes
    // a login, even when its username and password are empty.
    switch (item.kind) {
    case VaultItemKind::paymentCard: {
        auto [month, year] = expiryParts(item.card->expiry);
        entry["type"] = BitwardenFormat::cardType;
        entry["notes"] = item.notes;
        entry["card"] = {{"cardholderName", item.card->holder},
                         {"number", item.card->number},
                         {"code", item.card->cvv},
                         {"expMonth", std::move(month)},
                         {"expYear", std::move(year)}};
        break;
    }
    case VaultItemKind::secureNote:
        entry["type"] = BitwardenFormat::secureNoteType;
        entry["notes"] = item.notes;
        break;
    default: {
        entry["type"] = BitwardenFormat::loginType;
        Json login = {{"username", item.username}, {"password", item.password}, {"uris", Json::array()}};
        if (!item.totpURI.empty()) {
            login["totp"] = item.totpURI;
        }
        if (!item.url.empty()) {
            login["uris"].push_back({{"uri", item.url}});
        }
        entry["login"] = std::move(login);
        std::string notes = item.notes;
        if (item.kind == VaultItemKind::envSecret && !item.envEntries.empty()) {
            const std::string dotEnv = ImportExportEngine::serializeDotEnv(item.envEntries);
            // Existing notes come first, then a blank line, then the .env text, so the entries
            // survive in a format that has no place for them. Without notes the .env text stands
            // alone.
            notes = notes.empty() ? dotEnv : notes + "\n\n" + dotEnv;
        }
        entry["notes"] = std::move(notes);
        break;
    }
    }
    return entry;
}

} // namespace

namespace ImportExportEngine {

VornSecureBuffer exportBitwardenJSON(const std::vector<VaultItem>& items)
{
    // The folder list is always empty, and no item carries a folder id.
    Json document = {{"encrypted", false}, {"folders", Json::array()}, {"items", Json::array()}};
    for (const VaultItem& item : items) {
        document["items"].push_back(exportedItem(item));
    }
    VornSecureBuffer text;
    writeValue(text, document, 0);
    return text;
}

void exportBitwardenJSONFile(const std::vector<VaultItem>& items, const std::filesystem::path& target)
{
    // The whole text is built before the target is touched, so a failure while building leaves an
    // existing file as it was.
    const VornSecureBuffer bytes = exportBitwardenJSON(items);
    VornPrivateFile::atomicWrite(target, bytes.bytes(), 0600, VornPrivateFile::FolderOwner::user);
}

} // namespace ImportExportEngine
