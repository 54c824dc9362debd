/*
 * Compares former passwords and passes their JSON work to the shared record coding, driven by the
 * header's field table.
 */
#include "kelo/core/models/PasswordHistoryEntry.h"

#include "kelo/core/models/VaultRecordCoding.h"
#include "vornkit/utilities/VornUnicodeText.h"

using VaultCoding::Json;

// Values compare under canonical equivalence, so differing bytes may be equal; the change time
// compares exactly, in whole seconds.
bool PasswordHistoryEntry::operator==(const PasswordHistoryEntry& other) const
{
    return id == other.id && VornUnicodeText::canonicallyEqual(value, other.value) && changedAt == other.changedAt;
}

Json PasswordHistoryEntry::toJson() const
{
    return VaultRecordCoding::toJson(*this);
}

PasswordHistoryEntry PasswordHistoryEntry::fromJson(const Json& json, const std::string& path)
{
    return VaultRecordCoding::fromJson<PasswordHistoryEntry>(json, path);
}

void PasswordHistoryEntry::writeJson(VaultJsonWriter& writer) const
{
    VaultRecordCoding::writeJson(*this, writer);
}

void to_json(nlohmann::json& json, const PasswordHistoryEntry& entry) { json = entry.toJson(); }

void from_json(const nlohmann::json& json, PasswordHistoryEntry& entry)
{
    // Decoding finishes before the assignment, so a throw leaves the entry unchanged.
    entry = PasswordHistoryEntry::fromJson(json);
}
