#pragma once

#include <string>

#include "vornkit/net/http/VornHttpHeaders.h"

// A 2xx status: the only replies whose body is the answer asked for.
[[nodiscard]] constexpr bool vornIsSuccessStatus(int status) noexcept { return status >= 200 && status <= 299; }

// A finished reply: status, headers and the body as received.
struct VornHttpResponse {
    int status = 0;
    VornHttpHeaders headers;
    std::string body;

    [[nodiscard]] bool isSuccess() const noexcept { return vornIsSuccessStatus(status); }
};
