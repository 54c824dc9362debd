/*
 * Collects language names from the environment in order of preference, passing each candidate
 * through append(), which trims, filters and removes repeats.
 */
#include "vornkit/localization/VornSystemLanguages.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

namespace VornSystemLanguages {
namespace {

void append(std::vector<std::string>& list, std::string_view entry)
{
    // "tr_TR.UTF-8" becomes "tr_TR"; an entry with neither mark is kept whole.
    entry = entry.substr(0, entry.find_first_of(".@"));
    if (entry.empty() || entry == "C" || entry == "POSIX") {
        return;
    }
    if (std::find(list.begin(), list.end(), entry) == list.end()) {
        list.emplace_back(entry);
    }
}

} // namespace

std::vector<std::string> preferredLanguages()
{
    std::vector<std::string> list;
    if (const char* value = std::getenv("LANGUAGE"); value != nullptr) {
        std::string_view rest(value);
        while (!rest.empty()) {
            const std::size_t colon = rest.find(':');
            append(list, rest.substr(0, colon));
            // "de::C:tr" yields "de" and "tr": append() drops the empty entry and "C". After the
            // last colon-free piece the loop ends.
            rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
        }
    }
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        if (const char* value = std::getenv(name); value != nullptr) {
            append(list, value);
        }
    }
    return list;
}

} // namespace VornSystemLanguages
