#include "kelo/core/models/VaultDocument.h"

#include <algorithm>
#include <map>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "kelo/core/models/UnicodeText.h"
#include "kelo/core/models/VaultDecodingError.h"
#include "vornkit/json/VornJson.h"

using namespace VaultCoding;

namespace {

constexpr double secondsPerDay = 86400.0;

// In floating seconds, so far-apart dates cannot overflow the clock's integer ticks.
double secondsSinceEpoch(std::chrono::system_clock::time_point time)
{
    return std::chrono::duration<double>(time.time_since_epoch()).count();
}


// Builds JSON values from parser events exactly as nlohmann's own tree parser does (a repeated key keeps the
// last value).
class TreeBuilder {
public:
    void value(Json&& value)
    {
        if (m_stack.empty()) {
            m_root = std::move(value);
            m_started = true;
        } else if (m_stack.back()->is_array()) {
            m_stack.back()->push_back(std::move(value));
        } else {
            *m_objectElement = std::move(value);
        }
    }
    void startContainer(Json&& empty)
    {
        if (m_stack.empty()) {
            m_root = std::move(empty);
            m_started = true;
            m_stack.push_back(&m_root);
        } else if (m_stack.back()->is_array()) {
            m_stack.back()->push_back(std::move(empty));
            m_stack.push_back(&m_stack.back()->back());
        } else {
            *m_objectElement = std::move(empty);
            m_stack.push_back(m_objectElement);
        }
    }
    void key(const std::string& name) { m_objectElement = &(*m_stack.back())[name]; }
    void endContainer() { m_stack.pop_back(); }
    [[nodiscard]] Json& root() noexcept { return m_root; }
    void reset()
    {
        m_root = Json();
        m_stack.clear();
        m_objectElement = nullptr;
        m_started = false;
    }

private:
    Json m_root;
    std::vector<Json*> m_stack;
    Json* m_objectElement = nullptr;
    bool m_started = false;
};

// Decodes the items array one item at a time while the text is parsed, so a large vault never exists as one
// JSON tree (which costs several times the text in small allocations). Anything unusual (a parse error, too
// deep, a repeated or non-array "items", an item that does not decode) stops it; the caller then decodes the
// whole tree the ordinary way, which gives the exact error.
class StreamingDecoder : public nlohmann::json_sax<Json> {
public:
    // The same nesting bound as VornJson::parse: a container below more than this many others is refused.
    static constexpr std::size_t maximumLevel = 256;

    StreamingDecoder(const VornClock& clock, VornRandomSource& random) : m_clock(clock), m_random(random) {}

    bool null() override { return value(Json(nullptr)); }
    bool boolean(bool v) override { return value(Json(v)); }
    bool number_integer(number_integer_t v) override { return value(Json(v)); }
    bool number_unsigned(number_unsigned_t v) override { return value(Json(v)); }
    bool number_float(number_float_t v, const string_t&) override { return value(Json(v)); }
    bool string(string_t& v) override { return value(Json(std::move(v))); }
    bool binary(binary_t&) override { return false; }

