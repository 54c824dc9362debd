/*
 * Runs each HTTP exchange on its own libcurl easy handle, driven through a multi handle so that
 * the waiting loop can look at the cancellation flag. Both send and streamLines end in perform,
 * which sets the options, drives the transfer and then decides what to return or throw. The
 * callbacks for headers, body and progress share one Exchange on perform's stack. When the body or
 * progress callback ends a transfer, it records the cause there and returns an aborting value;
 * perform reads that record after the loop, ahead of libcurl's own result code.
 */
#include "vornkit/net/http/VornCurlHttpClient.h"

#include <chrono>
#include <memory>
#include <optional>

#include <curl/curl.h>

#include "vornkit/net/VornURL.h"
#include "vornkit/net/http/VornHttpError.h"
#include "vornkit/net/http/VornHttpLineSplitter.h"
#include "vornkit/net/http/VornHttpPolicy.h"
#include "vornkit/system/VornSharedLibrary.h"
#include "vornkit/utilities/VornPlainText.h"

namespace {

// How often a waiting transfer looks at its cancellation flag.
constexpr int cancellationPollMilliseconds = 50;
constexpr long maximumRedirects = 5;

// The libcurl functions this file calls. libcurl, and the TLS, Kerberos, LDAP and other libraries it pulls in,
// load at the first request, so a session that never goes online never maps them.
struct CurlFunctions {
    // decltype takes only the type of each function, so these members create no link-time
    // reference to libcurl. A further function needs a member here and a lookup in the
    // constructor.
    decltype(&curl_global_init) globalInit;
    decltype(&curl_easy_init) easyInit;
    decltype(&curl_easy_cleanup) easyCleanup;
    decltype(&curl_easy_setopt) easySetopt;
    decltype(&curl_easy_getinfo) easyGetinfo;
    decltype(&curl_easy_strerror) easyStrerror;
    decltype(&curl_multi_init) multiInit;
    decltype(&curl_multi_cleanup) multiCleanup;
    decltype(&curl_multi_add_handle) multiAddHandle;
    decltype(&curl_multi_remove_handle) multiRemoveHandle;
    decltype(&curl_multi_perform) multiPerform;
    decltype(&curl_multi_poll) multiPoll;
    decltype(&curl_multi_info_read) multiInfoRead;
    decltype(&curl_slist_append) slistAppend;
    decltype(&curl_slist_free_all) slistFreeAll;

