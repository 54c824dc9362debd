#include "kelo/core/services/ImportExportEngineBitwardenImport.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <exception>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "kelo/core/services/BitwardenFormat.h"
#include "kelo/core/services/BitwardenJSONValues.h"
#include "kelo/core/services/ImportExportError.h"
#include "kelo/core/services/ImportReport.h"
#include "vornkit/json/VornJson.h"
#include "vornkit/json/VornJsonStream.h"
#include "vornkit/localization/VornGraphemeText.h"

namespace {

using Json = nlohmann::json;
namespace BitwardenValues = BitwardenJSONValues;

// What a record's lists gave while they were read, element by element, before the record itself was complete: the
// fields kept (at most ImportReport::maxItemParts), the first URI, and the first fault of each list, which the record
// reports in its turn. A list the record replaces or drops is never used.
struct RecordParts {
    std::vector<CustomSecretField> fields;
    bool fieldsCut = false;
    std::exception_ptr fieldFault;
    std::optional<std::string> firstURI;
    bool sawURI = false;
    std::exception_ptr uriFault;

    void clearFields()
    {
        fields.clear();
        fieldsCut = false;
        fieldFault = nullptr;
    }
    void clearURIs()
    {
        firstURI.reset();
        sawURI = false;
        uriFault = nullptr;
    }

    void readField(Json& field, const std::string& fieldPath, VornRandomSource& random)
    {
        if (fieldFault) {
            return;
        }
        try {
            BitwardenValues::requireObject(field, fieldPath);
            std::optional<std::string> label = BitwardenValues::takenText(field, "name", fieldPath);
            std::string value = BitwardenValues::takenText(field, "value", fieldPath).value_or("");
            const std::optional<std::int64_t> fieldType = BitwardenValues::optionalInteger(field, "type", fieldPath);
            if (!label || label->empty()) {
                return;
            }
            if (fields.size() == ImportReport::maxItemParts) {
                fieldsCut = true;
                return;
            }
            fields.push_back({VornUUID::random(random), std::move(*label), std::move(value),
                              fieldType == BitwardenFormat::hiddenFieldType});
        } catch (const ImportExportError&) {
            fieldFault = std::current_exception();
        }
    }

