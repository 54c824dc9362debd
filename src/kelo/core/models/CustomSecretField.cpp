#include "kelo/core/models/CustomSecretField.h"

#include "vornkit/utilities/VornUnicodeText.h"

using namespace VaultCoding;

bool CustomSecretField::operator==(const CustomSecretField& other) const
{
    return id == other.id && VornUnicodeText::canonicallyEqual(label, other.label) &&
           VornUnicodeText::canonicallyEqual(value, other.value) && isConcealed == other.isConcealed;
}

Json CustomSecretField::toJson() const
{
    return Json{{"id", fromUUID(id)}, {"label", label}, {"value", value}, {"isConcealed", isConcealed}};
}

CustomSecretField CustomSecretField::fromJson(const Json& json, const std::string& path)
{
    requireObject(json, path);
    CustomSecretField field;
    field.id = asUUID(requireKey(json, "id", path), keyPath(path, "id"));
    field.label = asString(requireKey(json, "label", path), keyPath(path, "label"));
    field.value = asString(requireKey(json, "value", path), keyPath(path, "value"));
    field.isConcealed = asBool(requireKey(json, "isConcealed", path), keyPath(path, "isConcealed"));
    return field;
}

void CustomSecretField::writeJson(VaultJsonWriter& writer) const
{
    writer.beginObject();
    writer.key("id");
    writer.uuid(id);
    writer.key("isConcealed");
    writer.boolean(isConcealed);
    writer.key("label");
    writer.string(label);
    writer.key("value");
    writer.string(value);
    writer.endObject();
}

void to_json(nlohmann::json& json, const CustomSecretField& field) { json = field.toJson(); }

void from_json(const nlohmann::json& json, CustomSecretField& field) { field = CustomSecretField::fromJson(json); }
