#include "kelo/core/models/VaultDocumentDecoding.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kelo/core/models/VaultDecodingBudget.h"
#include "kelo/core/models/VaultDecodingError.h"
#include "kelo/core/models/VaultItemLimits.h"
#include "vornkit/core/VornSecureBuffer.h"
#include "kelo/core/models/VaultRecordCoding.h"
#include "vornkit/json/VornJson.h"
#include "vornkit/json/VornJsonStream.h"

namespace VaultDocumentDecoding {
namespace {

using VaultCoding::Json;

template <typename Parse>
Json parsed(Parse&& parse)
{
    try {
        return parse();
    } catch (const VornJson::Error& e) {
        throw VaultDecodingError(VaultDecodingError::Case::notJSON, "", e.problem());
    } catch (const nlohmann::json::exception& e) {
        // A number no double holds (1e770) escapes the parser as the library's own error, whose text quotes it.
        throw VaultDecodingError(VaultDecodingError::Case::notJSON, "", "JSON library error " + std::to_string(e.id));
    }
}

bool isTopLevel(const VornJson::Path& path, std::string_view key) { return path.size() == 1 && path[0].isKey(key); }

// Appends to a list sized, at its first element, for the `expected` elements the counting pass saw, and paid for as
// the one-pass decoding pays: for the slots it keeps. A list that outgrows the count pays for each growth. Nothing
// is paid before an element is kept, so a fault in the first record is named before any budget is.
template <typename T>
void pushCounted(std::vector<T>& list, T value, VaultDecodingBudget& budget, std::size_t expected)
{
    if (list.size() == list.capacity()) {
        const std::size_t grown =
            list.capacity() < expected ? expected : std::max<std::size_t>(16, list.capacity() * 2);
        budget.chargeSlots(grown - list.capacity(), sizeof(T));
        list.reserve(grown);
    }
    list.push_back(std::move(value));
}

// The tree decoding's result and error, without the tree of the whole text: a damaged vault of millions of
// records costs about what its decoded records do. A first pass checks the syntax and keeps only the document's
// own members, every array empty and every nested object without members (their types are all an error names);
// the document's fields decode from that in their order. A second pass decodes the items one element at a time
// and reads the folders, whose errors come after the items' as in the tree. What it keeps is held to the text's
// budget, as on the one pass, and the tree of the element being read to a bound of its own that no tree of what a
// writer makes passes.
VaultDocument decodeStreamed(std::string_view text, const VornClock& clock, VornRandomSource& random,
                             const VaultItemVisitor* visitItem)
{
    VornJson::StreamedValues shapeOnly;
    shapeOnly.streams = [](const VornJson::Path&) { return true; };
    shapeOnly.keeps = [](const VornJson::Path& member) { return member.size() == 1; };
    // Members left out still stand as null under their keys: an object of millions of them is held to the budget.
    // The trees are held to their own bound, what a tree of the costliest list a writer makes takes per byte of
    // its text: a value slot and a string object for each of the shortest texts.
    constexpr std::size_t treeBytesPerTextByte =
        (2 * sizeof(Json) + sizeof(Json::string_t) + VaultItemLimits::shortestListedTextBytes - 1) /
        VaultItemLimits::shortestListedTextBytes;
    const std::size_t treeLimit = text.size() * treeBytesPerTextByte + VaultDecodingBudget::allowanceBytes;
    const auto holdTree = [treeLimit](std::size_t held) {
        if (held > treeLimit) {
            VaultDecodingBudget::refuse();
        }
    };
    shapeOnly.onHeld = holdTree;
    // The elements of the document's last `items` and `folders` arrays, so the lists are sized once, as the
    // one-pass decoding sizes them.
    std::size_t itemCount = 0;
    std::size_t folderCount = 0;
    shapeOnly.onStart = [&](const VornJson::Path& array) {
        if (isTopLevel(array, "items")) {
            itemCount = 0;
        } else if (isTopLevel(array, "folders")) {
            folderCount = 0;
        }
    };
    shapeOnly.onElement = [&](const VornJson::Path& path, Json&) {
        if (path.size() == 2 && path[0].isKey("items")) {
            ++itemCount;
        } else if (path.size() == 2 && path[0].isKey("folders")) {
            ++folderCount;
        }
    };
    Json shape = parsed([&] { return VornJson::parseStreaming(text, shapeOnly); });

    std::optional<Json> foldersValue;
    if (shape.is_object()) {
        if (const auto it = shape.find("folders"); it != shape.end()) {
            foldersValue = std::move(*it);
        }
        shape["folders"] = Json::array();
    }
    VaultDocument document = VaultDocument::fromJson(shape, clock, random);

    const VaultRecordCoding::Sources sources{&clock, &random};
    VaultDecodingBudget budget(text.size());
    std::vector<VaultItem> items;
    std::optional<VaultDecodingError> itemError;
    std::vector<std::string> folders;
    std::optional<VaultDecodingError> folderError;
    VornJson::StreamedValues records;
    // Arrays inside a folder are only an error's type: handed on and dropped.
    records.streams = [](const VornJson::Path& array) {
        return isTopLevel(array, "items") || (!array.empty() && array[0].isKey("folders"));
    };
    records.keeps = [](const VornJson::Path& member) {
        return member.size() == 1 ? member[0].isKey("items") || member[0].isKey("folders") : member[0].isKey("items");
    };
    // A repeated key's later array replaces the earlier, as in the tree.
    records.onHeld = holdTree;
    records.onStart = [&](const VornJson::Path& array) {
        if (array.size() != 1) {
            return;
        }
        if (array[0].isKey("items")) {
            items.clear();
            itemError.reset();
        } else {
            folders.clear();
            folderError.reset();
        }
    };
    records.onElement = [&](const VornJson::Path& path, Json& element) {
        if (path.size() != 2) {
            return;
        }
        const std::size_t index = path.back().index;
        if (path[0].isKey("items")) {
            if (itemError) {
                return;
            }
            try {
                VaultItem item = VaultRecordCoding::fromJson<VaultItem>(element, VaultCoding::indexPath("items", index), sources);
                budget.charge(VaultDecodingBudget::itemBytes(item) - sizeof(VaultItem));
                pushCounted(items, std::move(item), budget, itemCount);
            } catch (const VaultDecodingError& e) {
                itemError = e;
            }
        } else if (!folderError) {
            try {
                std::string folder = VaultCoding::asString(element, VaultCoding::indexPath("folders", index));
                budget.chargeString(folder.size());
                pushCounted(folders, std::move(folder), budget, folderCount);
            } catch (const VaultDecodingError& e) {
                folderError = e;
            }
        }
    };
    (void)parsed([&] { return VornJson::parseStreaming(text, records); });
    if (itemError) {
        throw *itemError;
    }
    if (!foldersValue || !foldersValue->is_array()) {
        Json only = Json::object();
        if (foldersValue) {
            only["folders"] = std::move(*foldersValue);
        }
        (void)VaultCoding::asStringArray(VaultCoding::requireKey(only, "folders", ""), "folders");
    }
    if (folderError) {
        throw *folderError;
    }
    document.folders = std::move(folders);
    if (visitItem != nullptr) {
        for (std::size_t index = 0; index < items.size(); ++index) {
            (*visitItem)(index, std::move(items[index]));
        }
    } else {
        document.items = std::move(items);
    }
    return document;
}

} // namespace

VaultDocument decode(std::span<const std::uint8_t> bytes, const VornClock& clock, VornRandomSource& random)
{
    // The parser reads past the end of the text: a padded copy, wiped like the text itself.
    VornSecureBuffer padded(bytes.size() + padding);
    std::copy(bytes.begin(), bytes.end(), padded.data());
    return decodePadded(padded.bytes().first(bytes.size()), padded.size(), clock, random);
}

VaultDocument decodePadded(std::span<const std::uint8_t> bytes, std::size_t readable, const VornClock& clock,
                           VornRandomSource& random)
{
    return decodePadded(bytes, readable, nullptr, clock, random);
}

VaultDocument decodePadded(std::span<const std::uint8_t> bytes, std::size_t readable,
                           const VaultItemVisitor* visitItem, const VornClock& clock, VornRandomSource& random)
{
    if (std::optional<VaultDocument> fast =
            VaultDocumentFastDecoder::decode(bytes.data(), bytes.size(), readable, clock, random, visitItem)) {
        return std::move(*fast);
    }
    // Text the one-pass decoding does not accept: the streamed decoding gives the exact error (or, for the rare
    // forms it leaves to it, the document).
    return decodeStreamed(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), clock, random,
                          visitItem);
}

} // namespace VaultDocumentDecoding