    void readURI(Json& uri, const std::string& uriPath)
    {
        if (uriFault) {
            return;
        }
        try {
            BitwardenValues::requireObject(uri, uriPath);
            std::optional<std::string> text = BitwardenValues::takenText(uri, "uri", uriPath);
            if (!sawURI) {
                firstURI = std::move(text);
                sawURI = true;
            }
        } catch (const ImportExportError&) {
            uriFault = std::current_exception();
        }
    }
};

// Whether the record holds the list under `key` as an array (its elements were read as they came); nothing when it
// has no such list, an error when it holds something else there.
bool hasList(const Json& object, std::string_view key, const std::string& path)
{
    const Json* value = BitwardenValues::member(object, key);
    if (value == nullptr) {
        return false;
    }
    if (!value->is_array()) {
        BitwardenValues::invalid(BitwardenValues::keyPath(path, key), "expected an array");
    }
    return true;
}

// The item of one record; its folder becomes a tag once the folders are known. The record's texts are moved into
// the item, and its lists come from `parts`.
VaultItem readItem(Json& entry, const std::string& path, std::optional<std::string>& folderId, RecordParts& parts,
                   const VornClock& clock, VornRandomSource& random)
{
    (void)BitwardenValues::takenText(entry, "id", path); // not used, but still a text when present
    folderId = BitwardenValues::takenText(entry, "folderId", path);
    const std::int64_t type = BitwardenValues::requireInteger(entry, "type", path);
    std::optional<std::string> takenName = BitwardenValues::takenText(entry, "name", path);
    if (!takenName) {
        BitwardenValues::invalid(BitwardenValues::keyPath(path, "name"), "missing");
    }
    std::string name = std::move(*takenName);
    std::string notes = BitwardenValues::takenText(entry, "notes", path).value_or("");
    const bool favorite = BitwardenValues::optionalBool(entry, "favorite", path).value_or(false);

    std::vector<CustomSecretField> fields;
    if (hasList(entry, "fields", path)) {
        if (parts.fieldFault) {
            std::rethrow_exception(parts.fieldFault);
        }
        fields = std::move(parts.fields);
    } else {
        parts.fieldsCut = false;
    }

    // Both sub-objects are decoded whatever the type, so a malformed one fails the import either way.
    Json* login = BitwardenValues::mutableMember(entry, "login");
    std::optional<std::string> username, password, totp, url;
    if (login != nullptr) {
        const std::string loginPath = BitwardenValues::keyPath(path, "login");
        BitwardenValues::requireObject(*login, loginPath);
        username = BitwardenValues::takenText(*login, "username", loginPath);
        password = BitwardenValues::takenText(*login, "password", loginPath);
        totp = BitwardenValues::takenText(*login, "totp", loginPath);
        if (hasList(*login, "uris", loginPath)) {
            if (parts.uriFault) {
                std::rethrow_exception(parts.uriFault);
            }
            url = std::move(parts.firstURI);
        }
    }
    Json* card = BitwardenValues::mutableMember(entry, "card");
    std::optional<std::string> holder, number, month, year, code;
    if (card != nullptr) {
        const std::string cardPath = BitwardenValues::keyPath(path, "card");
        BitwardenValues::requireObject(*card, cardPath);
        holder = BitwardenValues::takenText(*card, "cardholderName", cardPath);
        number = BitwardenValues::takenText(*card, "number", cardPath);
        month = BitwardenValues::takenText(*card, "expMonth", cardPath);
        year = BitwardenValues::takenText(*card, "expYear", cardPath);
        code = BitwardenValues::takenText(*card, "code", cardPath);
    }

    // Every other type, the login included, is read as a login.
    const VaultItemKind kind = type == BitwardenFormat::cardType         ? VaultItemKind::paymentCard
                               : type == BitwardenFormat::secureNoteType ? VaultItemKind::secureNote
                                                        : VaultItemKind::login;
    VaultItem item = VaultItem::makeNew(kind, std::move(name), SecretEnvironment::personal, clock, random);
    item.notes = std::move(notes);
    item.isFavorite = favorite;
    item.customFields = std::move(fields);
    if (kind == VaultItemKind::paymentCard) {
        item.card.edit().number = std::move(number).value_or("");
        item.card.edit().holder = std::move(holder).value_or("");
        item.card.edit().cvv = std::move(code).value_or("");
        item.card.edit().expiry = BitwardenValues::cardExpiry(month, year);
    } else if (kind == VaultItemKind::login) {
        item.username = std::move(username).value_or("");
        item.password = std::move(password).value_or("");
        item.totpURI = std::move(totp).value_or("");
        item.url = std::move(url).value_or("");
    }
    return item;
}

// Where a value stands: the records, a record's fields and its login's URIs, which are read an element at a time.
bool isRecordList(const VornJson::Path& path) { return path.size() == 1 && path[0].isKey("items"); }
bool isInRecord(const VornJson::Path& path)
{
    return path.size() >= 3 && path[0].isKey("items") && path[1].inArray;
}
bool isFieldList(const VornJson::Path& path) { return path.size() == 3 && isInRecord(path) && path[2].isKey("fields"); }
bool isURIList(const VornJson::Path& path)
{
    return path.size() == 4 && isInRecord(path) && path[2].isKey("login") && path[3].isKey("uris");
}

template <std::size_t N>
bool isOneOf(const VornJson::PathStep& step, const std::array<std::string_view, N>& keys)
{
    return !step.inArray && std::find(keys.begin(), keys.end(), step.key) != keys.end();
}

// Whether a member is one the import reads: any other stands as null, and nothing inside it is built. Members of
// the document's top and of its folders are all kept, so their checks stay those of the whole tree.
bool isReadMember(const VornJson::Path& path)
{
    if (!isInRecord(path)) {
        return true;
    }
    static constexpr std::array<std::string_view, 9> recordKeys = {"id",    "folderId", "type",  "name", "notes",
                                                                   "favorite", "login", "card", "fields"};
    static constexpr std::array<std::string_view, 4> loginKeys = {"username", "password", "totp", "uris"};
    static constexpr std::array<std::string_view, 5> cardKeys = {"cardholderName", "number", "expMonth", "expYear",
                                                                 "code"};
    static constexpr std::array<std::string_view, 3> fieldKeys = {"name", "value", "type"};
    static constexpr std::array<std::string_view, 1> uriKeys = {"uri"};
    if (!isOneOf(path[2], recordKeys)) {
        return false;
    }
    if (path.size() == 3) {
        return true;
    }
    // Inside a member that holds text or a number only its kind is looked at.
    if (path[2].isKey("login")) {
        if (!isOneOf(path[3], loginKeys)) {
            return false;
        }
        return path.size() == 4 || (path[3].isKey("uris") && path[4].inArray && (path.size() == 5 || (path.size() == 6 && isOneOf(path[5], uriKeys))));
    }
    if (path[2].isKey("card")) {
        return path.size() == 4 && isOneOf(path[3], cardKeys);
    }
    if (path[2].isKey("fields")) {
        return path[3].inArray && (path.size() == 4 || (path.size() == 5 && isOneOf(path[4], fieldKeys)));
    }
    return false;
}

bool isFolderList(const VornJson::Path& path) { return path.size() == 1 && path[0].isKey("folders"); }

// The folders, read one at a time as the document streams past: their names by id (a repeated id keeps its first
// name), each counted against the budget, and the first fault, which waits until the document is judged. A name
// longer than a tag may be is kept empty: it is never used.
struct FolderNames {
    std::map<std::string, std::string> names;
    std::exception_ptr fault;

