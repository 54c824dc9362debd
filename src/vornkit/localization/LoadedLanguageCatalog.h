#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "vornkit/localization/CompiledTemplate.h"
#include "vornkit/localization/VornTransparentStringHash.h"

// The merged packs of one language, ready for lookups: whole-text translations, and templates indexed by the
// first 2 or 3 characters of their leading literal or the last 2 or 3 of their trailing literal, each list
// ordered most specific (largest literalWeight) first. Immutable once built; shared freely between threads.
struct LoadedLanguageCatalog {
    using TemplateIndex =
        std::unordered_map<std::string, std::vector<CompiledTemplate>, VornTransparentStringHash, std::equal_to<>>;

    VornStringMap strings;
    TemplateIndex byPrefix;
    TemplateIndex bySuffix;

    bool operator==(const LoadedLanguageCatalog&) const = default;

    [[nodiscard]] static LoadedLanguageCatalog empty() { return {}; }
    // Compiles and indexes the templates; unusable ones are dropped.
    [[nodiscard]] static LoadedLanguageCatalog make(VornStringMap strings, const VornStringMap& templates);

    // The translation of a text: by key, then by the English text, then by the templates matched against it.
    [[nodiscard]] std::optional<std::string> lookup(std::optional<std::string_view> key, std::string_view en) const;
};
