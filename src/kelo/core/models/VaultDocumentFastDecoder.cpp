#include "kelo/core/models/VaultDocumentFastDecoder.h"

#include <simdjson.h>

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kelo/core/models/VaultRecordCoding.h"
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

template <typename T>
inline constexpr bool isRecordList = VaultRecordCoding::isRecordList<T>;

template <typename Record>
Record record(od::value& value, const VaultRecordCoding::Sources& sources);

// Counted first, so a vault's items are built once in their final place instead of moved at every growth.
template <typename T>
std::vector<T> records(od::value& value, const VaultRecordCoding::Sources& sources)
{
    od::array array = take(value.get_array());
    std::vector<T> out;
    out.reserve(take(array.count_elements()));
    for (auto element : array) {
        od::value inner = take(std::move(element));
        out.push_back(record<T>(inner, sources));
    }
    return out;
}

template <typename T>
void fastValue(od::value& value, const VaultRecordCoding::Sources& sources, T& out)
{
    using Date = VaultCoding::Date;
    if constexpr (std::is_same_v<T, std::string>) {
        out = text(value);
    } else if constexpr (std::is_same_v<T, bool>) {
        out = boolean(value);
    } else if constexpr (std::is_same_v<T, std::int64_t>) {
        out = integer(value);
    } else if constexpr (std::is_same_v<T, Date> || std::is_same_v<T, std::optional<Date>>) {
        out = date(value);
    } else if constexpr (std::is_same_v<T, VornUUID>) {
        out = uuid(value);
    } else if constexpr (std::is_same_v<T, std::vector<std::string>>) {
        out = strings(value);
    } else if constexpr (std::is_same_v<T, std::vector<std::uint8_t>>) {
        out = base64(value);
    } else if constexpr (std::is_same_v<T, VaultItemKind>) {
        const std::optional<VaultItemKind> kind = VaultItemKinds::fromRaw(text(value));
        if (!kind) {
            throw Unusual{};
        }
        out = *kind;
    } else if constexpr (std::is_same_v<T, SecretEnvironment>) {
        const std::optional<SecretEnvironment> environment = SecretEnvironments::fromRaw(text(value));
        if (!environment) {
            throw Unusual{};
        }
        out = *environment;
    } else {
        static_assert(isRecordList<T>, "no vault decoding for this member type");
        out = records<typename T::value_type>(value, sources);
    }
}

// One record by its field list: a required record needs every key present and not null; a lenient one gives
// absent or null keys their fallback, in the list's order (the order the tree decoding draws them in).
template <typename Record>
Record record(od::value& value, const VaultRecordCoding::Sources& sources)
{
    using Keys = VaultRecordKeys<Record>;
    static constexpr auto& fields = VaultRecordFields<Record>::fields;
    static constexpr KeyTable<Keys::count> table{Keys::sortedKeys};
    Record out;
    const std::uint64_t present = forEachField(value, table, [&](int index, od::value& v) {
        [&]<std::size_t... I>(std::index_sequence<I...>) {
            (void)((index == static_cast<int>(I)
                        ? (fastValue(v, sources, out.*(std::get<Keys::sortedOrder[I]>(fields).member)), true)
                        : false) ||
                   ...);
        }(std::make_index_sequence<Keys::count>{});
    });
    if constexpr (!VaultRecordFields<Record>::lenient) {
        if (present != KeyTable<Keys::count>::all()) {
            throw Unusual{};
        }
    } else {
        [&]<std::size_t... J>(std::index_sequence<J...>) {
            const auto fallBack = [&](const auto& field, std::size_t sortedIndex) {
                if (field.fallback != VaultFieldFallback::none && (present & (std::uint64_t{1} << sortedIndex)) == 0) {
                    VaultRecordCoding::applyFallback(field.fallback, sources, out.*(field.member));
                }
            };
            (fallBack(std::get<J>(fields), Keys::sortedPosition[J]), ...);
        }(std::make_index_sequence<Keys::count>{});
    }
    return out;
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
        VaultDocument document = record<VaultDocument>(root, VaultRecordCoding::Sources{clock, random});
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