    void restart()
    {
        names.clear();
        fault = nullptr;
    }

    void read(Json& folder, const std::string& path, ImportReport::Budget* budget)
    {
        if (fault) {
            return;
        }
        try {
            BitwardenValues::requireObject(folder, path);
            std::string id = BitwardenValues::requireText(folder, "id", path);
            std::string name = BitwardenValues::requireText(folder, "name", path);
            if (budget == nullptr) {
                return;
            }
            if (name.size() > ImportExportError::maxSharedTagBytes) {
                name.clear();
            }
            name.shrink_to_fit();
            // A map node holds the two texts and a few pointers beside them.
            const std::size_t nodeBytes = ImportReport::Budget::blockCost(2 * sizeof(std::string) + 4 * sizeof(void*));
            budget->spend(nodeBytes + ImportReport::Budget::textCost(id) + ImportReport::Budget::textCost(name), path);
            names.emplace(std::move(id), std::move(name));
        } catch (const ImportExportError& error) {
            if (error.errorCase() == ImportExportError::Case::tooMuchToKeep) {
                throw;
            }
            fault = std::current_exception();
        }
    }
};

// How many records the last "items" list of the document holds, read without building them; `root` is the rest
// of the document.
std::size_t countRecords(std::string_view data, Json& root, FolderNames& folders)
{
    std::size_t count = 0;
    VornJson::StreamedValues counting;
    counting.streams = [](const VornJson::Path& path) { return isRecordList(path) || isFolderList(path); };
    counting.keeps = [](const VornJson::Path& path) {
        return !(path.size() >= 3 && path[0].isKey("items") && path[1].inArray);
    };
    counting.onStart = [&](const VornJson::Path& path) {
        if (isFolderList(path)) {
            folders.restart();
        } else {
            count = 0;
        }
    };
    counting.onElement = [&](const VornJson::Path& path, Json& element) {
        if (path.size() == 2 && path[0].isKey("folders")) {
            folders.read(element, BitwardenValues::indexPath("$.folders", path.back().index), nullptr);
        } else {
            ++count;
        }
    };
    try {
        root = VornJson::parseStreaming(data, counting);
    } catch (const VornJson::Error& error) {
        throw ImportExportError(ImportExportError::Case::invalidJSON, error.problem());
    }
    return count;
}

// The checks of the document around its records, in the order they are made.
void judgeDocument(const Json& root, const FolderNames& folders, const std::string& rootPath,
                   const std::string& itemsPath)
{
    BitwardenValues::requireObject(root, rootPath);

    // Checked before anything else: an encrypted export (password-protected or account-restricted) must not
    // turn its cipher strings into passwords, and a password-protected one has no `items` to complain about.
    if (BitwardenValues::optionalBool(root, "encrypted", rootPath).value_or(false)) {
        throw ImportExportError(ImportExportError::Case::encryptedExport);
    }

    // The folders were read as they streamed past; their list stands empty here when it was a list.
    BitwardenValues::forEachObject(root, "folders", rootPath, [](const Json&, const std::string&) {});
    if (folders.fault) {
        std::rethrow_exception(folders.fault);
    }

    const Json* entries = BitwardenValues::member(root, "items");
    if (entries == nullptr) {
        BitwardenValues::invalid(itemsPath, "missing");
    }
    if (!entries->is_array()) {
        BitwardenValues::invalid(itemsPath, "expected an array");
    }
}

} // namespace

