#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kelo/core/models/VaultDecodingBudget.h"
#include "kelo/core/models/VaultDecodingError.h"
#include "kelo/core/models/VaultDocument.h"
#include "kelo/core/models/VaultRecordCoding.h"
#include "kelo/core/models/VaultStrictJsonReader.h"

// The vault's records read straight from the text into their members, without a JSON tree: what both decodings of a
// document share. A repeated key's later value replaces the earlier, as in the tree; a later null sets the member
// back. What is kept is paid for to one budget (VaultDecodingBudget) as it is built.
// - The one-pass reading gives up on any wrong value (VaultStrictJsonReader::Unusual).
// - The exact reading goes on past it and finds the fault the tree decoding would throw: a record's is that of its
//   first field in declared order that is wrong, missing or null; a list's that of its first wrong element, after
//   which the rest is only read and what was built is let go.
// - The reading for faults only does the same keeping nothing: the fault of text whose records exceed its budget.
namespace VaultRecordReading {

enum class Pass { onePass, exact, faultsOnly };
using Json = VaultCoding::Json;
// What the tree decoding would throw for a value, or nothing.
using Fault = std::optional<VaultDecodingError>;

template <Pass P>
inline constexpr bool exact = P != Pass::onePass;
template <Pass P>
inline constexpr bool keeps = P != Pass::faultsOnly;
template <Pass P>
inline constexpr VaultStrictJsonReader::Reading readingOf =
    exact<P> ? VaultStrictJsonReader::Reading::exact : VaultStrictJsonReader::Reading::onePass;

template <typename T>
inline constexpr bool isList = std::is_same_v<T, std::vector<std::string>> || VaultRecordCoding::isRecordList<T>;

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
        const auto it = std::lower_bound(names.begin(), names.end(), key);
        return it != names.end() && *it == key ? static_cast<int>(it - names.begin()) : -1;
    }
    [[nodiscard]] static constexpr std::uint64_t all() noexcept { return (std::uint64_t{1} << N) - 1; }
};

// Where the value being read stands, for the path of a fault: record keys and list places, spelled as the tree
// decoding spells them only when a fault needs it. A record or list takes one step, which each of its values sets.
class ValuePath {
public:
    void push() { m_steps.emplace_back(); }
    void setKey(std::string_view name) { m_steps.back() = {name, 0}; }
    void setIndex(std::size_t place) { m_steps.back() = {{}, place}; }
    void pop() { m_steps.pop_back(); }
    [[nodiscard]] std::string text() const
    {
        std::string path;
        for (const Step& step : m_steps) {
            path = step.key.data() != nullptr ? VaultCoding::keyPath(path, step.key)
                                              : VaultCoding::indexPath(path, step.index);
        }
        return path;
    }

private:
    struct Step {
        std::string_view key;
        std::size_t index = 0;
    };
    std::vector<Step> m_steps;
};

// Where fallbacks come from, who takes the items if the document keeps none, what all may keep (nothing on the
// reading for faults only), and where the exact reading stands.
struct Context {
    VaultRecordCoding::Sources sources;
    const VaultItemVisitor* visitItem = nullptr;
    VaultDecodingBudget* budget = nullptr;
    ValuePath path;
};

// The value ahead as the tree would hold it, for the tree decoding to judge: a container stands as an empty one of
// its type (a wrong type is all the tree decoding says of it), read but not kept.
inline Json standIn(VaultStrictJsonReader& in)
{
    using Kind = VaultStrictJsonReader::Number::Kind;
    switch (in.peek()) {
    case '"': return std::string(in.string());
    case 't':
    case 'f': return in.boolean();
    case 'n': (void)in.null(); return nullptr;
    case '[': in.skip(); return Json::array();
    case '{': in.skip(); return Json::object();
    default: break;
    }
    const VaultStrictJsonReader::Number number = in.number();
    switch (number.kind) {
    case Kind::negativeInteger: return *VaultStrictJsonReader::signedValue(number);
    case Kind::nonNegativeInteger: return number.magnitude;
    case Kind::floating: break;
    }
    return 0.5;
}

