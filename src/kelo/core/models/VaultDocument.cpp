#include "kelo/core/models/VaultDocument.h"

#include <algorithm>
#include <map>
#include <stdexcept>
#include <utility>
#include <vector>

#include "kelo/core/models/VaultRecordCoding.h"
#include "vornkit/utilities/VornUnicodeText.h"

using VaultCoding::Json;
using VaultCoding::TimePoint;

bool VaultDocument::operator==(const VaultDocument& o) const
{
    return schemaVersion == o.schemaVersion && VornUnicodeText::canonicallyEqual(vaultName, o.vaultName) &&
           createdAt == o.createdAt && updatedAt == o.updatedAt && items == o.items &&
           std::equal(folders.begin(), folders.end(), o.folders.begin(), o.folders.end(),
                      [](const std::string& a, const std::string& b) { return VornUnicodeText::canonicallyEqual(a, b); });
}

std::vector<std::string> VaultDocument::allTags() const
{
    // Keyed by the normalised form, so canonically equivalent tags count once and sort by scalar values.
    std::map<std::string, std::string> tags;
    for (const VaultItem& item : items) {
        if (item.isTrashed()) {
            continue;
        }
        for (const std::string& tag : item.tags) {
            if (!VornUnicodeText::isBlank(tag)) {
                tags.emplace(VornUnicodeText::nfc(tag), tag);
            }
        }
    }
    std::vector<std::string> out;
    out.reserve(tags.size());
    for (auto& [key, tag] : tags) {
        out.push_back(tag);
    }
    return out;
}

std::int64_t VaultDocument::purgeExpiredTrash(TimePoint now, std::int64_t retentionDays)
{
    const double retentionSeconds = static_cast<double>(std::max<std::int64_t>(retentionDays, 1)) * VaultItem::secondsPerDay;
    const auto before = items.size();
    std::erase_if(items, [&](const VaultItem& item) {
        const std::optional<double> elapsed = item.secondsInTrash(now);
        return elapsed && *elapsed > retentionSeconds;
    });
    return static_cast<std::int64_t>(before - items.size());
}

Json VaultDocument::toJson() const
{
    return VaultRecordCoding::toJson(*this);
}

VaultDocument VaultDocument::fromJson(const Json& json, const VornClock& clock, VornRandomSource& random)
{
    return VaultRecordCoding::fromJson<VaultDocument>(json, "", VaultRecordCoding::Sources{&clock, &random});
}

void VaultDocument::writeJson(VaultJsonWriter& writer) const
{
    VaultRecordCoding::writeJson(*this, writer);
}

VornSecureBuffer VaultDocument::encode(const VaultDocument& document)
{
    // Written straight into the wiping buffer, never through a JSON tree or a plain string: a counting pass
    // sizes it, so the plaintext is never reallocated and no unwiped copy is left on the heap.
    VornSecureBuffer bytes = VornSecureBuffer::forOverwrite(encodedSize(document));
    encodeInto(document, bytes.mutableBytes());
    return bytes;
}

std::size_t VaultDocument::encodedSize(const VaultDocument& document)
{
    VaultJsonWriter counter;
    document.writeJson(counter);
    return counter.size();
}

void VaultDocument::encodeInto(const VaultDocument& document, std::span<std::uint8_t> out)
{
    VaultJsonWriter writer(out);
    document.writeJson(writer);
    if (writer.size() != out.size()) {
        // Never hand on bytes the writer did not set.
        throw std::logic_error("JSON writer: fewer bytes than the counting pass gave");
    }
}

void to_json(nlohmann::json& json, const VaultDocument& document) { json = document.toJson(); }
