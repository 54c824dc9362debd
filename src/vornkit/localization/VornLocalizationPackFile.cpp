/*
 * Turns the bytes of a pack file into text maps in two steps: readJSONBytes fetches and, if
 * needed, decompresses them, then one of two decoders interprets the JSON. Both decoders accept a
 * full pack or a flat map of strings, but try them in opposite orders and treat bad input
 * differently: the catalog decoder returns nothing, the override decoder throws.
 */
#include "vornkit/localization/VornLocalizationPackFile.h"

#include <algorithm>
#include <cerrno>
#include <string>
#include <string_view>

#include "vornkit/compression/VornLZFSE.h"
#include "vornkit/files/VornPrivateFile.h"
#include "vornkit/json/VornJson.h"
#include "vornkit/localization/VornLocalizationPack.h"

namespace VornLocalizationPackFile {
namespace {

std::string_view asText(std::span<const std::uint8_t> bytes)
{
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// A JSON object whose every member is a string; nothing otherwise.
std::optional<VornStringMap> flatMap(const nlohmann::json& json)
{
    if (!json.is_object()) {
        return std::nullopt;
    }
    VornStringMap result;
    for (const auto& [key, value] : json.items()) {
        // One member that is not a string rejects the whole object, which is how a pack with
        // nested maps is told from a flat map.
        if (!value.is_string()) {
            return std::nullopt;
        }
        result.emplace(key, value.get<std::string>());
    }
    return result;
}

VornStringMap withoutEmptyValues(const std::map<std::string, std::string>& entries)
{
    VornStringMap result;
    for (const auto& [key, value] : entries) {
        if (!value.empty()) {
            result.emplace(key, value);
        }
    }
    return result;
}

} // namespace

std::vector<std::uint8_t> readJSONBytes(const std::filesystem::path& file)
{
    std::optional<std::vector<std::uint8_t>> bytes = VornPrivateFile::readRegularFile(file, maximumBytes);
    if (!bytes) {
        throw VornPrivateFile::FileError(file, "read", EFBIG);
    }
    std::string extension = file.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (extension == ".lzfse") {
        return VornLZFSE::decompress(*bytes, maximumBytes);
    }
    return std::move(*bytes);
}

std::optional<Entries> decodeCatalogEntries(std::span<const std::uint8_t> json)
{
    nlohmann::json parsed;
    try {
        parsed = VornJson::parse(asText(json));
    } catch (const VornJson::Error&) {
        return std::nullopt;
    }
    try {
        const auto pack = parsed.get<VornLocalizationPack>();
        // {"Save": "Sichern"} also reads as a pack, one with every field absent, so a pack without
        // entries falls through to the flat reading.
        if (!pack.strings.empty() || !pack.templates.empty()) {
            return Entries {withoutEmptyValues(pack.strings), withoutEmptyValues(pack.templates)};
        }
    } catch (const VornJson::Error&) {
    }
    // Also reached when the pack reading threw: in {"strings": "Zeichen"} the member has the wrong
    // type for a pack but is a valid flat entry.
    std::optional<VornStringMap> flat = flatMap(parsed);
    if (!flat) {
        return std::nullopt;
    }
    std::erase_if(*flat, [](const auto& entry) { return entry.second.empty(); });
    return Entries {std::move(*flat), {}};
}

VornStringMap decodeOverrides(std::span<const std::uint8_t> json)
{
    const nlohmann::json parsed = VornJson::parse(asText(json));
    // A pack whose "strings" is an object is never flat, so trying the flat form first cannot
    // swallow it. Empty values stay in the result here.
    if (std::optional<VornStringMap> flat = flatMap(parsed)) {
        return std::move(*flat);
    }
    const auto pack = parsed.get<VornLocalizationPack>();
    VornStringMap strings;
    for (const auto& [key, value] : pack.strings) {
        strings.emplace(key, value);
    }
    return strings;
}

} // namespace VornLocalizationPackFile
