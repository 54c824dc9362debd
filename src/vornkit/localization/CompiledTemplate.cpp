/*
 * Cuts a source text into the literal pieces around its numbered placeholders once, then matches
 * whole texts against those pieces. A match pins the first piece to the start of the text and the
 * last to its end, then looks for the middle ones from left to right between them. What lies
 * between the pieces becomes the captures, which are written into the target in place of the
 * markers with the same numbers.
 */
#include "vornkit/localization/CompiledTemplate.h"

#include "vornkit/localization/VornGraphemeText.h"

namespace {

std::string placeholder(std::size_t index)
{
    // Appended piece by piece: g++ 12 at -O3 warns falsely (-Wrestrict) on "{" + std::string.
    std::string marker(1, '{');
    marker.append(std::to_string(index));
    marker.push_back('}');
    return marker;
}

// Goes on after each inserted replacement, so a replacement that contains the pattern is not
// replaced again without end. The pattern must not be empty.
void replaceAll(std::string& text, std::string_view pattern, std::string_view replacement)
{
    for (std::size_t at = text.find(pattern); at != std::string::npos;
         at = text.find(pattern, at + replacement.size())) {
        text.replace(at, pattern.size(), replacement);
    }
}

} // namespace

std::optional<CompiledTemplate> CompiledTemplate::compile(std::string_view source, std::string_view target)
{
    if (target.empty()) {
        return std::nullopt;
    }
    CompiledTemplate compiled;
    std::size_t cursor = 0;
    for (;;) {
        // The marker's number is the count so far, so "{1}" is only sought after "{0}". "Copy {0}
        // to {1}" gives the pieces "Copy ", " to " and "".
        const std::string marker = placeholder(compiled.placeholderCount);
        const std::size_t found = source.find(marker, cursor);
        if (found == std::string_view::npos) {
            break;
        }
        compiled.sourceLiterals.emplace_back(source.substr(cursor, found - cursor));
        ++compiled.placeholderCount;
        cursor = found + marker.size();
    }
    if (compiled.placeholderCount == 0) {
        return std::nullopt;
    }
    // The rest after the last marker is kept even when empty, because apply takes the last piece
    // as the tail.
    compiled.sourceLiterals.emplace_back(source.substr(cursor));
    for (const std::string& literal : compiled.sourceLiterals) {
        compiled.literalWeight += VornGraphemeText::countOf(literal);
    }
    // "{0}%" weighs 1 and is refused; "{0} MB" weighs 3 and is kept.
    if (compiled.literalWeight < 2) {
        return std::nullopt;
    }
    compiled.targetTemplate = std::string(target);
    return compiled;
}

std::optional<std::string> CompiledTemplate::apply(std::string_view text) const
{
    // Splits the text anew on each call; to try many templates on one text, split it once and use
    // the other overload.
    return apply(VornGraphemeText(text));
}

std::optional<std::string> CompiledTemplate::apply(const VornGraphemeText& text) const
{
    if (text.count() < literalWeight) {
        return std::nullopt;
    }
    const std::string& head = sourceLiterals.front();
    const std::string& tail = sourceLiterals.back();
    if ((!head.empty() && !text.hasPrefix(head)) || (!tail.empty() && !text.hasSuffix(tail))) {
        return std::nullopt;
    }
    std::size_t lo = head.size();
    // For "Copy {0} to {1}" and the text "Copy a to b", lo starts at 5 and hi at 11. " to " is
    // found at 6, which captures "a" and moves lo to 10, and the last capture is "b".
    const std::size_t hi = text.text().size() - tail.size();
    // A head and tail that overlap in the text are no match, and the lengths computed from hi - lo
    // below cannot wrap.
    if (hi < lo) {
        return std::nullopt;
    }
    std::vector<std::string_view> captures;
    captures.reserve(placeholderCount);
    for (std::size_t k = 1; k < placeholderCount; ++k) {
        const std::string& middle = sourceLiterals[k];
        if (middle.empty()) {
            return std::nullopt; // adjacent placeholders cannot be told apart
        }
        const std::size_t found = text.find(middle, lo, hi);
        // A piece found right at lo would leave its capture empty, so the match fails without
        // trying a later occurrence.
        if (found == std::string_view::npos || found == lo) {
            return std::nullopt;
        }
        captures.push_back(text.text().substr(lo, found - lo));
        lo = found + middle.size();
    }
    if (hi == lo) {
        return std::nullopt;
    }
    captures.push_back(text.text().substr(lo, hi - lo));

    std::string result = targetTemplate;
    // A marker the target repeats is filled at each place; a capture whose marker the target lacks
    // is dropped.
    for (std::size_t j = 0; j < captures.size(); ++j) {
        replaceAll(result, placeholder(j), captures[j]);
    }
    return result;
}
