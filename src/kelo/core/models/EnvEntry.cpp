/*
 * Compares .env entries and leaves their encoding and decoding to the shared record coding, with
 * the nlohmann hooks forwarding to the members.
 */
#include "kelo/core/models/EnvEntry.h"

#include "kelo/core/models/VaultRecordCoding.h"
#include "vornkit/utilities/VornUnicodeText.h"

using VaultCoding::Json;

// The id counts too: two entries with the same key and value but different ids are unequal.
bool EnvEntry::operator==(const EnvEntry& other) const
{
    return id == other.id && VornUnicodeText::canonicallyEqual(key, other.key) &&
           VornUnicodeText::canonicallyEqual(value, other.value) && isSecret == other.isSecret &&
           VornUnicodeText::canonicallyEqual(comment, other.comment);
}

Json EnvEntry::toJson() const
{
    return VaultRecordCoding::toJson(*this);
}

EnvEntry EnvEntry::fromJson(const Json& json, const std::string& path)
{
    return VaultRecordCoding::fromJson<EnvEntry>(json, path);
}

void EnvEntry::writeJson(VaultJsonWriter& writer) const
{
    VaultRecordCoding::writeJson(*this, writer);
}

void to_json(nlohmann::json& json, const EnvEntry& entry) { json = entry.toJson(); }

// The entry is assigned only after decoding succeeds, so a throw leaves it unchanged.
void from_json(const nlohmann::json& json, EnvEntry& entry) { entry = EnvEntry::fromJson(json); }
