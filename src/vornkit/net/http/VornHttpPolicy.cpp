/*
 * Decides which URLs may be requested and whether two URLs share an origin, working on the parts
 * VornURL::parse returns. Host names are compared in lower case, and a loopback host is recognised
 * from its text alone, without a name lookup.
 */
#include "vornkit/net/http/VornHttpPolicy.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <string>

#include "vornkit/net/VornURL.h"
#include "vornkit/net/http/VornHttpError.h"

namespace VornHttpPolicy {

namespace {

std::string lowered(std::string_view text)
{
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

bool isIPv4Loopback(std::string_view host)
{
    int parts = 0;
    std::size_t position = 0;
    int first = -1;
    while (position <= host.size()) {
        const std::size_t dot = std::min(host.find('.', position), host.size());
        const std::string_view part = host.substr(position, dot - position);
        if (part.empty() || part.size() > 3) {
            return false;
        }
        int value = 0;
        const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
        if (error != std::errc() || end != part.data() + part.size() || value > 255) {
            return false;
        }
        if (parts == 0) {
            first = value;
        }
        ++parts;
        position = dot + 1;
    }
    return parts == 4 && first == 127;
}

std::uint16_t effectivePort(const VornURL& url)
{
    if (url.port) {
        return *url.port;
    }
    return url.scheme == "https" ? 443 : 80;
}

} // namespace

bool isLoopbackHost(std::string_view host)
{
    const std::string name = lowered(host);
    return name == "localhost" || name == "::1" || name == "[::1]" || isIPv4Loopback(name);
}

void requireAllowedURL(std::string_view url)
{
    const auto parsed = VornURL::parse(url);
    if (!parsed || !parsed->host || parsed->host->empty()) {
        throw VornHttpError(VornHttpError::Kind::invalidURL, {});
    }
    if (parsed->scheme == "https") {
        return;
    }
    if (parsed->scheme == "http" && isLoopbackHost(*parsed->host)) {
        return;
    }
    throw VornHttpError(VornHttpError::Kind::insecureURL, "scheme " + parsed->scheme);
}

bool sameOrigin(std::string_view a, std::string_view b)
{
    const auto left = VornURL::parse(a);
    const auto right = VornURL::parse(b);
    // A URL that does not parse or has no host matches nothing, not even itself.
    if (!left || !right || !left->host || !right->host) {
        return false;
    }
    return left->scheme == right->scheme && lowered(*left->host) == lowered(*right->host) &&
           effectivePort(*left) == effectivePort(*right);
}

} // namespace VornHttpPolicy
