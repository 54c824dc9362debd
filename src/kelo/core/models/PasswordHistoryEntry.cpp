#include "kelo/core/models/PasswordHistoryEntry.h"

#include "vornkit/utilities/VornUnicodeText.h"

using namespace VaultCoding;

bool PasswordHistoryEntry::operator==(const PasswordHistoryEntry& other) const
{
    return id == other.id && VornUnicodeText::canonicallyEqual(value, other.value) && changedAt == other.changedAt;
}

Json PasswordHistoryEntry::toJson() const
{
    return Json{{"id", fromUUID(id)}, {"value", value}, {"changedAt", fromDate(changedAt)}};
}

PasswordHistoryEntry PasswordHistoryEntry::fromJson(const Json& json, const std::string& path)
{
    requireObject(json, path);
    PasswordHistoryEntry entry;
    entry.id = asUUID(requireKey(json, "id", path), keyPath(path, "id"));
    entry.value = asString(requireKey(json, "value", path), keyPath(path, "value"));
    entry.changedAt = asDate(requireKey(json, "changedAt", path), keyPath(path, "changedAt"));
    return entry;
}

void PasswordHistoryEntry::writeJson(VaultJsonWriter& writer) const
{
    writer.beginObject();
    writer.key("changedAt");
    writer.date(changedAt);
    writer.key("id");
    writer.uuid(id);
    writer.key("value");
    writer.string(value);
    writer.endObject();
}

void to_json(nlohmann::json& json, const PasswordHistoryEntry& entry) { json = entry.toJson(); }

void from_json(const nlohmann::json& json, PasswordHistoryEntry& entry)
{
    entry = PasswordHistoryEntry::fromJson(json);
}