    bool start_object(std::size_t) override { return start(Json::object()); }
    bool start_array(std::size_t) override
    {
        if (m_itemsKeyPending) {
            // The items array itself: its elements are decoded one by one and never kept as JSON.
            m_itemsKeyPending = false;
            m_inItems = true;
            ++m_depth;
            return true;
        }
        return start(Json::array());
    }
    bool key(string_t& name) override
    {
        if (m_inItems) {
            m_item.key(name);
            return true;
        }
        if (m_depth == 1 && name == "items") {
            if (m_sawItems) {
                return false;
            }
            m_sawItems = true;
            m_itemsKeyPending = true;
            return true;
        }
        m_top.key(name);
        return true;
    }
    bool end_object() override { return end(); }
    bool end_array() override
    {
        if (m_inItems && m_depth == 2) {
            m_inItems = false;
            --m_depth;
            return true;
        }
        return end();
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

    [[nodiscard]] bool sawItems() const noexcept { return m_sawItems; }
    [[nodiscard]] Json& top() noexcept { return m_top.root(); }
    [[nodiscard]] std::vector<VaultItem>& items() noexcept { return m_items; }

private:
    bool value(Json&& v)
    {
        if (m_itemsKeyPending) {
            return false; // "items" is not an array
        }
        if (!m_inItems) {
            m_top.value(std::move(v));
            return true;
        }
        m_item.value(std::move(v));
        return m_depth == 2 ? finishItem() : true;
    }
    bool start(Json&& empty)
    {
        if (m_itemsKeyPending || m_depth > maximumLevel) {
            return false;
        }
        ++m_depth;
        (m_inItems ? m_item : m_top).startContainer(std::move(empty));
        return true;
    }
    bool end()
    {
        --m_depth;
        if (!m_inItems) {
            m_top.endContainer();
            return true;
        }
        m_item.endContainer();
        return m_depth == 2 ? finishItem() : true;
    }
    bool finishItem()
    {
        m_items.push_back(VaultItem::fromJson(m_item.root(), indexPath("items", m_items.size()), m_clock, m_random));
        m_item.reset();
        return true;
    }

    const VornClock& m_clock;
    VornRandomSource& m_random;
    TreeBuilder m_top;
    TreeBuilder m_item;
    std::vector<VaultItem> m_items;
    std::size_t m_depth = 0;
    bool m_itemsKeyPending = false;
    bool m_inItems = false;
    bool m_sawItems = false;
};

// The streamed decoding, or nothing when the ordinary path must decide.
std::optional<VaultDocument> decodeStreaming(std::string_view text, const VornClock& clock, VornRandomSource& random)
{
    try {
        StreamingDecoder decoder(clock, random);
        if (!Json::sax_parse(text.begin(), text.end(), &decoder, nlohmann::json::input_format_t::json, true) ||
            !decoder.sawItems() || !decoder.top().is_object()) {
            return std::nullopt;
        }
        decoder.top()["items"] = Json::array();
        VaultDocument document = VaultDocument::fromJson(decoder.top(), clock, random);
        document.items = std::move(decoder.items());
        return document;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

} // namespace

bool VaultDocument::operator==(const VaultDocument& o) const
{
    return schemaVersion == o.schemaVersion && UnicodeText::canonicallyEqual(vaultName, o.vaultName) &&
           createdAt == o.createdAt && updatedAt == o.updatedAt && items == o.items &&
           std::equal(folders.begin(), folders.end(), o.folders.begin(), o.folders.end(),
                      [](const std::string& a, const std::string& b) { return UnicodeText::canonicallyEqual(a, b); });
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
            if (!UnicodeText::isBlank(tag)) {
                tags.emplace(UnicodeText::nfc(tag), tag);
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
    const double retentionSeconds = static_cast<double>(std::max<std::int64_t>(retentionDays, 1)) * secondsPerDay;
    const auto before = items.size();
    std::erase_if(items, [&](const VaultItem& item) {
        return item.deletedAt && secondsSinceEpoch(now) - secondsSinceEpoch(*item.deletedAt) > retentionSeconds;
    });
    return static_cast<std::int64_t>(before - items.size());
}

Json VaultDocument::toJson() const
{
    Json json = Json::object();
    json["schemaVersion"] = schemaVersion;
    json["vaultName"] = vaultName;
    json["createdAt"] = fromDate(createdAt);
    json["updatedAt"] = fromDate(updatedAt);
    json["items"] = arrayOf(items);
    json["folders"] = folders;
    return json;
}

VaultDocument VaultDocument::fromJson(const Json& json, const VornClock& clock, VornRandomSource& random)
{
    const std::string path;
    requireObject(json, path);
    VaultDocument document{
        .schemaVersion = asInt64(requireKey(json, "schemaVersion", path), "schemaVersion"),
        .vaultName = asString(requireKey(json, "vaultName", path), "vaultName"),
        .createdAt = asDate(requireKey(json, "createdAt", path), "createdAt"),
        .updatedAt = asDate(requireKey(json, "updatedAt", path), "updatedAt"),
        .items = asArrayOf<VaultItem>(requireKey(json, "items", path), "items",
                                      [&](const Json& element, const std::string& p) {
                                          return VaultItem::fromJson(element, p, clock, random);
                                      }),
        .folders = asStringArray(requireKey(json, "folders", path), "folders"),
    };
    return document;
}

void VaultDocument::writeJson(VaultJsonWriter& writer) const
{
    writer.beginObject();
    writer.key("createdAt");
    writer.date(createdAt);
    writer.key("folders");
    writer.stringArray(folders);
    writer.key("items");
    writer.arrayOf(items);
    writer.key("schemaVersion");
    writer.integer(schemaVersion);
    writer.key("updatedAt");
    writer.date(updatedAt);
    writer.key("vaultName");
    writer.string(vaultName);
    writer.endObject();
}

VornSecureBuffer VaultDocument::encode(const VaultDocument& document)
{
    // Written straight into the wiping buffer, never through a JSON tree or a plain string: a counting pass
    // sizes it, so the plaintext is never reallocated and no unwiped copy is left on the heap.
    VaultJsonWriter counter;
    document.writeJson(counter);
    VornSecureBuffer bytes;
    bytes.reserve(counter.size());
    VaultJsonWriter writer(bytes);
    document.writeJson(writer);
    return bytes;
}

VaultDocument VaultDocument::decode(std::span<const std::uint8_t> bytes, const VornClock& clock,
                                    VornRandomSource& random)
{
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (std::optional<VaultDocument> streamed = decodeStreaming(text, clock, random)) {
        return std::move(*streamed);
    }
    Json json;
    try {
        json = VornJson::parse(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    } catch (const VornJson::Error& e) {
        throw VaultDecodingError(VaultDecodingError::Case::notJSON, "", e.problem());
    }
    return fromJson(json, clock, random);
}

void to_json(nlohmann::json& json, const VaultDocument& document) { json = document.toJson(); }

void from_json(const nlohmann::json& json, VaultDocument& document) { document = VaultDocument::fromJson(json); }
