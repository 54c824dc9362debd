#pragma once

#include <functional>
#include <string_view>

#include "vornkit/net/http/VornHttpCancellation.h"
#include "vornkit/net/http/VornHttpHeaders.h"
#include "vornkit/net/http/VornHttpRequest.h"
#include "vornkit/net/http/VornHttpResponse.h"

// The port every network service of the framework talks through. The real one is VornCurlHttpClient; tests
// may substitute their own. Every failure to exchange a request is a VornHttpError; a reply of any status is
// returned, not thrown.
class VornHttpClient {
public:
    using HeadHandler = std::function<void(int status, const VornHttpHeaders& headers)>;
    using LineHandler = std::function<bool(std::string_view line)>; // false: stop reading, no error

    virtual ~VornHttpClient() = default;

    // The whole exchange; the body is bounded by the request's `maximumBodyBytes`, and for a status outside 200
    // to 299 only its first `maximumErrorBodyBytes` are read and returned.
    [[nodiscard]] virtual VornHttpResponse send(const VornHttpRequest& request,
                                                const VornHttpCancellation* cancellation = nullptr) = 0;

    // Streams the reply. `onHead` is called once the status and headers are known. For a status of 200 to
    // 299 each body line goes to `onLine` as soon as it is complete (the returned body stays empty); for any
    // other status no line is delivered and the first `maximumErrorBodyBytes` of the body are returned.
    // Cancellation ends the exchange with VornHttpError(cancelled).
    virtual VornHttpResponse streamLines(const VornHttpRequest& request, const HeadHandler& onHead,
                                         const LineHandler& onLine,
                                         const VornHttpCancellation* cancellation = nullptr) = 0;
};
