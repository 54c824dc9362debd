#pragma once

#include <chrono>
#include <cstddef>
#include <string>

#include "vornkit/net/http/VornHttpHeaders.h"

// One request of the framework's HTTP client, shared by every network service.
struct VornHttpRequest {
    static constexpr std::size_t defaultMaximumBodyBytes = 16U * 1024U * 1024U;
    static constexpr std::size_t defaultMaximumLineBytes = 1024U * 1024U;
    static constexpr std::size_t defaultMaximumErrorBodyBytes = 8192U;

    std::string method = "GET";
    std::string url;
    VornHttpHeaders headers;
    std::string body;
    std::chrono::milliseconds connectTimeout{10000};
    // The whole exchange ends with `timedOut` after this long; zero sets no such bound.
    std::chrono::milliseconds totalTimeout{60000};
    // The exchange ends with `timedOut` once no byte at all has moved for this long (waiting for the reply
    // included), however long it has run and however slowly bytes come. Zero: no idle bound.
    std::chrono::milliseconds idleTimeout{0};
    // A reply body past this size ends the request with `bodyTooLarge`.
    std::size_t maximumBodyBytes = defaultMaximumBodyBytes;
    // Streaming: a line past this size ends the request with `lineTooLong`.
    std::size_t maximumLineBytes = defaultMaximumLineBytes;
    // How much of an error reply (status outside 200..299) is kept; the rest is not read.
    std::size_t maximumErrorBodyBytes = defaultMaximumErrorBodyBytes;
    // Redirects are followed only to https, and never for a request that carries a key or token.
    bool followRedirects = false;
    // The request carries a key or token (an Authorization header, for instance).
    bool carriesCredential = false;
};
