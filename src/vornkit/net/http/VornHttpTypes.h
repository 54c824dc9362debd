#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Request and response records of the framework's HTTP client, shared by every network service.

// Header list in the order given; names compare without regard to letter case.
struct VornHttpHeaders {
    std::vector<std::pair<std::string, std::string>> entries;

    void add(std::string name, std::string value) { entries.emplace_back(std::move(name), std::move(value)); }
    // The first header of that name, or nothing.
    [[nodiscard]] std::optional<std::string> value(std::string_view name) const;
    bool operator==(const VornHttpHeaders&) const = default;
};

struct VornHttpRequest {
    static constexpr std::size_t defaultMaximumBodyBytes = 16U * 1024U * 1024U;
    static constexpr std::size_t defaultMaximumLineBytes = 1024U * 1024U;
    static constexpr std::size_t defaultMaximumErrorBodyBytes = 8192U;

    std::string method = "GET";
    std::string url;
    VornHttpHeaders headers;
    std::string body;
    std::chrono::milliseconds connectTimeout{10000};
    std::chrono::milliseconds totalTimeout{60000};
    // A reply body past this size ends the request with `bodyTooLarge`.
    std::size_t maximumBodyBytes = defaultMaximumBodyBytes;
    // Streaming: a line past this size ends the request with `lineTooLong`.
    std::size_t maximumLineBytes = defaultMaximumLineBytes;
    // Streaming: how much of an error reply (status outside 200..299) is kept.
    std::size_t maximumErrorBodyBytes = defaultMaximumErrorBodyBytes;
    // Redirects are followed only to https, and never for a request that carries a key or token.
    bool followRedirects = false;
    // The request carries a key or token (an Authorization header, for instance).
    bool carriesCredential = false;
};

// A 2xx status: the only replies whose body is the answer asked for.
[[nodiscard]] constexpr bool vornIsSuccessStatus(int status) noexcept { return status >= 200 && status <= 299; }

struct VornHttpResponse {
    int status = 0;
    VornHttpHeaders headers;
    std::string body;

    [[nodiscard]] bool isSuccess() const noexcept { return vornIsSuccessStatus(status); }
};

// Asks a running request to stop; may be set from any thread. Shared between the caller and the request.
class VornHttpCancellation {
public:
    void cancel() noexcept { m_cancelled->store(true); }
    [[nodiscard]] bool isCancelled() const noexcept { return m_cancelled->load(); }

private:
    std::shared_ptr<std::atomic<bool>> m_cancelled = std::make_shared<std::atomic<bool>>(false);
};
