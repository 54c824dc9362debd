#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vornkit/net/VornURLQueryItem.h"

// A small splitter for URLs of the form scheme://host/path?query#fragment; the percent codec that goes with it
// is VornPercent. Deliberately minimal: no normalisation beyond lower-casing the scheme.
struct VornURL {
    std::string scheme;                       // lower-cased; empty never (parse fails without one)
    std::optional<std::string> user;          // percent-decoded user info before '@' in the authority
    std::optional<std::string> host;          // percent-decoded host, present (maybe empty) only after "//"
    std::optional<std::uint16_t> port;        // digits after the host's ':'
    std::string path;                         // percent-decoded; "" when absent
    std::optional<std::string> query;         // the raw query text after '?', nullopt without '?'
    std::vector<VornURLQueryItem> queryItems; // in order, duplicates kept
    std::optional<std::string> fragment;      // percent-decoded

    bool operator==(const VornURL&) const = default;

    // Splits `text`. Returns nullopt when there is no valid scheme (ALPHA *(ALPHA / DIGIT / "+" / "-" / "."),
    // followed by ':'), when any percent escape is malformed, when a port is not a number up to 65535, or when
    // the text holds bytes a URL never holds (controls, space, DEL, non-ASCII). Empty query segments ("a&&b")
    // are skipped.
    [[nodiscard]] static std::optional<VornURL> parse(std::string_view text);

    // The value of the first query item named `name` (exact, case-sensitive). nullopt when absent; an item
    // without '=' gives an empty optional too: use `queryItems` to tell them apart.
    [[nodiscard]] std::optional<std::string> firstQueryValue(std::string_view name) const;
    // True when an item named `name` exists, with or without a value.
    [[nodiscard]] bool hasQueryItem(std::string_view name) const;
};