    explicit CurlFunctions(const VornSharedLibrary& library)
        : globalInit(VORN_LIBRARY_FUNCTION(library, curl_global_init)),
          easyInit(VORN_LIBRARY_FUNCTION(library, curl_easy_init)),
          easyCleanup(VORN_LIBRARY_FUNCTION(library, curl_easy_cleanup)),
          easySetopt(VORN_LIBRARY_FUNCTION(library, curl_easy_setopt)),
          easyGetinfo(VORN_LIBRARY_FUNCTION(library, curl_easy_getinfo)),
          easyStrerror(VORN_LIBRARY_FUNCTION(library, curl_easy_strerror)),
          multiInit(VORN_LIBRARY_FUNCTION(library, curl_multi_init)),
          multiCleanup(VORN_LIBRARY_FUNCTION(library, curl_multi_cleanup)),
          multiAddHandle(VORN_LIBRARY_FUNCTION(library, curl_multi_add_handle)),
          multiRemoveHandle(VORN_LIBRARY_FUNCTION(library, curl_multi_remove_handle)),
          multiPerform(VORN_LIBRARY_FUNCTION(library, curl_multi_perform)),
          multiPoll(VORN_LIBRARY_FUNCTION(library, curl_multi_poll)),
          multiInfoRead(VORN_LIBRARY_FUNCTION(library, curl_multi_info_read)),
          slistAppend(VORN_LIBRARY_FUNCTION(library, curl_slist_append)),
          slistFreeAll(VORN_LIBRARY_FUNCTION(library, curl_slist_free_all))
    {
        // Once, before the first handle, under the same guard as the loading.
        globalInit(CURL_GLOBAL_DEFAULT);
    }
};

// The local static delays loading to the first call and shares one set of pointers between
// threads. A failed load becomes a VornHttpError, because callers of the client expect that type
// for a failed exchange.
const CurlFunctions& curlFunctions()
{
    static VornLazyLibrary<CurlFunctions> library("libcurl.so.4");
    try {
        return library.get();
    } catch (const VornSharedLibraryError& error) {
        throw VornHttpError(VornHttpError::Kind::transport, error.what());
    }
}

// The cleanup address is known only after loading, so the deleter carries it as data and the
// unique_ptr must be built with it. unique_ptr does not call its deleter for null, so a failed
// init needs no check here.
struct EasyDeleter {
    decltype(&curl_easy_cleanup) cleanup;
    void operator()(CURL* handle) const { cleanup(handle); }
};
struct MultiDeleter {
    decltype(&curl_multi_cleanup) cleanup;
    void operator()(CURLM* handle) const { cleanup(handle); }
};
struct ListDeleter {
    decltype(&curl_slist_free_all) freeAll;
    void operator()(curl_slist* list) const { freeAll(list); }
};

// Everything one exchange's callbacks share.
struct Exchange {
    // The pointers are borrowed from perform and its caller, which outlive the exchange. onHead
    // and onLine are null for send, so onLine may be followed only when streaming is true.
    const CurlFunctions* curl = nullptr;
    CURL* handle = nullptr;
    const VornHttpRequest* request = nullptr;
    bool streaming = false;
    const VornHttpClient::HeadHandler* onHead = nullptr;
    const VornHttpClient::LineHandler* onLine = nullptr;

    VornHttpResponse response;
    bool headDelivered = false;
    std::optional<VornHttpLineSplitter> splitter;
    // This flag and errorBodyFull mark a wanted early stop: libcurl then reports
    // CURLE_WRITE_ERROR, which perform takes as a normal end.
    bool stoppedByHandler = false;
    bool errorBodyFull = false;
    std::optional<VornHttpError> failure; // a bound broken inside a callback
    // Holds what a caller's handler threw, since an exception must not unwind through libcurl's C
    // frames; perform rethrows it after the loop.
    std::exception_ptr handlerException;
    // When a byte last moved either way; the idle limit counts from here.
    std::chrono::steady_clock::time_point lastByte = std::chrono::steady_clock::now();
    curl_off_t bytesDown = 0;
    curl_off_t bytesUp = 0;

    void noteByte() { lastByte = std::chrono::steady_clock::now(); }

    bool isSuccessStatus() const { return response.isSuccess(); }

