#include "kelo/core/models/EnvEntry.h"

#include "vornkit/utilities/VornUnicodeText.h"

using namespace VaultCoding;

bool EnvEntry::operator==(const EnvEntry& other) const
{
    return id == other.id && VornUnicodeText::canonicallyEqual(key, other.key) &&
           VornUnicodeText::canonicallyEqual(value, other.value) && isSecret == other.isSecret &&
           VornUnicodeText::canonicallyEqual(comment, other.comment);
}

Json EnvEntry::toJson() const
{
    return Json{{"id", fromUUID(id)}, {"key", key}, {"value", value}, {"isSecret", isSecret}, {"comment", comment}};
}

EnvEntry EnvEntry::fromJson(const Json& json, const std::string& path)
{
    requireObject(json, path);
    EnvEntry entry;
    entry.id = asUUID(requireKey(json, "id", path), keyPath(path, "id"));
    entry.key = asString(requireKey(json, "key", path), keyPath(path, "key"));
    entry.value = asString(requireKey(json, "value", path), keyPath(path, "value"));
    entry.isSecret = asBool(requireKey(json, "isSecret", path), keyPath(path, "isSecret"));
    entry.comment = asString(requireKey(json, "comment", path), keyPath(path, "comment"));
    return entry;
}

void EnvEntry::writeJson(VaultJsonWriter& writer) const
{
    writer.beginObject();
    writer.key("comment");
    writer.string(comment);
    writer.key("id");
    writer.uuid(id);
    writer.key("isSecret");
    writer.boolean(isSecret);
    writer.key("key");
    writer.string(key);
    writer.key("value");
    writer.string(value);
    writer.endObject();
}

void to_json(nlohmann::json& json, const EnvEntry& entry) { json = entry.toJson(); }

void from_json(const nlohmann::json& json, EnvEntry& entry) { entry = EnvEntry::fromJson(json); }
