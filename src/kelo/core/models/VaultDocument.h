#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <span>
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "kelo/core/models/VaultCoding.h"
#include "kelo/core/models/VaultField.h"
#include "kelo/core/models/VaultItem.h"
#include "kelo/core/models/VaultJsonWriter.h"
#include "vornkit/core/VornClock.h"
#include "vornkit/core/VornRandomSource.h"
#include "vornkit/core/VornSecureBuffer.h"

// Takes each item of a document as it is decoded, with its place in the list, instead of the document keeping
// it: a reader that needs a little of each item (a listing) never holds every secret at once. Every list of items
// the decoding reads begins with `startList`, empty or not, before its first item: a later list of items (a repeated
// key) replaces all the earlier one held, and so does a decoding that starts over. Once the decoding succeeds, what
// a visitor took since the last `startList` is the document's items. No visitor is made without its `startList`.
class VaultItemVisitor {
public:
    using StartList = std::function<void()>;
    using TakeItem = std::function<void(std::size_t index, VaultItem&& item)>;

    VaultItemVisitor(StartList startList, TakeItem takeItem)
        : m_startList(std::move(startList)), m_takeItem(std::move(takeItem))
    {
        if (!m_startList || !m_takeItem) {
            throw std::invalid_argument("an item visitor needs both a start of list and a taker of items");
        }
    }

    void startList() const { m_startList(); }
    void take(std::size_t index, VaultItem&& item) const { m_takeItem(index, std::move(item)); }

private:
    StartList m_startList;
    TakeItem m_takeItem;
};

// The whole content of one vault: the plaintext of a vault file. Decoding requires all six keys (items inside
// decode leniently); unknown keys are ignored. Encoding writes compact JSON with sorted keys; decoding the text is
// VaultDocumentDecoding's, which tries the one-pass decoder before the JSON tree.
struct VaultDocument {
    using TimePoint = std::chrono::system_clock::time_point;
    using Date = VaultCoding::Date;

    static constexpr std::int64_t currentSchemaVersion = 1;

    std::int64_t schemaVersion = currentSchemaVersion;
    std::string vaultName;
    Date createdAt;
    Date updatedAt; // set by the code that saves
    std::vector<VaultItem> items;
    std::vector<std::string> folders;

    [[nodiscard]] bool operator==(const VaultDocument& other) const;

    // The distinct non-blank tags of items not in the trash, as written, in ascending order.
    [[nodiscard]] std::vector<std::string> allTags() const;
    // Removes items trashed strictly before now - max(retentionDays, 1) days; returns how many.
    std::int64_t purgeExpiredTrash(TimePoint now, std::int64_t retentionDays);

    [[nodiscard]] VaultCoding::Json toJson() const;
    // The same JSON as toJson(), written straight into the vault's text.
    void writeJson(VaultJsonWriter& writer) const;
    [[nodiscard]] static VaultDocument fromJson(const VaultCoding::Json& json,
                                                const VornClock& clock,
                                                VornRandomSource& random);

    // The bytes that get sealed: compact UTF-8 JSON with sorted keys.
    [[nodiscard]] static VornSecureBuffer encode(const VaultDocument& document);
    // The length of that text, with every check encode makes (VaultEncodingError), writing nothing.
    [[nodiscard]] static std::size_t encodedSize(const VaultDocument& document);
    // Writes that text into `out`, which holds exactly the size encodedSize gave.
    static void encodeInto(const VaultDocument& document, std::span<std::uint8_t> out);
};

void to_json(nlohmann::json& json, const VaultDocument& document);

// The stored keys, in the order decoding checks them (see VaultRecordFields in VaultField.h).
template <>
struct VaultRecordFields<VaultDocument> {
    static constexpr bool lenient = false;
    static constexpr std::tuple fields{
        vaultField("schemaVersion", &VaultDocument::schemaVersion),
        vaultField("vaultName", &VaultDocument::vaultName),
        vaultField("createdAt", &VaultDocument::createdAt),
        vaultField("updatedAt", &VaultDocument::updatedAt),
        vaultField("items", &VaultDocument::items),
        vaultField("folders", &VaultDocument::folders),
    };
};