// A text a stand-in held (an attachment's content, say) is wiped once judged.
inline void wipe(Json& value) noexcept
{
    if (value.is_string()) {
        vornSecureWipe(value.get_ref<std::string&>());
    }
}

// The tree decoding's verdict on `value` for `out`: it sets `out` or names the fault.
template <typename T>
void judged(Json&& value, Context& context, T& out, Fault& fault)
{
    try {
        VaultRecordCoding::decodeValue(value, [&context] { return context.path.text(); }, context.sources, out);
    } catch (const VaultDecodingError& error) {
        fault = error;
    }
    wipe(value);
}

// A value the one-pass reading does not take: on the exact reading the tree decoding judges it.
template <Pass P, typename T>
void unusualValue(VaultStrictJsonReader& in, Context& context, T& out, Fault& fault)
{
    if constexpr (exact<P>) {
        judged(standIn(in), context, out, fault);
    } else {
        VaultStrictJsonReader::unusual();
    }
}

// A string ahead that the one-pass parse of its form did not take (a date, a UUID, Base64, a kind).
template <Pass P, typename T>
void unusualText(std::string_view text, Context& context, T& out, Fault& fault)
{
    if constexpr (exact<P>) {
        judged(Json(std::string(text)), context, out, fault);
    } else {
        VaultStrictJsonReader::unusual();
    }
}

// The text ahead as its own string, or, keeping nothing, read past.
template <Pass P>
std::string ownText(VaultStrictJsonReader& in, Context& context)
{
    const std::string_view value = in.string();
    if constexpr (keeps<P>) {
        context.budget->chargeString(value.size());
        return std::string(value);
    } else {
        return {};
    }
}

template <Pass P, typename Record>
Record record(VaultStrictJsonReader& in, Context& context, Fault& fault);

// A list of texts or records: counted first and its slots paid for before one is built, so a list of empty objects
// stops at once and the elements are built in their final place (the memory of two lists is never held at once).
// Items handed to a visitor are kept there, so they count the same; the visitor hears first that a list begins,
// empty or not, as this list replaces whatever an earlier one handed out. After a fault the rest is only read, and
// what was built is let go.
template <Pass P, typename T>
void list(VaultStrictJsonReader& in, Context& context, std::vector<T>& out, Fault& fault)
{
    std::vector<T> built;
    const VaultItemVisitor* const visit = std::is_same_v<T, VaultItem> ? context.visitItem : nullptr;
    std::size_t paid = 0;
    if constexpr (keeps<P>) {
        if constexpr (std::is_same_v<T, VaultItem>) {
            if (visit != nullptr) {
                visit->startList();
            }
        }
        paid = in.countElements();
        context.budget->chargeSlots(paid, sizeof(T));
        if (visit == nullptr) {
            built.reserve(paid);
            if constexpr (std::is_same_v<T, VaultItem>) {
                vornAdviseLargePages(built.data(), built.capacity() * sizeof(T));
            }
        }
    }
    const auto keep = [&](std::size_t index, T&& element) {
        if constexpr (keeps<P>) {
            // More elements than counted (text that is not JSON): each growth is paid for too.
            if (index >= paid) {
                const std::size_t grown = std::max<std::size_t>(16, paid * 2);
                context.budget->chargeSlots(grown - paid, sizeof(T));
                paid = grown;
                if (visit == nullptr) {
                    built.reserve(grown);
                }
            }
            if (visit != nullptr) {
                if constexpr (std::is_same_v<T, VaultItem>) {
                    visit->take(index, std::move(element));
                }
            } else {
                built.push_back(std::move(element));
            }
        }
    };
    // The tree decoding's fault for an element that is not a text or a record.
    const auto wrongElement = [&] {
        Json element = standIn(in);
        try {
            if constexpr (std::is_same_v<T, std::string>) {
                (void)VaultCoding::asString(element, context.path.text());
            } else {
                VaultCoding::requireObject(element, context.path.text());
            }
        } catch (const VaultDecodingError& error) {
            fault = error;
        }
        wipe(element);
    };
    std::size_t index = 0;
    if constexpr (exact<P>) {
        context.path.push();
    }
    in.array([&] {
        if (fault) {
            in.skip();
            return;
        }
        if constexpr (exact<P>) {
            context.path.setIndex(index);
        }
        if (in.peek() != (std::is_same_v<T, std::string> ? '"' : '{')) {
            if constexpr (exact<P>) {
                wrongElement();
            } else {
                VaultStrictJsonReader::unusual();
            }
        } else if constexpr (std::is_same_v<T, std::string>) {
            keep(index, ownText<P>(in, context));
        } else {
            T element = record<P, T>(in, context, fault);
            if (!fault) {
                keep(index, std::move(element));
            }
        }
        if (fault) {
            std::vector<T>().swap(built);
        }
        ++index;
    });
    if constexpr (exact<P>) {
        context.path.pop();
    }
    out = std::move(built);
}

