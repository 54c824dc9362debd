/*
 * Flattens a vault item into the plain values that the JSON listing shows and writes them as a
 * JSON object. No password, note or env value is copied, so a row can outlive its item without
 * holding those secrets.
 */
#include "kelo/cli/ListRow.h"

#include <nlohmann/json.hpp>

ListRow ListRow::from(const VaultItem& item)
{
    return ListRow{
        .id = item.id.string(),
        .title = item.title,
        .kind = std::string(rawValue(item.kind)),
        .environment = std::string(rawValue(item.environment)),
        .username = item.username,
        .url = item.url,
        .hasTOTP = item.hasTOTP(),
        .attachmentCount = static_cast<std::int64_t>(item.attachments.size()),
    };
}

// nlohmann finds this overload by argument type when a ListRow is added to a JSON array.
void to_json(nlohmann::json& json, const ListRow& row)
{
    json = nlohmann::json{
        {"id", row.id},
        {"title", row.title},
        {"kind", row.kind},
        {"environment", row.environment},
        {"username", row.username},
        {"url", row.url},
        {"hasTOTP", row.hasTOTP},
        {"attachmentCount", row.attachmentCount},
    };
}
