#pragma once

#include <optional>
#include <string>

// One item of a URL's query. An item written `a` has no value (`value` empty optional); `a=` has an empty value.
struct VornURLQueryItem {
    std::string name;                  // percent-decoded
    std::optional<std::string> value;  // percent-decoded; nullopt when the item had no '='

    bool operator==(const VornURLQueryItem&) const = default;
};
