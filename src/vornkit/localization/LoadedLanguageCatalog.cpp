/*
 * Builds the lookup tables of one language and answers lookups from them. Building files each
 * compiled template under a few characters of its leading literal or, if that is too short, of its
 * trailing one. A lookup tries whole-text translations first, then splits the text once and tries
 * only the templates in the four buckets its own start and end select.
 */
#include "vornkit/localization/LoadedLanguageCatalog.h"

#include <algorithm>
#include <map>

#include "vornkit/localization/VornGraphemeText.h"

namespace {

// An empty translation counts as missing, so the lookup goes on to its next source.
std::optional<std::string> nonEmpty(const VornStringMap& strings, std::string_view key)
{
    const auto found = strings.find(key);
    if (found == strings.end() || found->second.empty()) {
        return std::nullopt;
    }
    return found->second;
}

// The first template that matches wins, so the order of the bucket's list decides between several.
std::optional<std::string> firstApplying(const LoadedLanguageCatalog::TemplateIndex& index, std::string_view bucket,
                                         const VornGraphemeText& text)
{
    const auto found = index.find(bucket);
    if (found == index.end()) {
        return std::nullopt;
    }
    for (const CompiledTemplate& candidate : found->second) {
        if (auto filled = candidate.apply(text)) {
            return filled;
        }
    }
    return std::nullopt;
}

} // namespace

LoadedLanguageCatalog LoadedLanguageCatalog::make(VornStringMap strings, const VornStringMap& templates)
{
    LoadedLanguageCatalog catalog;
    catalog.strings = std::move(strings);
    // Walk the templates in key order so that equal weights are always tried in the same order.
    std::map<std::string_view, std::string_view> ordered;
    for (const auto& [source, target] : templates) {
        ordered.emplace(source, target);
    }
    for (const auto& [source, target] : ordered) {
        std::optional<CompiledTemplate> compiled = CompiledTemplate::compile(source, target);
        if (!compiled) {
            continue;
        }
        const VornGraphemeText head(compiled->sourceLiterals.front());
        const VornGraphemeText tail(compiled->sourceLiterals.back());
        // A template is filed once, by its head if possible. One with fewer than two characters at
        // both ends, such as "{0} of {1}", enters neither index.
        if (head.count() >= 2) {
            // first(3) gives all of a two-character head, so keys are two or three characters
            // long. The key is copied before the move because head views a string inside compiled.
            catalog.byPrefix[std::string(head.first(3))].push_back(std::move(*compiled));
        } else if (tail.count() >= 2) {
            catalog.bySuffix[std::string(tail.last(3))].push_back(std::move(*compiled));
        }
    }
    for (TemplateIndex* index : {&catalog.byPrefix, &catalog.bySuffix}) {
        for (auto& [bucket, list] : *index) {
            // The sort must be stable to keep the key order among equal weights.
            std::stable_sort(list.begin(), list.end(), [](const CompiledTemplate& a, const CompiledTemplate& b) {
                return a.literalWeight > b.literalWeight;
            });
        }
    }
    return catalog;
}

std::optional<std::string> LoadedLanguageCatalog::lookup(std::optional<std::string_view> key, std::string_view en) const
{
    if (key) {
        if (auto found = nonEmpty(strings, *key)) {
            return found;
        }
    }
    if (auto found = nonEmpty(strings, en)) {
        return found;
    }
    if (byPrefix.empty() && bySuffix.empty()) {
        return std::nullopt;
    }
    const VornGraphemeText text(en);
    // An indexed template needs two literal characters and a capture of at least one, so shorter
    // texts cannot match.
    if (text.count() <= 2) {
        return std::nullopt;
    }
    if (auto filled = firstApplying(byPrefix, text.first(3), text)) {
        return filled;
    }
    // The two-character bucket holds only templates whose head is exactly that long, so longer
    // heads have been tried before.
    if (auto filled = firstApplying(byPrefix, text.first(2), text)) {
        return filled;
    }
    if (auto filled = firstApplying(bySuffix, text.last(3), text)) {
        return filled;
    }
    return firstApplying(bySuffix, text.last(2), text);
}
