/*
 * Converts records to a JSON tree, to JSON text, and back from a tree, driven by a compile-time
 * tuple of field descriptors instead of code per record. The record functions walk the tuple and
 * pass each member to a value function, which picks the form from the member's type. A list of
 * records leads back to the record functions, so nesting is plain recursion. Encoding leaves out
 * optional members without a value. Decoding fills a default-constructed record, and the field
 * list's lenient flag decides whether keys are required or an absent one may take a fallback.
 */
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kelo/core/models/SecretEnvironment.h"
#include "kelo/core/models/VaultItemKind.h"
#include "kelo/core/models/VaultRecordKeys.h"
#include "vornkit/core/VornBase64.h"
#include "vornkit/core/VornClock.h"
#include "vornkit/core/VornISO8601.h"
#include "vornkit/core/VornRandomSource.h"
#include "vornkit/core/VornSecureBuffer.h"

// The tree encoding, the streaming writer and the tree decoding of every vault record, each following the
// record's field list (VaultRecordFields). Only the record files and the document's decoding include this.
namespace VaultRecordCoding {

using Json = VaultCoding::Json;
using Date = VaultCoding::Date;

// Where a lenient record's fallbacks come from; strict records decode without them.
struct Sources {
    // Borrowed, and null by default: applyFallback throws a logic_error when a field needs the one
    // that is null.
    const VornClock* clock = nullptr;
    VornRandomSource* random = nullptr;
};

template <typename T>
inline constexpr bool isRecordList = false;
// True for a vector whose element type has a field list; other vectors stay false and need a
// branch of their own. The field list must be visible before the first use, since the answer is
// fixed then.
template <typename T>
inline constexpr bool isRecordList<std::vector<T>> = requires { VaultRecordFields<T>::fields; };

// Declared ahead because the value functions below call the record functions for nested lists, and
// those call the value functions in turn.
template <typename Record>
[[nodiscard]] Json toJson(const Record& record);
template <typename Record>
void writeJson(const Record& record, VaultJsonWriter& writer);
template <typename Record>
[[nodiscard]] Record fromJson(const Json& json, const std::string& path, const Sources& sources);
// For records without fallbacks.
template <typename Record>
[[nodiscard]] Record fromJson(const Json& json, const std::string& path)
{
    static_assert(!VaultRecordFields<Record>::lenient, "a lenient record needs its fallback sources");
    return fromJson<Record>(json, path, Sources{});
}

// One value in the tree.
template <typename T>
[[nodiscard]] Json encodeValue(const T& value)
{
    if constexpr (std::is_same_v<T, Date>) {
        return VaultCoding::fromDate(value);
    } else if constexpr (std::is_same_v<T, VornUUID>) {
        return VaultCoding::fromUUID(value);
    } else if constexpr (std::is_same_v<T, std::vector<std::uint8_t>>) {
        // Needs its own branch: Json's own conversion, used at the end, would make a list of
        // numbers of the bytes.
        return VornBase64::encode(value);
    } else if constexpr (std::is_enum_v<T>) {
        return std::string(rawValue(value));
    } else if constexpr (isRecordList<T>) {
        Json array = Json::array();
        for (const auto& element : value) {
            array.push_back(toJson(element));
        }
        return array;
    } else {
        // Strings, booleans, integers and lists of strings end here and rely on Json's own
        // conversion; a type it cannot convert does not compile.
        return value;
    }
}

// One value into the vault's text.
template <typename T>
void writeValue(VaultJsonWriter& writer, const T& value)
{
    // The tests want exact types: a plain int member is neither bool nor std::int64_t and stops at
    // the static_assert. A new member type therefore needs a branch here and in decodeValue.
    if constexpr (std::is_same_v<T, std::string>) {
        writer.string(value);
    } else if constexpr (std::is_same_v<T, bool>) {
        writer.boolean(value);
    } else if constexpr (std::is_same_v<T, std::int64_t>) {
        writer.integer(value);
    } else if constexpr (std::is_same_v<T, Date>) {
        writer.date(value);
    } else if constexpr (std::is_same_v<T, VornUUID>) {
        writer.uuid(value);
    } else if constexpr (std::is_same_v<T, std::vector<std::string>>) {
        writer.stringArray(value);
    } else if constexpr (std::is_same_v<T, std::vector<std::uint8_t>>) {
        // A file's content: the Base64 text is wiped once written.
        std::string encoded = VornBase64::encode(value);
        // The counting pass and the writing pass both come here, so each encodes the content anew.
        writer.string(encoded);
        vornSecureWipe(encoded.data(), encoded.size());
    } else if constexpr (std::is_enum_v<T>) {
        writer.string(rawValue(value));
    } else {
        static_assert(isRecordList<T>, "no vault encoding for this member type");
        writer.beginArray();
        for (const auto& element : value) {
            writeJson(element, writer);
        }
        writer.endArray();
    }
}

// One value from the tree; `path` builds the value's path, only needed for an error.
template <typename T, typename Path>
void decodeValue(const Json& value, const Path& path, const Sources& sources, T& out)
{
    if constexpr (std::is_same_v<T, std::string>) {
        // path() runs only in the second arm, so a well-formed string costs no path text. The
        // other branches build theirs up front.
        out = value.is_string() ? value.get_ref<const std::string&>() : VaultCoding::asString(value, path());
    } else if constexpr (std::is_same_v<T, bool>) {
        out = VaultCoding::asBool(value, path());
    } else if constexpr (std::is_same_v<T, std::int64_t>) {
        out = VaultCoding::asInt64(value, path());
    } else if constexpr (std::is_same_v<T, Date> || std::is_same_v<T, std::optional<Date>>) {
        // A date can arrive here still wrapped in its optional, while writeJson unwraps one before
        // calling writeValue. An optional of any other type stops at the static_assert.
        out = VaultCoding::asDate(value, path());
    } else if constexpr (std::is_same_v<T, VornUUID>) {
        out = VaultCoding::asUUID(value, path());
    } else if constexpr (std::is_same_v<T, std::vector<std::string>>) {
        out = VaultCoding::asStringArray(value, path());
    } else if constexpr (std::is_same_v<T, std::vector<std::uint8_t>>) {
        out = VaultCoding::asBase64(value, path());
    } else if constexpr (std::is_same_v<T, VaultItemKind>) {
        // Built once for two uses, the type check and the lookup of the kind. Encoding takes every
        // enum through rawValue, but decoding needs a branch per enum, or the static_assert stops
        // it.
        const std::string at = path();
        out = VaultItemKinds::decode(VaultCoding::asString(value, at), at);
    } else if constexpr (std::is_same_v<T, SecretEnvironment>) {
        const std::string at = path();
        out = SecretEnvironments::decode(VaultCoding::asString(value, at), at);
    } else {
        static_assert(isRecordList<T>, "no vault decoding for this member type");
        using Element = typename T::value_type;
        // The sources go down with each element, so a lenient record listed inside a strict one
        // can still take its fallbacks.
        out = VaultCoding::asArrayOf<Element>(value, path(), [&sources](const Json& element, const std::string& at) {
            return fromJson<Element>(element, at, sources);
        });
    }
}

template <typename Record>
Json toJson(const Record& record)
{
    Json json = Json::object();
    // The fields have different types, so a loop cannot walk them: std::apply unpacks the tuple
    // and the fold calls encode on each in declared order.
    std::apply(
        [&](const auto&... field) {
            const auto encode = [&](const auto& f) {
                const auto& value = f.read(record);
                // A member counts as optional if it has has_value. An empty one leaves its key
                // out; no null is stored.
                if constexpr (requires { value.has_value(); }) {
                    if (value) {
                        json[f.key] = encodeValue(*value);
                    }
                } else {
                    json[f.key] = encodeValue(value);
                }
            };
            (encode(field), ...);
        },
        VaultRecordFields<Record>::fields);
    return json;
}

template <typename Record>
void writeJson(const Record& record, VaultJsonWriter& writer)
{
    using Keys = VaultRecordKeys<Record>;
    writer.beginObject();
    // sortedOrder[I] is the position in the field list of the key to write at place I: for fields
    // declared as title, id it would be 1, 0, and id goes first. checkedKey does not test the
    // order, so the sorted output rests on this table.
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        const auto write = [&](const auto& field) {
            const auto& value = field.read(record);
            // Has to treat empty optionals as toJson does, or the text and the tree of one record
            // would differ.
            if constexpr (requires { value.has_value(); }) {
                if (value) {
                    writer.checkedKey(field.key);
                    writeValue(writer, *value);
                }
            } else {
                writer.checkedKey(field.key);
                writeValue(writer, value);
            }
        };
        (write(std::get<Keys::sortedOrder[I]>(VaultRecordFields<Record>::fields)), ...);
    }(std::make_index_sequence<Keys::count>{});
    writer.endObject();
}

