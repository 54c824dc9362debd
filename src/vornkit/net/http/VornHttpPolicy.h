#pragma once

#include <string_view>

// Which addresses the framework's HTTP client may reach: https anywhere, plain http only on the loopback
// interface (local model servers, the sign-in callback, test servers).
namespace VornHttpPolicy {

// "localhost", 127.0.0.0/8 and ::1 (with or without brackets).
[[nodiscard]] bool isLoopbackHost(std::string_view host);
// Throws VornHttpError(invalidURL) for a URL without scheme or host, VornHttpError(insecureURL) for any
// scheme other than https, except http to a loopback host.
void requireAllowedURL(std::string_view url);
// Scheme, host (letter case ignored) and port of two URLs are the same; false when either does not parse.
[[nodiscard]] bool sameOrigin(std::string_view a, std::string_view b);

} // namespace VornHttpPolicy
