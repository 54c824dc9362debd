#pragma once

#include <memory>
#include <string_view>

struct UCollator;

// Orders names as a reader in the process's locale would: letter case ignored, accents kept. The C and POSIX
// locales, which ICU maps to en_US_POSIX (every capital before every small letter, every accented letter after
// "z"), and a locale ICU cannot open use the root order instead, so "Émile" sorts before "zed" everywhere.
class VornNameOrder {
public:
    VornNameOrder();
    ~VornNameOrder();
    VornNameOrder(VornNameOrder&&) noexcept;
    VornNameOrder& operator=(VornNameOrder&&) noexcept;

    // True when `a` sorts strictly before `b`. Input is UTF-8; invalid sequences compare as U+FFFD.
    [[nodiscard]] bool before(std::string_view a, std::string_view b) const;

private:
    struct Closer {
        void operator()(UCollator* collator) const noexcept;
    };
    std::unique_ptr<UCollator, Closer> m_collator;
};
