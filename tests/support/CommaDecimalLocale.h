#pragma once

#include <clocale>
#include <cstring>
#include <string>

// The process's C locale set to one that writes a decimal comma (German), as a Qt program sets it from the user's
// environment, for the life of the object. Inactive where no such locale is installed (scripts/install-deps
// generates de_DE.UTF-8).
class CommaDecimalLocale {
public:
    CommaDecimalLocale() : m_previous(std::setlocale(LC_ALL, nullptr))
    {
        m_active = (std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr || std::setlocale(LC_ALL, "de_DE.utf8") != nullptr) &&
                   std::strcmp(std::localeconv()->decimal_point, ",") == 0;
    }
    ~CommaDecimalLocale() { std::setlocale(LC_ALL, m_previous.c_str()); }
    CommaDecimalLocale(const CommaDecimalLocale&) = delete;
    CommaDecimalLocale& operator=(const CommaDecimalLocale&) = delete;

    [[nodiscard]] bool active() const noexcept { return m_active; }

private:
    std::string m_previous;
    bool m_active = false;
};
