#pragma once

#include <string>

#include "vornkit/core/VornError.h"

// Failure of an HTTP exchange before a status could be judged by the caller: refused by policy, no
// connection, time-out, cancellation, or a reply larger than the request allows.
class VornHttpError : public VornError {
public:
    enum class Kind {
        invalidURL,     // the URL does not parse or has no host
        insecureURL,    // not https, and not http to a loopback address
        connectFailed,  // no connection (refused, unreachable, name not found, TLS failure)
        timedOut,
        cancelled,
        bodyTooLarge,
        lineTooLong,
        transport,      // any other transfer failure
    };

    VornHttpError(Kind kind, std::string detail);

    [[nodiscard]] Kind kind() const noexcept { return m_kind; }
    [[nodiscard]] std::string description() const override;

private:
    Kind m_kind;
};
