#include "vornkit/suite/VornSuiteCommandEnvelope.h"

#include "vornkit/suite/VornSuiteRecordCoding.h"

using namespace VornSuiteRecordCoding;

std::string VornSuiteCommandEnvelope::encode() const
{
    Json object = Json::object();
    object["id"] = id.string();
    object["timestamp"] = dateText(timestamp);
    object["sourceApp"] = std::string(VornSuiteApps::rawValue(sourceApp));
    object["targetApp"] = std::string(VornSuiteApps::rawValue(targetApp));
    object["kind"] = std::string(VornSuiteCommandKinds::rawValue(kind));
    if (targetPID) {
        object["targetPID"] = *targetPID;
    }
    if (targetName) {
        object["targetName"] = *targetName;
    }
    if (payload) {
        object["payload"] = *payload;
    }
    return VornJson::dumpCompact(object);
}

VornSuiteCommandEnvelope VornSuiteCommandEnvelope::decode(std::string_view json)
{
    const Json object = parseObject(json);
    VornSuiteCommandEnvelope envelope;
    const auto id = VornUUID::parse(strictly({}, [&] { return VornJson::requireString(object, "id"); }));
    if (!id) {
        fail("id", "not a UUID");
    }
    envelope.id = *id;
    envelope.timestamp = requireDate(object, "timestamp");
    const auto app = [&](std::string_view key) {
        const auto value = VornSuiteApps::fromRaw(strictly({}, [&] { return VornJson::requireString(object, key); }));
        if (!value) {
            fail(key, "unknown app");
        }
        return *value;
    };
    envelope.sourceApp = app("sourceApp");
    envelope.targetApp = app("targetApp");
    const auto kind = VornSuiteCommandKinds::fromRaw(strictly({}, [&] { return VornJson::requireString(object, "kind"); }));
    if (!kind) {
        fail("kind", "unknown command kind");
    }
    envelope.kind = *kind;
    envelope.targetPID = optionalInt32(object, "targetPID");
    envelope.targetName = strictly({}, [&] { return VornJson::optionalString(object, "targetName"); });
    envelope.payload = strictly({}, [&] { return VornJson::optionalString(object, "payload"); });
    return envelope;
}