// One value into its member.
template <Pass P, typename T>
void value(VaultStrictJsonReader& in, Context& context, T& out, Fault& fault)
{
    using Date = VaultCoding::Date;
    const char ahead = in.peek();
    if constexpr (std::is_same_v<T, bool>) {
        if (ahead == 't' || ahead == 'f') {
            out = in.boolean();
            return;
        }
    } else if constexpr (std::is_same_v<T, std::int64_t>) {
        if (ahead == '-' || (ahead >= '0' && ahead <= '9')) {
            if constexpr (exact<P>) {
                const VaultStrictJsonReader::Number number = in.number();
                if (const std::optional<std::int64_t> whole = VaultStrictJsonReader::signedValue(number)) {
                    out = *whole;
                } else {
                    judged(number.isInteger() ? Json(number.magnitude) : Json(0.5), context, out, fault);
                }
            } else {
                out = in.integer();
            }
            return;
        }
    } else if constexpr (isList<T>) {
        if (ahead == '[') {
            list<P>(in, context, out, fault);
            return;
        }
    } else if (ahead == '"') {
        if constexpr (std::is_same_v<T, std::string>) {
            out = ownText<P>(in, context);
            return;
        } else if constexpr (std::is_same_v<T, std::vector<std::uint8_t>>) {
            const std::string_view encoded = in.string();
            if constexpr (keeps<P>) {
                context.budget->charge(encoded.size() / 4 * 3);
            }
            if (std::optional<std::vector<std::uint8_t>> bytes = VornBase64::decode(encoded)) {
                if constexpr (keeps<P>) {
                    out = std::move(*bytes);
                }
                return;
            }
            unusualText<P>(encoded, context, out, fault);
            return;
        } else {
            const std::string_view text = in.string();
            const auto parsed = [text] {
                if constexpr (std::is_same_v<T, Date> || std::is_same_v<T, std::optional<Date>>) {
                    return VornISO8601::tryParse(text);
                } else if constexpr (std::is_same_v<T, VornUUID>) {
                    return VornUUID::parse(text);
                } else if constexpr (std::is_same_v<T, VaultItemKind>) {
                    return VaultItemKinds::fromRaw(text);
                } else {
                    static_assert(std::is_same_v<T, SecretEnvironment>, "no vault reading for this member type");
                    return SecretEnvironments::fromRaw(text);
                }
            }();
            if (parsed) {
                out = *parsed;
                return;
            }
            unusualText<P>(text, context, out, fault);
            return;
        }
    }
    unusualValue<P>(in, context, out, fault);
}

// The member of a field as a record starts, for a later null to set back.
template <typename Record, typename Field>
void setBack(const Field& field, Record& out)
{
    static const Record blank{};
    field.write(out) = field.read(blank);
}

// A part holding only its defaults is let go, as the tree decoding never stores one: after a repeated key.
template <typename Record, typename Field>
void settlePart(const Field& field, Record& out)
{
    if constexpr (requires { field.part; }) {
        auto& part = out.*field.part;
        if (part.isStored() && *part == part.defaults()) {
            part.wipe();
        }
    }
}

