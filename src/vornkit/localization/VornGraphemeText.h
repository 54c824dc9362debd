#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

// A UTF-8 text seen as user-perceived characters (extended grapheme clusters, ICU): counting, the first or last
// characters, and prefix, suffix and substring tests that only match whole characters. Byte offsets into the
// viewed text; the text must outlive this object.
class VornGraphemeText {
public:
    explicit VornGraphemeText(std::string_view text);

    [[nodiscard]] std::string_view text() const noexcept { return m_text; }
    [[nodiscard]] std::size_t count() const noexcept { return m_boundaries.size() - 1; }
    [[nodiscard]] bool isBoundary(std::size_t offset) const noexcept;
    // The first / last `n` characters (all of the text when it has fewer).
    [[nodiscard]] std::string_view first(std::size_t n) const noexcept;
    [[nodiscard]] std::string_view last(std::size_t n) const noexcept;
    [[nodiscard]] bool hasPrefix(std::string_view prefix) const noexcept;
    [[nodiscard]] bool hasSuffix(std::string_view suffix) const noexcept;
    // Byte offset of the first occurrence of `needle` lying whole within [from, to) and starting and ending on
    // character boundaries; npos when there is none.
    [[nodiscard]] std::size_t find(std::string_view needle, std::size_t from, std::size_t to) const noexcept;

    // Number of characters of a text.
    [[nodiscard]] static std::size_t countOf(std::string_view text);
    // The same, but counting no further than `limit`; a long text is not split whole.
    [[nodiscard]] static std::size_t countOf(std::string_view text, std::size_t limit);
    // The last `n` characters of a text (all of it when it has fewer), found from its end.
    [[nodiscard]] static std::string_view lastOf(std::string_view text, std::size_t n);

private:
    std::string_view m_text;
    std::vector<std::size_t> m_boundaries; // ascending, from 0 to m_text.size()
};
