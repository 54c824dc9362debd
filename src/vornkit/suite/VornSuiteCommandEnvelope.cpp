/*
 * Turns a command envelope into JSON text and back. One field table drives both directions, so a
 * member added there is written and read alike. The two codecs supply the conversions for ids and
 * command kinds, and throw when a text does not name a valid value.
 */
#include "vornkit/suite/VornSuiteCommandEnvelope.h"

#include "vornkit/suite/VornSuiteRecordCoding.h"

using namespace VornSuiteRecordCoding;

template <>
struct VornJsonFields::Codec<VornUUID> {
    static Json write(const VornUUID& id, std::string_view) { return id.string(); }
    static VornUUID read(const Json& value, std::string_view key)
    {
        const auto id = VornUUID::parse(VornJson::asString(value, key));
        if (!id) {
            throw VornJson::Error(std::string(key), "not a UUID");
        }
        return *id;
    }
};

// Kinds travel by raw name, not by number, so reordering the enumerators does not change the
// meaning of a stored envelope.
template <>
struct VornJsonFields::Codec<VornSuiteCommandKind> {
    static Json write(VornSuiteCommandKind kind, std::string_view)
    {
        return std::string(VornSuiteCommandKinds::rawValue(kind));
    }
    static VornSuiteCommandKind read(const Json& value, std::string_view key)
    {
        const auto kind = VornSuiteCommandKinds::fromRaw(VornJson::asString(value, key));
        if (!kind) {
            throw VornJson::Error(std::string(key), "unknown command kind");
        }
        return *kind;
    }
};

namespace {

// These keys are the stored format: renaming one breaks exchange with apps that still use the old
// key. The table is built on the first call and then shared.
const auto& suiteCommandEnvelopeFields()
{
    using VornJsonFields::field;
    using E = VornSuiteCommandEnvelope;
    static const auto table = VornJsonFields::table<E>(
        "", field("id", &E::id), field("timestamp", &E::timestamp), field("sourceApp", &E::sourceApp),
        field("targetApp", &E::targetApp), field("kind", &E::kind), field("targetPID", &E::targetPID),
        field("targetName", &E::targetName), field("payload", &E::payload));
    return table;
}

} // namespace

std::string VornSuiteCommandEnvelope::encode() const
{
    return VornJson::dumpCompact(encodeFields(*this, suiteCommandEnvelopeFields()));
}

VornSuiteCommandEnvelope VornSuiteCommandEnvelope::decode(std::string_view json)
{
    return decodeFields(parseObject(json), suiteCommandEnvelopeFields());
}