// One record by its field list: a required record needs every key present and not null; a lenient one gives
// absent or null keys their fallback, in the list's order (the order the tree decoding draws them in).
template <Pass P, typename Record>
Record record(VaultStrictJsonReader& in, Context& context, Fault& fault)
{
    using Keys = VaultRecordKeys<Record>;
    using Fields = VaultRecordFields<Record>;
    static constexpr auto& fields = Fields::fields;
    static constexpr KeyTable<Keys::count> table{Keys::sortedKeys};
    const auto eachField = [](auto&& visit) {
        [&]<std::size_t... J>(std::index_sequence<J...>) {
            (visit(std::get<J>(fields), Keys::sortedPosition[J]), ...);
        }(std::make_index_sequence<Keys::count>{});
    };
    Record out;
    std::uint64_t seen = 0;
    std::uint64_t present = 0; // the last value not null
    std::uint64_t failed = 0;
    bool repeated = false;
    // The fault of each field whose last value is wrong, by its place among the sorted keys.
    std::vector<std::pair<int, VaultDecodingError>> faults;
    int expected = 0;
    if constexpr (exact<P>) {
        context.path.push();
    }
    in.object([&](std::string_view key) {
        const int index = table.find(key, expected);
        if (index < 0) {
            in.skip();
            return;
        }
        expected = index + 1;
        const std::uint64_t bit = std::uint64_t{1} << index;
        if ((seen & bit) != 0) {
            repeated = true;
            if ((failed & bit) != 0) {
                failed &= ~bit;
                std::erase_if(faults, [index](const auto& kept) { return kept.first == index; });
            }
        }
        seen |= bit;
        const bool isNull = in.null();
        [&]<std::size_t... I>(std::index_sequence<I...>) {
            const auto read = [&](const auto& field) {
                if (isNull) {
                    if ((present & bit) != 0) {
                        setBack(field, out);
                    }
                    return;
                }
                Fault wrong;
                if constexpr (exact<P>) {
                    context.path.setKey(field.key);
                }
                field.decodeInto(out, [&](auto& member) { value<P>(in, context, member, wrong); });
                if (wrong) {
                    failed |= bit;
                    faults.emplace_back(index, std::move(*wrong));
                }
            };
            (void)((index == static_cast<int>(I) ? (read(std::get<Keys::sortedOrder[I]>(fields)), true) : false) ||
                   ...);
        }(std::make_index_sequence<Keys::count>{});
        present = isNull ? present & ~bit : present | bit;
    });
    const bool whole = failed == 0 && (Fields::lenient || present == KeyTable<Keys::count>::all());
    if constexpr (exact<P>) {
        context.path.pop();
    }
    if (!whole) {
        if constexpr (exact<P>) {
            // The tree decoding checks the fields in declared order: the first wrong, missing or null one decides.
            eachField([&](const auto& field, std::size_t sorted) {
                const std::uint64_t bit = std::uint64_t{1} << sorted;
                if (fault) {
                    return;
                }
                if ((failed & bit) != 0) {
                    const auto kept = std::find_if(faults.begin(), faults.end(), [sorted](const auto& f) {
                        return f.first == static_cast<int>(sorted);
                    });
                    fault = std::move(kept->second);
                } else if (!Fields::lenient && (present & bit) == 0) {
                    Json members = Json::object();
                    if ((seen & bit) != 0) {
                        members[std::string(field.key)] = nullptr;
                    }
                    try {
                        (void)VaultCoding::requireKey(members, field.key, context.path.text());
                    } catch (const VaultDecodingError& error) {
                        fault = error;
                    }
                }
            });
            return out;
        } else {
            VaultStrictJsonReader::unusual();
        }
    }
    if constexpr (Fields::lenient && keeps<P>) {
        eachField([&](const auto& field, std::size_t sorted) {
            if (field.fallback != VaultFieldFallback::none && (present & (std::uint64_t{1} << sorted)) == 0) {
                VaultRecordCoding::applyFallback(field.fallback, context.sources, field.write(out));
            }
        });
    }
    if (repeated) {
        eachField([&](const auto& field, std::size_t) { settlePart(field, out); });
    }
    if constexpr (keeps<P> && std::is_same_v<Record, VaultItem>) {
        context.budget->charge(VaultDecodingBudget::partBytes(out));
    }
    return out;
}

} // namespace VaultRecordReading