namespace ImportExportEngine {

std::vector<VaultItem> importBitwardenJSON(std::span<const std::uint8_t> data, const VornClock& clock,
                                           VornRandomSource& random)
{
    return importBitwardenJSON(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()), clock,
                               random);
}

std::vector<VaultItem> importBitwardenJSON(std::string_view data, const VornClock& clock, VornRandomSource& random)
{
    return importBitwardenJSONReport(data, clock, random).items;
}

ImportReport importBitwardenJSONReport(std::string_view data, const VornClock& clock, VornRandomSource& random,
                                       ImportReport::Allowance allowance)
{
    ImportExportError::requireImportableSize(data.size());
    ImportReport::Budget budget(data.size(), allowance);
    FolderNames folders;
    const std::string rootPath = "$";
    const std::string itemsPath = BitwardenValues::keyPath(rootPath, "items");

    // Items are made while their records are read, so the tree of a large export never exists whole beside them, and
    // a record's own lists are read an element at a time, so neither does the tree of one large record.
    // A fault in a record waits until the document as a whole has been judged, so the errors come in the order
    // they would from the whole tree; the records after it are only counted.
    std::vector<VaultItem> items;
    std::vector<std::optional<std::string>> folderIds;
    std::vector<ImportReport::Notice> warnings;
    // A first reading counts the records: more than one import takes are refused after the document's own checks,
    // with no item made; otherwise the items are made into a list of its final size.
    {
        Json counted;
        const std::size_t expectedRecords = countRecords(data, counted, folders);
        if (expectedRecords > ImportExportError::maxImportItems) {
            judgeDocument(counted, folders, rootPath, itemsPath);
            ImportExportError::requireImportableItemCount(expectedRecords);
        }
        items.reserve(expectedRecords);
        folderIds.reserve(expectedRecords);
    }
    std::size_t recordCount = 0;
    std::exception_ptr recordFault;
    RecordParts parts;
    const auto dropItems = [&] {
        items.clear();
        folderIds.clear();
        warnings.clear();
    };
    const auto reading = [&] { return !recordFault && recordCount < ImportExportError::maxImportItems; };
    VornJson::StreamedValues records;
    records.streams = [](const VornJson::Path& path) {
        return isRecordList(path) || isFieldList(path) || isURIList(path) || isFolderList(path);
    };
    records.keeps = isReadMember;
    records.onStart = [&](const VornJson::Path& path) {
        if (isFolderList(path)) {
            // As in a tree, a repeated "folders" key's last list is the one that counts.
            folders.restart();
        } else if (isFieldList(path)) {
            parts.clearFields();
        } else if (isURIList(path)) {
            parts.clearURIs();
        } else {
            // A repeated "items" key: as in a tree, the last array is the one that counts.
            dropItems();
            recordCount = 0;
            recordFault = nullptr;
        }
    };
    records.onElement = [&](const VornJson::Path& path, Json& element) {
        if (path.size() == 2 && path[0].isKey("folders")) {
            folders.read(element, BitwardenValues::indexPath(BitwardenValues::keyPath(rootPath, "folders"), path[1].index), &budget);
            return;
        }
        if (path.size() == 4) {
            if (reading()) {
                parts.readField(element, BitwardenValues::indexPath(BitwardenValues::keyPath(BitwardenValues::indexPath(itemsPath, path[1].index), "fields"), path[3].index),
                                random);
            }
            return;
        }
        if (path.size() == 5) {
            if (reading()) {
                parts.readURI(element, BitwardenValues::indexPath(BitwardenValues::keyPath(BitwardenValues::keyPath(BitwardenValues::indexPath(itemsPath, path[1].index), "login"), "uris"),
                                                 path[4].index));
            }
            return;
        }
        const std::size_t index = path.back().index;
        ++recordCount;
        if (recordFault || recordCount > ImportExportError::maxImportItems) {
            dropItems();
        } else {
            try {
                const std::string path = BitwardenValues::indexPath(itemsPath, index);
                std::optional<std::string> folderId;
                BitwardenValues::requireObject(element, path);
                VaultItem item = readItem(element, path, folderId, parts, clock, random);
                budget.spend(ImportReport::Budget::beyondOrdinary(ImportReport::Budget::itemCost(item) + sizeof(folderId) +
                                                                  (folderId ? ImportReport::Budget::textCost(*folderId) : 0)),
                             path);
                items.push_back(std::move(item));
                folderIds.push_back(std::move(folderId));
                if (parts.fieldsCut) {
                    warnings.push_back({ImportReport::Warning::partsLeftOut, 0,
                                        ImportReport::noticeTitle(items.back().title), ImportReport::PartList::customFields});
                    budget.spend(ImportReport::Budget::noticeCost(warnings.back()), path);
                }
            } catch (const ImportExportError& error) {
                if (error.errorCase() == ImportExportError::Case::tooMuchToKeep) {
                    throw;
                }
                recordFault = std::current_exception();
                dropItems();
            }
        }
        parts.clearFields();
        parts.clearURIs();
    };
    Json root;
    try {
        root = VornJson::parseStreaming(data, records);
    } catch (const VornJson::Error& error) {
        throw ImportExportError(ImportExportError::Case::invalidJSON, error.problem());
    }
    judgeDocument(root, folders, rootPath, itemsPath);
    ImportExportError::requireImportableItemCount(recordCount);
    if (recordFault) {
        std::rethrow_exception(recordFault);
    }
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (!folderIds[i]) {
            continue;
        }
        // Every item in a folder keeps its own copy of the name, so a long one is no tag; a copy within that cap is
        // part of an ordinary item.
        if (const auto folder = folders.names.find(*folderIds[i]);
            folder != folders.names.end() && !folder->second.empty()) {
            budget.spend(ImportReport::Budget::beyondSharedName(ImportReport::Budget::blockCost(sizeof(std::string)) +
                                                                ImportReport::Budget::textCost(folder->second)),
                         BitwardenValues::indexPath(itemsPath, i));
            items[i].tags.push_back(folder->second);
        }
    }
    ImportReport report;
    report.items = std::move(items);
    report.warnings = std::move(warnings);
    return report;
}

} // namespace ImportExportEngine
