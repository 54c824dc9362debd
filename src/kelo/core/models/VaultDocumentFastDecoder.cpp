#include "kelo/core/models/VaultDocumentFastDecoder.h"

#include <simdjson.h>

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vornkit/core/VornBase64.h"
#include "vornkit/core/VornISO8601.h"

namespace VaultDocumentFastDecoder {
namespace {

namespace od = simdjson::ondemand;

static_assert(padding >= simdjson::SIMDJSON_PADDING);

// Anything this path does not decide itself; the tree decoding then runs and names the exact error.
struct Unusual {};

// Nesting the parser is sized for. The records themselves nest five deep; values of unknown keys are walked to
// at most `maximumUnknownDepth` more, so the parser never descends beyond its bound. Deeper text goes to the
// tree decoding, which applies the real nesting limit.
constexpr std::size_t maximumDepth = 128;
constexpr int maximumUnknownDepth = 64;

template <typename T>
T take(simdjson::simdjson_result<T>&& result)
{
    T value{};
    if (std::move(result).get(value) != simdjson::SUCCESS) {
        throw Unusual{};
    }
    return value;
}

// Walks a value nobody reads, so text the strict parser would refuse is never accepted because it was skipped.
void validate(od::value& value, int depth = 0)
{
    switch (take(value.type())) {
    case od::json_type::array:
        if (depth >= maximumUnknownDepth) {
            throw Unusual{};
        }
        for (auto element : take(value.get_array())) {
            od::value inner = take(std::move(element));
            validate(inner, depth + 1);
        }
        return;
    case od::json_type::object:
        if (depth >= maximumUnknownDepth) {
            throw Unusual{};
        }
        for (auto field : take(value.get_object())) {
            od::field inner = take(std::move(field));
            (void)take(inner.unescaped_key());
            validate(inner.value(), depth + 1);
        }
        return;
    case od::json_type::number:
        switch (take(value.get_number_type())) {
        case od::number_type::floating_point_number: (void)take(value.get_double()); return;
        case od::number_type::signed_integer: (void)take(value.get_int64()); return;
        case od::number_type::unsigned_integer: (void)take(value.get_uint64()); return;
        default: throw Unusual{};
        }
    case od::json_type::string: (void)take(value.get_string()); return;
    case od::json_type::boolean: (void)take(value.get_bool()); return;
    case od::json_type::null:
        if (!take(value.is_null())) {
            throw Unusual{};
        }
        return;
    }
    throw Unusual{};
}

bool isNull(od::value& value)
{
    if (take(value.type()) != od::json_type::null) {
        return false;
    }
    if (!take(value.is_null())) {
        throw Unusual{};
    }
    return true;
}

std::string_view text(od::value& value) { return take(value.get_string()); }

std::int64_t integer(od::value& value)
{
    // Strict: 2.5, 5432.0 and numbers beyond 64 bits are left to the tree decoding's errors.
    if (take(value.get_number_type()) != od::number_type::signed_integer) {
        throw Unusual{};
    }
    return take(value.get_int64());
}

bool boolean(od::value& value) { return take(value.get_bool()); }

VornUUID uuid(od::value& value)
{
    const std::optional<VornUUID> parsed = VornUUID::parse(text(value));
    if (!parsed) {
        throw Unusual{};
    }
    return *parsed;
}

VornISO8601::Seconds date(od::value& value)
{
    const std::optional<VornISO8601::Seconds> parsed = VornISO8601::tryParse(text(value));
    if (!parsed) {
        throw Unusual{};
    }
    return *parsed;
}

std::vector<std::uint8_t> base64(od::value& value)
{
    std::optional<std::vector<std::uint8_t>> bytes = VornBase64::decode(text(value));
    if (!bytes) {
        throw Unusual{};
    }
    return std::move(*bytes);
}

template <typename Decode>
void forEachElement(od::value& value, Decode&& decode)
{
    for (auto element : take(value.get_array())) {
        od::value inner = take(std::move(element));
        decode(inner);
    }
}

std::vector<std::string> strings(od::value& value)
{
    std::vector<std::string> out;
    forEachElement(value, [&](od::value& element) { out.emplace_back(text(element)); });
    return out;
}

// The keys of one record kind in ascending order; the index of a key is its bit in the record's masks.
template <std::size_t N>
struct KeyTable {
    std::array<std::string_view, N> names;

