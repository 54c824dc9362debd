/*
 * Splits a URL into its parts, or gives nothing when a part is malformed. `parse` takes off the
 * scheme, the fragment, the query and the authority in that order, and what remains is the path.
 * Pieces are cut at their delimiters before they are percent-decoded, so an escaped delimiter such
 * as %40 or %26 stays data. The two lookups then search the decoded query items in their order in
 * the URL.
 */
#include "vornkit/net/VornURL.h"
#include "vornkit/net/VornPercent.h"

#include <charconv>

#include "vornkit/utilities/VornPlainText.h"

namespace {

[[nodiscard]] bool isAlpha(char c) noexcept { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
[[nodiscard]] bool isDigit(char c) noexcept { return c >= '0' && c <= '9'; }

// A letter must come first, so "h2+x" passes while "2h" and an empty scheme are refused.
[[nodiscard]] bool isValidScheme(std::string_view scheme) noexcept
{
    if (scheme.empty() || !isAlpha(scheme.front())) {
        return false;
    }
    for (const char c : scheme) {
        if (!isAlpha(c) && !isDigit(c) && c != '+' && c != '-' && c != '.') {
            return false;
        }
    }
    return true;
}

// A URL is printable ASCII without spaces; anything else would have had to be escaped.
[[nodiscard]] bool hasOnlyURLBytes(std::string_view text) noexcept
{
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte >= 0x7F) {
            return false;
        }
    }
    return true;
}

struct Authority {
    std::optional<std::string> user;
    std::string host;
    std::optional<std::uint16_t> port;
};

[[nodiscard]] std::optional<Authority> splitAuthority(std::string_view authority)
{
    Authority result;
    // The last '@' ends the user part, and a password is not split off: "ann:pw@host" gives the
    // user "ann:pw".
    if (const auto at = authority.rfind('@'); at != std::string_view::npos) {
        auto user = VornPercent::decode(authority.substr(0, at));
        if (!user) {
            return std::nullopt;
        }
        result.user = std::move(*user);
        authority.remove_prefix(at + 1);
    }
    // A port follows the last ':' unless that colon sits inside an IPv6 literal's brackets.
    const auto colon = authority.rfind(':');
    const auto bracket = authority.rfind(']');
    // In "[::1]:8080" the last colon (5) lies behind the bracket (4), so the port is 8080. In
    // "[::1]" it lies before it (2), so there is no port. The host keeps its brackets in both
    // cases.
    if (colon != std::string_view::npos && (bracket == std::string_view::npos || colon > bracket)) {
        const std::string_view digits = authority.substr(colon + 1);
        // "host:" is accepted: the colon is dropped and the port stays unset.
        if (!digits.empty()) {
            unsigned value = 0;
            const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
            const bool whole = ec == std::errc{} && end == digits.data() + digits.size();
            // The digits must be used up and fit 16 bits, so "80a" and "65536" fail the whole URL,
            // while 0 is allowed.
            if (!whole || value > 65535 || !isDigit(digits.front())) {
                return std::nullopt;
            }
            result.port = static_cast<std::uint16_t>(value);
        }
        authority = authority.substr(0, colon);
    }
    auto host = VornPercent::decode(authority);
    if (!host) {
        return std::nullopt;
    }
    result.host = std::move(*host);
    return result;
}

[[nodiscard]] std::optional<std::vector<VornURLQueryItem>> splitQuery(std::string_view query)
{
    std::vector<VornURLQueryItem> items;
    while (!query.empty()) {
        const auto amp = query.find('&');
        const std::string_view segment = query.substr(0, amp);
        query = amp == std::string_view::npos ? std::string_view{} : query.substr(amp + 1);
        // Empty segments are dropped, so "a=1&&b=2&" gives two items.
        if (segment.empty()) {
            continue;
        }
        VornURLQueryItem item;
        // Only the first '=' separates, so "a=1=2" has the value "1=2". A segment without '=' is
        // all name, and its value is left unassigned, unlike "a=", which assigns an empty text.
        const auto eq = segment.find('=');
        auto name = VornPercent::decode(segment.substr(0, eq));
        if (!name) {
            return std::nullopt;
        }
        item.name = std::move(*name);
        if (eq != std::string_view::npos) {
            auto value = VornPercent::decode(segment.substr(eq + 1));
            if (!value) {
                return std::nullopt;
            }
            item.value = std::move(*value);
        }
        items.push_back(std::move(item));
    }
    return items;
}

} // namespace

std::optional<VornURL> VornURL::parse(std::string_view text)
{
    if (!hasOnlyURLBytes(text)) {
        return std::nullopt;
    }
    const auto colon = text.find(':');
    if (colon == std::string_view::npos || !isValidScheme(text.substr(0, colon))) {
        return std::nullopt;
    }
    VornURL url;
    url.scheme = VornPlainText::asciiLower(text.substr(0, colon));
    std::string_view rest = text.substr(colon + 1);

    // The fragment goes first because it may itself hold '?' or '/': in "x:/p#a?b" the fragment is
    // "a?b" and there is no query.
    if (const auto hash = rest.find('#'); hash != std::string_view::npos) {
        auto fragment = VornPercent::decode(rest.substr(hash + 1));
        if (!fragment) {
            return std::nullopt;
        }
        url.fragment = std::move(*fragment);
        rest = rest.substr(0, hash);
    }
    if (const auto question = rest.find('?'); question != std::string_view::npos) {
        const std::string_view query = rest.substr(question + 1);
        auto items = splitQuery(query);
        if (!items) {
            return std::nullopt;
        }
        // Kept as written, still encoded, beside the decoded items.
        url.query = std::string(query);
        url.queryItems = std::move(*items);
        rest = rest.substr(0, question);
    }
    if (rest.starts_with("//")) {
        rest.remove_prefix(2);
        const auto slash = rest.find('/');
        auto authority = splitAuthority(rest.substr(0, slash));
        if (!authority) {
            return std::nullopt;
        }
        url.user = std::move(authority->user);
        url.host = std::move(authority->host);
        url.port = authority->port;
        rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash);
    }
    // Without "//" all of the rest is path, as in "mailto:a@b". Decoding turns %2F into '/', so
    // the result no longer tells it from a separator.
    auto path = VornPercent::decode(rest);
    if (!path) {
        return std::nullopt;
    }
    url.path = std::move(*path);
    return url;
}

// With a repeated name the first item decides, whatever the later ones hold. Names are compared
// decoded and with case.
std::optional<std::string> VornURL::firstQueryValue(std::string_view name) const
{
    for (const auto& item : queryItems) {
        if (item.name == name) {
            return item.value;
        }
    }
    return std::nullopt;
}

bool VornURL::hasQueryItem(std::string_view name) const
{
    for (const auto& item : queryItems) {
        if (item.name == name) {
            return true;
        }
    }
    return false;
}
