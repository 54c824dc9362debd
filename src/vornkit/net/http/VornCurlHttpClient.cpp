#include "vornkit/net/http/VornCurlHttpClient.h"

#include <chrono>
#include <memory>
#include <optional>

#include <curl/curl.h>

#include "vornkit/net/VornURL.h"
#include "vornkit/net/http/VornHttpError.h"
#include "vornkit/net/http/VornHttpLineSplitter.h"
#include "vornkit/net/http/VornHttpPolicy.h"
#include "vornkit/utilities/VornPlainText.h"

namespace {

// How often a waiting transfer looks at its cancellation flag.
constexpr int cancellationPollMilliseconds = 50;
constexpr long maximumRedirects = 5;

struct CurlGlobal {
    CurlGlobal() { curl_global_init(CURL_GLOBAL_DEFAULT); }
};

struct EasyDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct MultiDeleter {
    void operator()(CURLM* handle) const { curl_multi_cleanup(handle); }
};
struct ListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// Everything one exchange's callbacks share.
struct Exchange {
    CURL* handle = nullptr;
    const VornHttpRequest* request = nullptr;
    bool streaming = false;
    const VornHttpClient::HeadHandler* onHead = nullptr;
    const VornHttpClient::LineHandler* onLine = nullptr;

    VornHttpResponse response;
    bool headDelivered = false;
    std::optional<VornHttpLineSplitter> splitter;
    bool stoppedByHandler = false;
    bool errorBodyFull = false;
    std::optional<VornHttpError> failure; // a bound broken inside a callback
    std::exception_ptr handlerException;
    // When a byte last moved either way; the idle limit counts from here.
    std::chrono::steady_clock::time_point lastByte = std::chrono::steady_clock::now();
    curl_off_t bytesDown = 0;
    curl_off_t bytesUp = 0;

    void noteByte() { lastByte = std::chrono::steady_clock::now(); }

    bool isSuccessStatus() const { return response.isSuccess(); }

