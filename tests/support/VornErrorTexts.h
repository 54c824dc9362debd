#pragma once

#include <ostream>
#include <string>

#include "vornkit/language/VornLanguage.h"

// An error's log line and its user texts in English and Turkish. Reading them switches the interface language,
// which is stored, so tests that use this run under a temporary home (VornTempHomeTest).
struct VornErrorTexts {
    std::string log;
    std::string en;
    std::string tr;

    bool operator==(const VornErrorTexts&) const = default;
};

inline void PrintTo(const VornErrorTexts& texts, std::ostream* out)
{
    *out << "\n  log: \"" << texts.log << "\"\n  en:  \"" << texts.en << "\"\n  tr:  \"" << texts.tr << "\"";
}

template <typename Error>
[[nodiscard]] VornErrorTexts vornErrorTexts(const Error& error)
{
    VornErrorTexts texts {error.what(), {}, {}};
    VornLanguages::setCurrent(VornLanguage::en);
    texts.en = error.description();
    VornLanguages::setCurrent(VornLanguage::tr);
    texts.tr = error.description();
    VornLanguages::setCurrent(VornLanguage::en);
    return texts;
}
