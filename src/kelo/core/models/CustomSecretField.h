#pragma once

#include <string>
#include <tuple>

#include "kelo/core/models/VaultCoding.h"
#include "kelo/core/models/VaultField.h"
#include "kelo/core/models/VaultJsonWriter.h"
#include "vornkit/core/VornUUID.h"

// A labelled value the user adds to an item. Decoding requires all four keys.
struct CustomSecretField {
    VornUUID id;
    std::string label;
    std::string value;
    bool isConcealed = false;

    [[nodiscard]] bool operator==(const CustomSecretField& other) const;

    [[nodiscard]] VaultCoding::Json toJson() const;
    // The same JSON as toJson(), written straight into the vault's text.
    void writeJson(VaultJsonWriter& writer) const;
    [[nodiscard]] static CustomSecretField fromJson(const VaultCoding::Json& json,
                                                    const std::string& path = "customField");
};

void to_json(nlohmann::json& json, const CustomSecretField& field);
void from_json(const nlohmann::json& json, CustomSecretField& field);

// The stored keys, in the order decoding checks them (see VaultRecordFields in VaultField.h).
template <>
struct VaultRecordFields<CustomSecretField> {
    static constexpr bool lenient = false;
    static constexpr std::tuple fields{
        vaultField("id", &CustomSecretField::id),
        vaultField("label", &CustomSecretField::label),
        vaultField("value", &CustomSecretField::value),
        vaultField("isConcealed", &CustomSecretField::isConcealed),
    };
};
