/*
 * Answers what is asked about an environment from one table of rows. Lookups by enum value go
 * through rowFor, and lookups by stored text through fromRaw; decode turns a failed text lookup
 * into an error, and the JSON functions build on these.
 */
#include "kelo/core/models/SecretEnvironment.h"

#include <nlohmann/json.hpp>

#include "kelo/core/models/VaultDecodingError.h"
#include "vornkit/language/VornText.h"

namespace {

// The views point at string literals, which live as long as the program, so rawValue and shortTag
// can return them without copying.
struct EnvironmentRow {
    SecretEnvironment environment;
    std::string_view raw;
    std::string_view tag;
    std::string_view titleEN;
    std::string_view titleTR;
};

// The raw text is what JSON stores, so changing it stops saved records from decoding; tags and
// titles are not read back here.
constexpr EnvironmentRow rows[] = {
    {SecretEnvironment::personal, "personal", "PERSONAL", "Personal", "Kişisel"},
    {SecretEnvironment::development, "development", "DEV", "Development", "Geliştirme"},
    {SecretEnvironment::staging, "staging", "STAGING", "Staging", "Hazırlık (Staging)"},
    {SecretEnvironment::production, "production", "PROD", "Production", "Canlı (Prod)"},
};

// Every environment needs its own row, as a value without one would be taken for personal.
const EnvironmentRow& rowFor(SecretEnvironment environment) noexcept
{
    for (const EnvironmentRow& row : rows) {
        if (row.environment == environment) {
            return row;
        }
    }
    return rows[0]; // unreachable
}

} // namespace

std::string_view rawValue(SecretEnvironment environment) noexcept { return rowFor(environment).raw; }

namespace SecretEnvironments {

// Compares the raw text alone and exactly: "production" matches, while "Production" and "PROD"
// give nothing.
std::optional<SecretEnvironment> fromRaw(std::string_view text) noexcept
{
    for (const EnvironmentRow& row : rows) {
        if (row.raw == text) {
            return row.environment;
        }
    }
    return std::nullopt;
}

SecretEnvironment decode(std::string_view text, const std::string& path)
{
    if (const auto environment = fromRaw(text)) {
        return *environment;
    }
    // The error carries the path but not the rejected text.
    throw VaultDecodingError(VaultDecodingError::Case::dataCorrupted, path, "not an environment");
}

std::string_view shortTag(SecretEnvironment environment) noexcept { return rowFor(environment).tag; }

std::string title(SecretEnvironment environment, VornLanguage language)
{
    const EnvironmentRow& row = rowFor(environment);
    return vornText(row.titleEN, row.titleTR, language);
}

} // namespace SecretEnvironments

void to_json(nlohmann::json& json, const SecretEnvironment& environment)
{
    json = std::string(rawValue(environment));
}

void from_json(const nlohmann::json& json, SecretEnvironment& environment)
{
    // Checked first so that a wrong type is reported as VaultDecodingError rather than as the JSON
    // library's own exception; a number gives "expected string, found number".
    if (!json.is_string()) {
        throw VaultDecodingError(VaultDecodingError::Case::typeMismatch, "environment",
                                 std::string("expected string, found ") + json.type_name());
    }
    environment = SecretEnvironments::decode(json.get<std::string>());
}
