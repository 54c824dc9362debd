#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class VornGraphemeText;

// One pack template compiled for matching: the literal pieces of the English source around its placeholders
// "{0}", "{1}", ... (always placeholderCount + 1 pieces) and the translated target. Lengths are counted in
// user-perceived characters.
struct CompiledTemplate {
    std::vector<std::string> sourceLiterals;
    std::size_t placeholderCount = 0;
    std::string targetTemplate;
    std::size_t literalWeight = 0; // characters of all literals together, at least 2

    bool operator==(const CompiledTemplate&) const = default;

    // Nothing when the source has no "{0}", its literals have fewer than 2 characters, or the target is empty.
    // Placeholders count only in increasing order from 0; any other "{n}" stays literal text.
    [[nodiscard]] static std::optional<CompiledTemplate> compile(std::string_view source, std::string_view target);

    // Matches `text` against the source (shortest captures first, none empty) and fills the target; nothing when
    // the text does not match.
    [[nodiscard]] std::optional<std::string> apply(std::string_view text) const;
    [[nodiscard]] std::optional<std::string> apply(const VornGraphemeText& text) const;
};
