#pragma once

#include "vornkit/net/http/VornHttpClient.h"

// The HTTP client over libcurl. Each exchange gets its own handle, so one client may serve several threads.
// Only http and https are spoken; the address must pass VornHttpPolicy before anything is sent; a request
// that carries a credential never follows a redirect, and others follow at most five, to https only.
class VornCurlHttpClient final : public VornHttpClient {
public:
    VornCurlHttpClient();

    [[nodiscard]] VornHttpResponse send(const VornHttpRequest& request,
                                        const VornHttpCancellation* cancellation = nullptr) override;
    VornHttpResponse streamLines(const VornHttpRequest& request, const HeadHandler& onHead, const LineHandler& onLine,
                                 const VornHttpCancellation* cancellation = nullptr) override;

    // The process-wide client for wiring at the program's edge.
    [[nodiscard]] static VornCurlHttpClient& shared();
};