    // Fixes the status and hands over the head once. onBody calls it for each chunk, and perform
    // calls it again after the transfer for replies that had no body. The splitter exists only
    // after this call, and only for a streamed success reply.
    void deliverHead()
    {
        if (headDelivered) {
            return;
        }
        headDelivered = true;
        long status = 0;
        curl->easyGetinfo(handle, CURLINFO_RESPONSE_CODE, &status);
        response.status = static_cast<int>(status);
        if (streaming && onHead && *onHead) {
            (*onHead)(response.status, response.headers);
        }
        if (streaming && isSuccessStatus()) {
            splitter.emplace(request->maximumLineBytes);
        }
    }
};

// Returns an owned copy, because the pieces of a header line point into libcurl's buffer, which is
// valid only during the callback.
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

// Takes a body chunk along one of three paths: an error reply is stored up to its cap, a plain
// success reply is stored within its bound, and a streamed one goes through the splitter.
// Returning 0 for a chunk makes libcurl stop; the field set just before says why.
std::size_t onBody(char* data, std::size_t size, std::size_t count, void* user)
{
    auto* exchange = static_cast<Exchange*>(user);
    exchange->noteByte();
    const std::size_t bytes = size * count;
    const std::string_view chunk(data, bytes);
    try {
        // Must come first, because the status test and the splitter below depend on it.
        exchange->deliverHead();
        if (!exchange->isSuccessStatus()) {
            // An error reply is only ever shown in part: what follows the cap is not read.
            const std::size_t room = exchange->request->maximumErrorBodyBytes - exchange->response.body.size();
            // With a cap of 1000 and 900 bytes stored, room is 100: a chunk of 300 adds its first
            // 100 and the transfer ends. The stored body never passes the cap, so the subtraction
            // cannot wrap.
            exchange->response.body.append(chunk.substr(0, room));
            if (exchange->response.body.size() >= exchange->request->maximumErrorBodyBytes) {
                exchange->errorBodyFull = true;
                return 0;
            }
            return bytes;
        }
        if (!exchange->streaming) {
            // Tested before appending, so a chunk that would pass the bound is not stored; a body
            // of exactly maximumBodyBytes is accepted. libcurl decodes compressed replies before
            // this callback, so decoded bytes are counted.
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
    // libcurl also calls this when nothing has moved, so only a changed total counts as activity.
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

// Prefers the message libcurl left in the error buffer and falls back to its general text for the
// code when that buffer is empty.
VornHttpError translate(const CurlFunctions& curl, CURLcode code, const char* detail)
{
    const std::string text = detail != nullptr && detail[0] != '\0' ? detail : curl.easyStrerror(code);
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
    // Checked first, so a refused URL neither loads libcurl nor opens a connection.
    VornHttpPolicy::requireAllowedURL(request.url);
    const CurlFunctions& curl = curlFunctions();

    std::unique_ptr<CURL, EasyDeleter> easy(curl.easyInit(), EasyDeleter {curl.easyCleanup});
    std::unique_ptr<CURLM, MultiDeleter> multi(curl.multiInit(), MultiDeleter {curl.multiCleanup});
    if (!easy || !multi) {
        throw VornHttpError(VornHttpError::Kind::transport, "libcurl could not start");
    }
    Exchange exchange;
    exchange.curl = &curl;
    exchange.handle = easy.get();
    exchange.request = &request;
    exchange.streaming = streaming;
    exchange.onHead = onHead;
    exchange.onLine = onLine;

    // libcurl keeps this pointer and writes to it during the transfer, so the buffer must live
    // until the loop has ended.
    char errorText[CURL_ERROR_SIZE] = {};
    CURL* h = easy.get();
    curl.easySetopt(h, CURLOPT_URL, request.url.c_str());
    curl.easySetopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    // Keeps libcurl from using signals for time-outs, which do not suit a process with several
    // threads.
    curl.easySetopt(h, CURLOPT_NOSIGNAL, 1L);
    curl.easySetopt(h, CURLOPT_ERRORBUFFER, errorText);
    curl.easySetopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request.connectTimeout.count()));
    // Zero means no limit, here and for the idle time below. The total limit ends an exchange even
    // while bytes still arrive.
    if (request.totalTimeout.count() > 0) {
        curl.easySetopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(request.totalTimeout.count()));
    }
    if (request.idleTimeout.count() > 0) {
        curl.easySetopt(h, CURLOPT_NOPROGRESS, 0L);
        curl.easySetopt(h, CURLOPT_XFERINFOFUNCTION, &onProgress);
        curl.easySetopt(h, CURLOPT_XFERINFODATA, &exchange);
    }
    curl.easySetopt(h, CURLOPT_HEADERFUNCTION, &onHeaderLine);
    curl.easySetopt(h, CURLOPT_HEADERDATA, &exchange);
    curl.easySetopt(h, CURLOPT_WRITEFUNCTION, &onBody);
    curl.easySetopt(h, CURLOPT_WRITEDATA, &exchange);
    if (!streaming) {
        // A compressed stream would hold lines back until the compressor flushes.
        curl.easySetopt(h, CURLOPT_ACCEPT_ENCODING, "");
    }
    // A redirect that is not followed comes back as an ordinary reply with its 3xx status. The
    // choice rests on the carriesCredential flag; the headers are not searched for a credential.
    const bool follow = request.followRedirects && !request.carriesCredential;
    curl.easySetopt(h, CURLOPT_FOLLOWLOCATION, follow ? 1L : 0L);
    if (follow) {
        curl.easySetopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "https");
        curl.easySetopt(h, CURLOPT_MAXREDIRS, maximumRedirects);
    }
    // A proxy from the environment must not see loopback traffic (local model servers, callbacks).
    if (const auto url = VornURL::parse(request.url); url && url->host && VornHttpPolicy::isLoopbackHost(*url->host)) {
        curl.easySetopt(h, CURLOPT_NOPROXY, "*");
    }
    if (request.method == "GET") {
        curl.easySetopt(h, CURLOPT_HTTPGET, 1L);
    } else if (request.method == "POST") {
        curl.easySetopt(h, CURLOPT_POST, 1L);
        // The explicit size lets the body hold zero bytes. libcurl does not copy POSTFIELDS, so
        // request.body must stay unchanged until the transfer ends.
        curl.easySetopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
        curl.easySetopt(h, CURLOPT_POSTFIELDS, request.body.data());
    } else {
        curl.easySetopt(h, CURLOPT_CUSTOMREQUEST, request.method.c_str());
        if (!request.body.empty()) {
            curl.easySetopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
            curl.easySetopt(h, CURLOPT_POSTFIELDS, request.body.data());
        }
    }
    curl_slist* rawList = nullptr;
    bool hasExpect = false;
    for (const auto& [name, value] : request.headers.entries) {
        rawList = curl.slistAppend(rawList, (name + ": " + value).c_str());
        hasExpect = hasExpect || name == "Expect";
    }
    if (!hasExpect) {
        // A name with nothing after the colon makes libcurl leave out the "Expect: 100-continue"
        // it may add to larger uploads, and with it the wait for an interim reply.
        rawList = curl.slistAppend(rawList, "Expect:");
    }
    std::unique_ptr<curl_slist, ListDeleter> headerList(rawList, ListDeleter {curl.slistFreeAll});
    curl.easySetopt(h, CURLOPT_HTTPHEADER, headerList.get());

