/*
 * Compares custom fields and hands their JSON work to the shared record coding, which the header's
 * field table describes; the nlohmann hooks go through the same members.
 */
#include "kelo/core/models/CustomSecretField.h"

#include "kelo/core/models/VaultRecordCoding.h"
#include "vornkit/utilities/VornUnicodeText.h"

using VaultCoding::Json;

// Canonical equivalence makes a precomposed é equal to e with a combining accent, so equal fields
// may still differ in bytes.
bool CustomSecretField::operator==(const CustomSecretField& other) const
{
    return id == other.id && VornUnicodeText::canonicallyEqual(label, other.label) &&
           VornUnicodeText::canonicallyEqual(value, other.value) && isConcealed == other.isConcealed;
}

Json CustomSecretField::toJson() const
{
    return VaultRecordCoding::toJson(*this);
}

CustomSecretField CustomSecretField::fromJson(const Json& json, const std::string& path)
{
    return VaultRecordCoding::fromJson<CustomSecretField>(json, path);
}

void CustomSecretField::writeJson(VaultJsonWriter& writer) const
{
    VaultRecordCoding::writeJson(*this, writer);
}

void to_json(nlohmann::json& json, const CustomSecretField& field) { json = field.toJson(); }

void from_json(const nlohmann::json& json, CustomSecretField& field) { field = CustomSecretField::fromJson(json); }