    // The writer puts keys in this order, so the key after the last one found is tried first: one comparison
    // per key instead of a search.
    [[nodiscard]] int find(std::string_view key, int expected) const noexcept
    {
        if (expected >= 0 && static_cast<std::size_t>(expected) < N && names[static_cast<std::size_t>(expected)] == key) {
            return expected;
        }
        return find(key);
    }
    [[nodiscard]] int find(std::string_view key) const noexcept
    {
        const auto it = std::lower_bound(names.begin(), names.end(), key);
        return it != names.end() && *it == key ? static_cast<int>(it - names.begin()) : -1;
    }
    [[nodiscard]] int operator[](std::string_view key) const
    {
        const int index = find(key);
        if (index < 0) {
            throw std::logic_error("unknown key in a decoding table");
        }
        return index;
    }
    [[nodiscard]] static constexpr std::uint64_t all() noexcept { return (std::uint64_t{1} << N) - 1; }
};

// Calls `decode(index, value)` for each known key, once; a repeated key leaves the choice to the tree decoding.
// Returns the mask of keys that were present and not null.
template <std::size_t N, typename Decode>
std::uint64_t forEachField(od::value& value, const KeyTable<N>& table, Decode&& decode)
{
    std::uint64_t seen = 0;
    std::uint64_t present = 0;
    int expected = 0;
    for (auto field : take(value.get_object())) {
        od::field member = take(std::move(field));
        const std::string_view key = take(member.unescaped_key());
        const int index = table.find(key, expected);
        if (index < 0) {
            validate(member.value());
            continue;
        }
        expected = index + 1;
        const std::uint64_t bit = std::uint64_t{1} << index;
        if ((seen & bit) != 0) {
            throw Unusual{};
        }
        seen |= bit;
        if (isNull(member.value())) {
            continue;
        }
        present |= bit;
        decode(index, member.value());
    }
    return present;
}

// A record whose keys are all required: every key present and not null.
template <std::size_t N, typename Decode>
void requiredFields(od::value& value, const KeyTable<N>& table, Decode&& decode)
{
    if (forEachField(value, table, std::forward<Decode>(decode)) != KeyTable<N>::all()) {
        throw Unusual{};
    }
}

const KeyTable<5> envEntryKeys{{"comment", "id", "isSecret", "key", "value"}};
const KeyTable<4> customFieldKeys{{"id", "isConcealed", "label", "value"}};
const KeyTable<7> attachmentKeys{{"addedAt", "data", "filename", "id", "mimeType", "sha256", "sizeBytes"}};
const KeyTable<3> historyKeys{{"changedAt", "id", "value"}};
const KeyTable<6> documentKeys{{"createdAt", "folders", "items", "schemaVersion", "updatedAt", "vaultName"}};
const KeyTable<33> itemKeys{{"attachments", "cardCVV", "cardExpiry", "cardHolder", "cardNumber",
                             "createdAt", "customFields", "dbEngine", "dbHost", "dbName",
                             "dbPort", "deletedAt", "envEntries", "environment", "id",
                             "isFavorite", "kind", "notes", "passkeyCredentialID", "passkeyRPID",
                             "password", "passwordChangedAt", "passwordHistory", "sshFingerprint", "sshKeyType",
                             "sshPrivateKey", "sshPublicKey", "tags", "title", "totpURI",
                             "updatedAt", "url", "username"}};

EnvEntry envEntry(od::value& value)
{
    EnvEntry entry;
    requiredFields(value, envEntryKeys, [&](int index, od::value& v) {
        switch (index) {
        case 0: entry.comment = text(v); break;
        case 1: entry.id = uuid(v); break;
        case 2: entry.isSecret = boolean(v); break;
        case 3: entry.key = text(v); break;
        case 4: entry.value = text(v); break;
        }
    });
    return entry;
}

CustomSecretField customField(od::value& value)
{
    CustomSecretField field;
    requiredFields(value, customFieldKeys, [&](int index, od::value& v) {
        switch (index) {
        case 0: field.id = uuid(v); break;
        case 1: field.isConcealed = boolean(v); break;
        case 2: field.label = text(v); break;
        case 3: field.value = text(v); break;
        }
    });
    return field;
}

VaultAttachment attachment(od::value& value)
{
    VaultAttachment attachment;
    requiredFields(value, attachmentKeys, [&](int index, od::value& v) {
        switch (index) {
        case 0: attachment.addedAt = date(v); break;
        case 1: attachment.data = base64(v); break;
        case 2: attachment.filename = text(v); break;
        case 3: attachment.id = uuid(v); break;
        case 4: attachment.mimeType = text(v); break;
        case 5: attachment.sha256 = text(v); break;
        case 6: attachment.sizeBytes = integer(v); break;
        }
    });
    return attachment;
}

PasswordHistoryEntry historyEntry(od::value& value)
{
    PasswordHistoryEntry entry;
    requiredFields(value, historyKeys, [&](int index, od::value& v) {
        switch (index) {
        case 0: entry.changedAt = date(v); break;
        case 1: entry.id = uuid(v); break;
        case 2: entry.value = text(v); break;
        }
    });
    return entry;
}

// Counted first, so a vault's items are built once in their final place instead of moved at every growth.
template <typename T, typename Decode>
std::vector<T> records(od::value& value, Decode decode)
{
    od::array array = take(value.get_array());
    std::vector<T> out;
    out.reserve(take(array.count_elements()));
    for (auto element : array) {
        od::value inner = take(std::move(element));
        out.push_back(decode(inner));
    }
    return out;
}

VaultItem item(od::value& value, const VornClock& clock, VornRandomSource& random)
{
    VaultItem item;
    static const int idKey = itemKeys["id"];
    static const int createdKey = itemKeys["createdAt"];
    static const int updatedKey = itemKeys["updatedAt"];
    static const int changedKey = itemKeys["passwordChangedAt"];
    const std::uint64_t present = forEachField(value, itemKeys, [&](int index, od::value& v) {
        switch (index) {
        case 0: item.attachments = records<VaultAttachment>(v, attachment); break;
        case 1: item.cardCVV = text(v); break;
        case 2: item.cardExpiry = text(v); break;
        case 3: item.cardHolder = text(v); break;
        case 4: item.cardNumber = text(v); break;
        case 5: item.createdAt = date(v); break;
        case 6: item.customFields = records<CustomSecretField>(v, customField); break;
        case 7: item.dbEngine = text(v); break;
        case 8: item.dbHost = text(v); break;
        case 9: item.dbName = text(v); break;
        case 10: item.dbPort = integer(v); break;
        case 11: item.deletedAt = date(v); break;
        case 12: item.envEntries = records<EnvEntry>(v, envEntry); break;
        case 13: {
            const std::optional<SecretEnvironment> environment = SecretEnvironments::fromRawValue(text(v));
            if (!environment) {
                throw Unusual{};
            }
            item.environment = *environment;
            break;
        }
        case 14: item.id = uuid(v); break;
        case 15: item.isFavorite = boolean(v); break;
        case 16: {
            const std::optional<VaultItemKind> kind = VaultItemKinds::fromRawValue(text(v));
            if (!kind) {
                throw Unusual{};
            }
            item.kind = *kind;
            break;
        }
        case 17: item.notes = text(v); break;
        case 18: item.passkeyCredentialID = text(v); break;
        case 19: item.passkeyRPID = text(v); break;
        case 20: item.password = text(v); break;
        case 21: item.passwordChangedAt = date(v); break;
        case 22: item.passwordHistory = records<PasswordHistoryEntry>(v, historyEntry); break;
        case 23: item.sshFingerprint = text(v); break;
        case 24: item.sshKeyType = text(v); break;
        case 25: item.sshPrivateKey = text(v); break;
        case 26: item.sshPublicKey = text(v); break;
        case 27: item.tags = strings(v); break;
        case 28: item.title = text(v); break;
        case 29: item.totpURI = text(v); break;
        case 30: item.updatedAt = date(v); break;
        case 31: item.url = text(v); break;
        case 32: item.username = text(v); break;
        }
    });
    const auto has = [present](int index) { return (present & (std::uint64_t{1} << index)) != 0; };
    if (!has(idKey)) {
        item.id = VornUUID::random(random);
    }
    for (const auto& [key, field] : {std::pair{createdKey, &item.createdAt}, std::pair{updatedKey, &item.updatedAt},
                                     std::pair{changedKey, &item.passwordChangedAt}}) {
        if (!has(key)) {
            *field = VornISO8601::wholeSeconds(clock.now());
        }
    }
    return item;
}

} // namespace

std::optional<VaultDocument> decode(const std::uint8_t* bytes, std::size_t size, std::size_t readable,
                                    const VornClock& clock, VornRandomSource& random)
{
    if (readable < size + padding) {
        throw std::logic_error("fast decoding needs padding after the text");
    }
    try {
        od::parser parser;
        if (parser.allocate(size, maximumDepth) != simdjson::SUCCESS) {
            return std::nullopt;
        }
        od::document json = take(parser.iterate(simdjson::padded_string_view(bytes, size, readable)));
        od::value root = take(json.get_value());
        VaultDocument document;
        requiredFields(root, documentKeys, [&](int index, od::value& v) {
            switch (index) {
            case 0: document.createdAt = date(v); break;
            case 1: document.folders = strings(v); break;
            case 2: document.items = records<VaultItem>(v, [&](od::value& e) { return item(e, clock, random); }); break;
            case 3: document.schemaVersion = integer(v); break;
            case 4: document.updatedAt = date(v); break;
            case 5: document.vaultName = text(v); break;
            }
        });
        // Nothing may follow the document.
        if (json.current_location().error() != simdjson::OUT_OF_BOUNDS) {
            return std::nullopt;
        }
        return document;
    } catch (const Unusual&) {
        return std::nullopt;
    }
}

} // namespace VaultDocumentFastDecoder