    curl.multiAddHandle(multi.get(), h);
    CURLcode result = CURLE_OK;
    bool cancelled = false;
    // Each turn checks the flag, moves the data that is ready, collects a result and then waits
    // for socket activity or at most 50 ms. A cancel is therefore noticed within about that time,
    // unless a handler is still running.
    for (;;) {
        if (cancellation && cancellation->isCancelled()) {
            cancelled = true;
            break;
        }
        int running = 0;
        curl.multiPerform(multi.get(), &running);
        int queued = 0;
        bool done = false;
        while (CURLMsg* message = curl.multiInfoRead(multi.get(), &queued)) {
            if (message->msg == CURLMSG_DONE) {
                result = message->data.result;
                done = true;
            }
        }
        if (done || running == 0) {
            break;
        }
        curl.multiPoll(multi.get(), nullptr, 0, cancellationPollMilliseconds, nullptr);
    }
    curl.multiRemoveHandle(multi.get(), h);

    // The order of these checks matters: a stop made by a callback also appears as a libcurl
    // error, so the recorded cause has to win over the general code.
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
        throw translate(curl, result, errorText);
    }
    exchange.deliverHead();
    // A last line without a line end is still pending in the splitter. The handler's answer is
    // ignored here, as nothing is left to read.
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
    // Plain pointers to the handlers are enough, because perform returns only after the last
    // callback.
    return perform(request, true, &onHead, &onLine, cancellation);
}

VornCurlHttpClient& VornCurlHttpClient::shared()
{
    static VornCurlHttpClient client;
    return client;
}
