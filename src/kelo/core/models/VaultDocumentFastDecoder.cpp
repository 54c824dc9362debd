#include "kelo/core/models/VaultDocumentFastDecoder.h"

#include <simdjson.h>

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kelo/core/models/VaultDecodingBudget.h"
#include "kelo/core/models/VaultRecordCoding.h"
#include "kelo/core/models/VaultStrictJsonReader.h"
#include "vornkit/core/VornBase64.h"
#include "vornkit/core/VornISO8601.h"

namespace VaultDocumentFastDecoder {
namespace {

VornUUID uuid(VaultStrictJsonReader& in)
{
    const std::optional<VornUUID> parsed = VornUUID::parse(in.string());
    if (!parsed) {
        VaultStrictJsonReader::unusual();
    }
    return *parsed;
}

VornISO8601::Seconds date(VaultStrictJsonReader& in)
{
    const std::optional<VornISO8601::Seconds> parsed = VornISO8601::tryParse(in.string());
    if (!parsed) {
        VaultStrictJsonReader::unusual();
    }
    return *parsed;
}

std::vector<std::uint8_t> base64(VaultStrictJsonReader& in, VaultDecodingBudget& budget)
{
    const std::string_view encoded = in.string();
    budget.charge(encoded.size() / 4 * 3);
    std::optional<std::vector<std::uint8_t>> bytes = VornBase64::decode(encoded);
    if (!bytes) {
        VaultStrictJsonReader::unusual();
    }
    return std::move(*bytes);
}

std::string ownText(VaultStrictJsonReader& in, VaultDecodingBudget& budget)
{
    const std::string_view value = in.string();
    budget.chargeString(value.size());
    return std::string(value);
}

std::vector<std::string> strings(VaultStrictJsonReader& in, VaultDecodingBudget& budget)
{
    const std::size_t count = in.countElements();
    budget.chargeSlots(count, sizeof(std::string));
    std::vector<std::string> out;
    out.reserve(count);
    in.array([&] { out.push_back(ownText(in, budget)); });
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
    [[nodiscard]] static constexpr std::uint64_t all() noexcept { return (std::uint64_t{1} << N) - 1; }
};

// Calls `decode(index)` for each known key, once, with the reader at its value; a repeated key leaves the choice
// to the tree decoding. Returns the mask of keys that were present and not null.
template <std::size_t N, typename Decode>
std::uint64_t forEachField(VaultStrictJsonReader& in, const KeyTable<N>& table, Decode&& decode)
{
    std::uint64_t seen = 0;
    std::uint64_t present = 0;
    int expected = 0;
    in.object([&](std::string_view key) {
        const int index = table.find(key, expected);
        if (index < 0) {
            in.skip();
            return;
        }
        expected = index + 1;
        const std::uint64_t bit = std::uint64_t{1} << index;
        if ((seen & bit) != 0) {
            VaultStrictJsonReader::unusual();
        }
        seen |= bit;
        if (in.null()) {
            return;
        }
        present |= bit;
        decode(index);
    });
    return present;
}

template <typename T>
inline constexpr bool isRecordList = VaultRecordCoding::isRecordList<T>;

// Where fallbacks come from, who takes the items if the document keeps none, and what all may keep.
struct Context {
    VaultRecordCoding::Sources sources;
    const VaultItemVisitor* visitItem = nullptr;
    VaultDecodingBudget* budget = nullptr;
};

template <typename Record>
Record record(VaultStrictJsonReader& in, const Context& context);

template <typename T>
std::vector<T> records(VaultStrictJsonReader& in, const Context& context)
{
    // Every list is counted first and its records paid for before one is built: a list of empty objects stops at
    // once, and the records are built in their final place instead of moved at every growth (the memory of two
    // lists is never held at once). Items handed to a visitor are kept there, so they count the same.
    const std::size_t count = in.countElements();
    context.budget->chargeSlots(count, sizeof(T));
    std::vector<T> out;
    if constexpr (std::is_same_v<T, VaultItem>) {
        if (context.visitItem != nullptr) {
            std::size_t index = 0;
            in.array([&] { (*context.visitItem)(index++, record<T>(in, context)); });
            return out;
        }
    }
    out.reserve(count);
    if constexpr (std::is_same_v<T, VaultItem>) {
        vornAdviseLargePages(out.data(), out.capacity() * sizeof(T));
    }
    in.array([&] { out.push_back(record<T>(in, context)); });
    return out;
}

template <typename T>
void fastValue(VaultStrictJsonReader& in, const Context& context, T& out)
{
    using Date = VaultCoding::Date;
    if constexpr (std::is_same_v<T, std::string>) {
        out = ownText(in, *context.budget);
    } else if constexpr (std::is_same_v<T, bool>) {
        out = in.boolean();
    } else if constexpr (std::is_same_v<T, std::int64_t>) {
        out = in.integer();
    } else if constexpr (std::is_same_v<T, Date> || std::is_same_v<T, std::optional<Date>>) {
        out = date(in);
    } else if constexpr (std::is_same_v<T, VornUUID>) {
        out = uuid(in);
    } else if constexpr (std::is_same_v<T, std::vector<std::string>>) {
        out = strings(in, *context.budget);
    } else if constexpr (std::is_same_v<T, std::vector<std::uint8_t>>) {
        out = base64(in, *context.budget);
    } else if constexpr (std::is_same_v<T, VaultItemKind>) {
        const std::optional<VaultItemKind> kind = VaultItemKinds::fromRaw(in.string());
        if (!kind) {
            VaultStrictJsonReader::unusual();
        }
        out = *kind;
    } else if constexpr (std::is_same_v<T, SecretEnvironment>) {
        const std::optional<SecretEnvironment> environment = SecretEnvironments::fromRaw(in.string());
        if (!environment) {
            VaultStrictJsonReader::unusual();
        }
        out = *environment;
    } else {
        static_assert(isRecordList<T>, "no vault decoding for this member type");
        out = records<typename T::value_type>(in, context);
    }
}

// One record by its field list: a required record needs every key present and not null; a lenient one gives
// absent or null keys their fallback, in the list's order (the order the tree decoding draws them in).
template <typename Record>
Record record(VaultStrictJsonReader& in, const Context& context)
{
    using Keys = VaultRecordKeys<Record>;
    static constexpr auto& fields = VaultRecordFields<Record>::fields;
    static constexpr KeyTable<Keys::count> table{Keys::sortedKeys};
    Record out;
    const std::uint64_t present = forEachField(in, table, [&](int index) {
        [&]<std::size_t... I>(std::index_sequence<I...>) {
            (void)((index == static_cast<int>(I)
                        ? (std::get<Keys::sortedOrder[I]>(fields).decodeInto(
                               out, [&](auto& member) { fastValue(in, context, member); }),
                           true)
                        : false) ||
                   ...);
        }(std::make_index_sequence<Keys::count>{});
    });
    if constexpr (!VaultRecordFields<Record>::lenient) {
        if (present != KeyTable<Keys::count>::all()) {
            VaultStrictJsonReader::unusual();
        }
    } else {
        [&]<std::size_t... J>(std::index_sequence<J...>) {
            const auto fallBack = [&](const auto& field, std::size_t sortedIndex) {
                if (field.fallback != VaultFieldFallback::none && (present & (std::uint64_t{1} << sortedIndex)) == 0) {
                    VaultRecordCoding::applyFallback(field.fallback, context.sources, field.write(out));
                }
            };
            (fallBack(std::get<J>(fields), Keys::sortedPosition[J]), ...);
        }(std::make_index_sequence<Keys::count>{});
    }
    if constexpr (std::is_same_v<Record, VaultItem>) {
        context.budget->charge(VaultDecodingBudget::partBytes(out));
    }
    return out;
}

} // namespace

std::optional<VaultDocument> decode(const std::uint8_t* bytes, std::size_t size, std::size_t readable,
                                    const VornClock& clock, VornRandomSource& random, const VaultItemVisitor* visitItem)
{
    if (readable < size + padding) {
        throw std::logic_error("fast decoding needs padding after the text");
    }
    const char* const text = reinterpret_cast<const char*>(bytes);
    // Strings are then taken as they stand; the tree decoding names the fault in text that is not UTF-8.
    if (!simdjson::validate_utf8(text, size)) {
        return std::nullopt;
    }
    try {
        VaultStrictJsonReader in(text, text + size, text + readable);
        VaultDecodingBudget budget(size);
        VaultDocument document = record<VaultDocument>(in, Context{{&clock, &random}, visitItem, &budget});
        // Nothing but white space may follow the document.
        if (!in.atEnd()) {
            return std::nullopt;
        }
        return document;
    } catch (const VaultStrictJsonReader::Unusual&) {
        return std::nullopt;
    }
}

} // namespace VaultDocumentFastDecoder