    void deliverHead()
    {
        if (headDelivered) {
            return;
        }
        headDelivered = true;
        long status = 0;
        curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
        response.status = static_cast<int>(status);
        if (streaming && onHead && *onHead) {
            (*onHead)(response.status, response.headers);
        }
        if (streaming && isSuccessStatus()) {
            splitter.emplace(request->maximumLineBytes);
        }
    }
};

std::string trimmed(std::string_view text)
{
    return std::string(VornPlainText::trimASCIIWhitespace(text));
}

std::size_t onHeaderLine(char* data, std::size_t size, std::size_t count, void* user)
{
    auto* exchange = static_cast<Exchange*>(user);
    exchange->noteByte();
    const std::string_view line(data, size * count);
    if (line.rfind("HTTP/", 0) == 0) {
        // A new status line (after 1xx or a redirect) starts a new header block.
        exchange->response.headers.entries.clear();
        return size * count;
    }
    const auto colon = line.find(':');
    if (colon != std::string_view::npos) {
        exchange->response.headers.add(trimmed(line.substr(0, colon)), trimmed(line.substr(colon + 1)));
    }
    return size * count;
}

std::size_t onBody(char* data, std::size_t size, std::size_t count, void* user)
{
    auto* exchange = static_cast<Exchange*>(user);
    exchange->noteByte();
    const std::size_t bytes = size * count;
    const std::string_view chunk(data, bytes);
    try {
        exchange->deliverHead();
        if (!exchange->isSuccessStatus()) {
            // An error reply is only ever shown in part: what follows the cap is not read.
            const std::size_t room = exchange->request->maximumErrorBodyBytes - exchange->response.body.size();
            exchange->response.body.append(chunk.substr(0, room));
            if (exchange->response.body.size() >= exchange->request->maximumErrorBodyBytes) {
                exchange->errorBodyFull = true;
                return 0;
            }
            return bytes;
        }
        if (!exchange->streaming) {
            if (exchange->response.body.size() + bytes > exchange->request->maximumBodyBytes) {
                exchange->failure.emplace(VornHttpError::Kind::bodyTooLarge,
                                          "over " + std::to_string(exchange->request->maximumBodyBytes) + " bytes");
                return 0;
            }
            exchange->response.body.append(chunk);
            return bytes;
        }
        if (!exchange->splitter->feed(chunk, *exchange->onLine)) {
            exchange->stoppedByHandler = true;
            return 0;
        }
        return bytes;
    } catch (const VornHttpError& error) {
        exchange->failure.emplace(error);
        return 0;
    } catch (...) {
        exchange->handlerException = std::current_exception();
        return 0;
    }
}

// Ends the transfer once no byte has moved for the request's idle limit. A slow reply that keeps coming is
// never cut, however few bytes a second it brings.
int onProgress(void* user, curl_off_t, curl_off_t downloaded, curl_off_t, curl_off_t uploaded)
{
    auto* exchange = static_cast<Exchange*>(user);
    if (downloaded != exchange->bytesDown || uploaded != exchange->bytesUp) {
        exchange->bytesDown = downloaded;
        exchange->bytesUp = uploaded;
        exchange->noteByte();
    }
    const auto idle = std::chrono::steady_clock::now() - exchange->lastByte;
    if (idle < exchange->request->idleTimeout) {
        return 0;
    }
    exchange->failure.emplace(VornHttpError::Kind::timedOut,
                              "no byte for " + std::to_string(exchange->request->idleTimeout.count()) + " ms");
    return 1;
}

VornHttpError translate(CURLcode code, const char* detail)
{
    const std::string text = detail != nullptr && detail[0] != '\0' ? detail : curl_easy_strerror(code);
    switch (code) {
    case CURLE_OPERATION_TIMEDOUT: return VornHttpError(VornHttpError::Kind::timedOut, text);
    case CURLE_COULDNT_CONNECT:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION: return VornHttpError(VornHttpError::Kind::connectFailed, text);
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT: return VornHttpError(VornHttpError::Kind::invalidURL, text);
    case CURLE_TOO_MANY_REDIRECTS: return VornHttpError(VornHttpError::Kind::transport, text);
    default: return VornHttpError(VornHttpError::Kind::transport, text);
    }
}

VornHttpResponse perform(const VornHttpRequest& request, bool streaming, const VornHttpClient::HeadHandler* onHead,
                         const VornHttpClient::LineHandler* onLine, const VornHttpCancellation* cancellation)
{
    static CurlGlobal global;
    VornHttpPolicy::requireAllowedURL(request.url);

    std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
    std::unique_ptr<CURLM, MultiDeleter> multi(curl_multi_init());
    if (!easy || !multi) {
        throw VornHttpError(VornHttpError::Kind::transport, "libcurl could not start");
    }
    Exchange exchange;
    exchange.handle = easy.get();
    exchange.request = &request;
    exchange.streaming = streaming;
    exchange.onHead = onHead;
    exchange.onLine = onLine;

    char errorText[CURL_ERROR_SIZE] = {};
    CURL* h = easy.get();
    curl_easy_setopt(h, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request.connectTimeout.count()));
    if (request.totalTimeout.count() > 0) {
        curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(request.totalTimeout.count()));
    }
    if (request.idleTimeout.count() > 0) {
        curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &onProgress);
        curl_easy_setopt(h, CURLOPT_XFERINFODATA, &exchange);
    }
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &onHeaderLine);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &exchange);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &onBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &exchange);
    if (!streaming) {
        // A compressed stream would hold lines back until the compressor flushes.
        curl_easy_setopt(h, CURLOPT_ACCEPT_ENCODING, "");
    }
    const bool follow = request.followRedirects && !request.carriesCredential;
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, follow ? 1L : 0L);
    if (follow) {
        curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "https");
        curl_easy_setopt(h, CURLOPT_MAXREDIRS, maximumRedirects);
    }
    // A proxy from the environment must not see loopback traffic (local model servers, callbacks).
    if (const auto url = VornURL::parse(request.url); url && url->host && VornHttpPolicy::isLoopbackHost(*url->host)) {
        curl_easy_setopt(h, CURLOPT_NOPROXY, "*");
    }
    if (request.method == "GET") {
        curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
    } else if (request.method == "POST") {
        curl_easy_setopt(h, CURLOPT_POST, 1L);
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
        curl_easy_setopt(h, CURLOPT_POSTFIELDS, request.body.data());
    } else {
        curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, request.method.c_str());
        if (!request.body.empty()) {
            curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
            curl_easy_setopt(h, CURLOPT_POSTFIELDS, request.body.data());
        }
    }
    curl_slist* rawList = nullptr;
    bool hasExpect = false;
    for (const auto& [name, value] : request.headers.entries) {
        rawList = curl_slist_append(rawList, (name + ": " + value).c_str());
        hasExpect = hasExpect || name == "Expect";
    }
    if (!hasExpect) {
        rawList = curl_slist_append(rawList, "Expect:");
    }
    std::unique_ptr<curl_slist, ListDeleter> headerList(rawList);
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headerList.get());

    curl_multi_add_handle(multi.get(), h);
    CURLcode result = CURLE_OK;
    bool cancelled = false;
    for (;;) {
        if (cancellation && cancellation->isCancelled()) {
            cancelled = true;
            break;
        }
        int running = 0;
        curl_multi_perform(multi.get(), &running);
        int queued = 0;
        bool done = false;
        while (CURLMsg* message = curl_multi_info_read(multi.get(), &queued)) {
            if (message->msg == CURLMSG_DONE) {
                result = message->data.result;
                done = true;
            }
        }
        if (done || running == 0) {
            break;
        }
        curl_multi_poll(multi.get(), nullptr, 0, cancellationPollMilliseconds, nullptr);
    }
    curl_multi_remove_handle(multi.get(), h);

    if (exchange.handlerException) {
        std::rethrow_exception(exchange.handlerException);
    }
    if (cancelled) {
        throw VornHttpError(VornHttpError::Kind::cancelled, {});
    }
    if (exchange.failure) {
        throw *exchange.failure;
    }
    if (result != CURLE_OK && !(result == CURLE_WRITE_ERROR && (exchange.stoppedByHandler || exchange.errorBodyFull))) {
        throw translate(result, errorText);
    }
    exchange.deliverHead();
    if (streaming && exchange.isSuccessStatus() && !exchange.stoppedByHandler && exchange.splitter) {
        exchange.splitter->finish(*onLine);
    }
    return std::move(exchange.response);
}

} // namespace

VornCurlHttpClient::VornCurlHttpClient() = default;

VornHttpResponse VornCurlHttpClient::send(const VornHttpRequest& request, const VornHttpCancellation* cancellation)
{
    return perform(request, false, nullptr, nullptr, cancellation);
}

VornHttpResponse VornCurlHttpClient::streamLines(const VornHttpRequest& request, const HeadHandler& onHead,
                                                 const LineHandler& onLine, const VornHttpCancellation* cancellation)
{
    return perform(request, true, &onHead, &onLine, cancellation);
}

VornCurlHttpClient& VornCurlHttpClient::shared()
{
    static VornCurlHttpClient client;
    return client;
}
