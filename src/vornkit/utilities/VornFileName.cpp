#include "vornkit/utilities/VornFileName.h"

#include <cstdint>

#include "vornkit/utilities/VornPlainText.h"
#include "vornkit/utilities/VornVisibleText.h"

namespace VornFileName {

namespace {

std::string_view lastComponent(std::string_view name)
{
    name = VornPlainText::trimByte(name, '/');
    const std::size_t slash = name.rfind('/');
    return slash == std::string_view::npos ? name : name.substr(slash + 1);
}

// Blanks, "~" and (unless kept) dots in front, blanks behind, until none is left: " . ~x" loses all four.
std::string_view trimmed(std::string_view name, LeadingDots dots)
{
    for (;;) {
        name = VornPlainText::trimWhitespaceAndNewlines(name);
        if (name.starts_with('~') || (dots == LeadingDots::dropped && name.starts_with('.'))) {
            name.remove_prefix(1);
        } else {
            return name;
        }
    }
}

bool isContinuationByte(char byte)
{
    return (static_cast<std::uint8_t>(byte) & 0xC0) == 0x80;
}

std::string bounded(std::string_view name)
{
    if (name.size() <= maxBytes) {
        return std::string(name);
    }
    const std::size_t dot = name.rfind('.');
    std::string_view extension;
    if (dot != std::string_view::npos && dot > 0 && name.size() - dot <= maxKeptExtensionBytes) {
        extension = name.substr(dot);
    }
    const std::string_view stem = name.substr(0, name.size() - extension.size());
    std::string cut(VornPlainText::trimWhitespaceAndNewlines(cutToBytes(stem, maxBytes - extension.size())));
    cut += extension;
    return cut;
}

} // namespace

std::string_view cutToBytes(std::string_view name, std::size_t limit)
{
    if (name.size() <= limit) {
        return name;
    }
    std::size_t end = limit;
    while (end > 0 && isContinuationByte(name[end])) {
        --end;
    }
    return name.substr(0, end);
}

std::string plain(std::string_view name, std::string_view fallback, LeadingDots dots)
{
    // Blanks are dropped before and after the spelling out: a tab around the name is no part of it either.
    const std::string shown = VornVisibleText::line(VornPlainText::trimWhitespaceAndNewlines(lastComponent(name)));
    // Checked after the cut too: a kept dot followed by a long run of blanks is cut down to the dot alone.
    std::string result = bounded(trimmed(shown, dots));
    if (result.find_first_not_of('.') == std::string::npos) {
        return std::string(fallback);
    }
    return result;
}

} // namespace VornFileName