template <typename Member>
void applyFallback(VaultFieldFallback fallback, const Sources& sources, Member& member)
{
    // Fallback and member type must fit together: now on an identifier, or randomUUID on a date,
    // changes nothing, and neither does any fallback on another type, std::optional<Date>
    // included.
    if constexpr (std::is_same_v<Member, VornUUID>) {
        if (fallback == VaultFieldFallback::randomUUID) {
            if (sources.random == nullptr) {
                throw std::logic_error("VaultRecordCoding: a fallback identifier without a random source");
            }
            member = VornUUID::random(*sources.random);
        }
    } else if constexpr (std::is_same_v<Member, Date>) {
        if (fallback == VaultFieldFallback::now) {
            if (sources.clock == nullptr) {
                throw std::logic_error("VaultRecordCoding: a fallback date without a clock");
            }
            // The written date has no fraction of a second, so the fallback takes none either.
            member = VornISO8601::wholeSeconds(sources.clock->now());
        }
    }
}

template <typename Record>
Record fromJson(const Json& json, const std::string& path, const Sources& sources)
{
    VaultCoding::requireObject(json, path);
    // Starts from the record's own defaults. In a lenient record, a field whose key is absent and
    // whose fallback is none keeps its default.
    Record record;
    std::apply(
        [&](const auto&... field) {
            const auto decode = [&](const auto& f) {
                // A closure, so the path text is joined only when decodeValue asks for it. It
                // refers to path and f and must not outlive this call.
                const auto at = [&path, &f] { return VaultCoding::keyPath(path, f.key); };
                if constexpr (VaultRecordFields<Record>::lenient) {
                    // Lenient about absent keys only: a value that is found goes through the same
                    // decodeValue as in a strict record, so an unknown item kind still throws.
                    if (const Json* value = VaultCoding::lenientKey(json, f.key)) {
                        f.decodeInto(record, [&](auto& member) { decodeValue(*value, at, sources, member); });
                    } else if (f.fallback != VaultFieldFallback::none) {
                        applyFallback(f.fallback, sources, f.write(record));
                    }
                } else {
                    // A strict record never looks at a field's fallback.
                    const Json& value = VaultCoding::requireKey(json, f.key, path);
                    f.decodeInto(record, [&](auto& member) { decodeValue(value, at, sources, member); });
                }
            };
            (decode(field), ...);
        },
        VaultRecordFields<Record>::fields);
    return record;
}

} // namespace VaultRecordCoding
