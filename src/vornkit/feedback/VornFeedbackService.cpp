/*
 * Builds the address of the web feedback page and posts in-app submissions, turning each reply
 * into a receipt or an error. Both paths resolve the base, check the address and describe the app
 * and system through the same helpers. `submit` checks the form first, then the address, then
 * builds the fields and the multipart body, sends one request and hands the reply to
 * `interpretReply`. Optional data that is missing is left out of the query or body instead of
 * being sent empty.
 */
#include "vornkit/feedback/VornFeedbackService.h"

#include <sys/utsname.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include "vornkit/defaults/VornUserDefaults.h"
#include "vornkit/json/VornJson.h"
#include "vornkit/localization/VornGraphemeText.h"
#include "vornkit/language/VornText.h"
#include "vornkit/net/VornURL.h"
#include "vornkit/net/VornPercent.h"
#include "vornkit/net/http/VornHttpClient.h"
#include "vornkit/net/http/VornHttpError.h"
#include "vornkit/net/http/VornHttpPolicy.h"
#include "vornkit/system/VornURLOpener.h"
#include "vornkit/utilities/VornPlainText.h"

namespace VornFeedbackService {

namespace {

// Multipart delimiters and part headers end in CR LF, not in a bare LF.
constexpr std::string_view crlf = "\r\n";
// Query values keep the characters a query may carry unescaped, except the item separators "&", "=" and "+".
constexpr std::string_view queryValueAllowed =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~!$'()*,;:@/?";

// Callers append paths that begin with "/", so stripping the slashes at the end of a candidate
// keeps a double slash out of the joined address.
std::optional<std::string> usableCandidate(const std::optional<std::string>& candidate)
{
    if (!candidate) {
        return std::nullopt;
    }
    std::string_view trimmed = VornPlainText::trimWhitespaceAndNewlines(*candidate);
    if (trimmed.empty()) {
        return std::nullopt;
    }
    // Both loops test for empty first because a value made only of slashes is used up here, and
    // front() or back() on an empty view is undefined.
    while (!trimmed.empty() && trimmed.front() == '/') {
        trimmed.remove_prefix(1);
    }
    while (!trimmed.empty() && trimmed.back() == '/') {
        trimmed.remove_suffix(1);
    }
    return std::string(trimmed);
}

std::optional<std::string> environmentValue(std::string_view name)
{
    // getenv needs a terminated string, which a string_view does not promise, hence the temporary.
    // The result is copied because later changes to the environment may overwrite it.
    const char* value = std::getenv(std::string(name).c_str());
    if (value == nullptr) {
        return std::nullopt;
    }
    return std::string(value);
}

// Header values are one line: a name typed by a caller must not start a header of its own.
std::string withoutControlCharacters(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        // Where char is signed, the bytes of non-ASCII UTF-8 text are negative and would fail the
        // 0x20 test; the cast keeps such letters in the name.
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte != 0x7F) {
            out.push_back(c);
        }
    }
    return out;
}

std::string trimmed(std::string_view text)
{
    return std::string(VornPlainText::trimWhitespaceAndNewlines(text));
}

std::string defaultThanks(VornLanguage language)
{
    return vornText("Thank you! Your feedback has been received.", "Teşekkürler! Geri bildiriminiz bize ulaştı.",
                    language);
}

// The reply's JSON object, or nothing for an empty, malformed or non-object body.
std::optional<VornJson::Json> replyObject(std::string_view body)
{
    try {
        VornJson::Json json = VornJson::parse(body);
        if (json.is_object()) {
            return json;
        }
    } catch (const VornJson::Error&) {
        // Not JSON: the caller falls back to its defaults.
    }
    return std::nullopt;
}

// A missing key and a value of another type both give nothing, so a caller has one case to handle
// and the conversion is reached only for strings.
std::optional<std::string> stringMember(const VornJson::Json& object, const char* key)
{
    const auto found = object.find(key);
    if (found != object.end() && found->is_string()) {
        return found->get<std::string>();
    }
    return std::nullopt;
}

} // namespace

// Sources are read one at a time, so the environment and the user defaults are not consulted once
// an earlier candidate is usable. The result is not checked here; callers pass the address they
// build from it to isAllowedBaseURL.
std::string resolvedBaseURL(const std::optional<std::string>& override)
{
    if (auto value = usableCandidate(override)) {
        return *value;
    }
    if (auto value = usableCandidate(environmentValue(baseURLEnvironmentVariable))) {
        return *value;
    }
    if (auto value = usableCandidate(VornUserDefaults::standard().string(baseURLDefaultsKey))) {
        return *value;
    }
    return std::string(defaultBaseURL);
}

// Also used on full addresses, not just bases. The policy reports a refusal by throwing, which is
// turned into false here; an address without a host is refused before the policy is asked.
bool isAllowedBaseURL(std::string_view base)
{
    const auto parsed = VornURL::parse(base);
    if (!parsed || !parsed->host || parsed->host->empty()) {
        return false;
    }
    try {
        VornHttpPolicy::requireAllowedURL(base);
    } catch (const VornHttpError&) {
        return false;
    }
    return true;
}

std::string normalizedAppSlug(std::string_view appName)
{
    icu::UnicodeString text = icu::UnicodeString::fromUTF8(icu::StringPiece(appName.data(), static_cast<int32_t>(appName.size())));
    // The root locale keeps the slug the same on every system: under Turkish rules "I" would
    // become a dotless "ı" instead of "i".
    text.toLower(icu::Locale::getRoot());
    icu::UnicodeString kept;
    for (int32_t i = 0; i < text.length();) {
        const UChar32 c = text.char32At(i);
        // The number mask covers more than decimal digits, so a character such as "½" is kept. A
        // name made only of symbols gives an empty slug, which both users of the slug then leave
        // out.
        if ((U_GET_GC_MASK(c) & (U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK)) != 0) {
            kept.append(c);
        }
        // Moves by a whole code point. Adding 1 would land inside a surrogate pair and test half a
        // character.
        i = text.moveIndex32(i, 1);
    }
    std::string out;
    kept.toUTF8String(out);
    return out;
}

std::string osDescription(std::string_view kernelRelease, std::string_view machine)
{
    return "Linux " + std::string(kernelRelease) + " (" + std::string(machine) + ")";
}

std::string currentOSDescription()
{
    struct utsname names {};
    // A failed uname still gives a description, "Linux unknown (unknown)", so the report can go
    // out.
    if (uname(&names) != 0) {
        return osDescription("unknown", "unknown");
    }
    return osDescription(names.release, names.machine);
}

std::optional<std::string> webFeedbackURL(std::string_view appName, const VornAppVersion& version,
                                          VornFeedbackKind kind, VornLanguage language,
                                          const std::optional<std::string>& baseURL)
{
    const std::string base = resolvedBaseURL(baseURL);
    // Turkish has a translated path of its own; other languages share one pattern that starts with
    // their raw value.
    const std::string path =
        language == VornLanguage::tr ? std::string("/tr/geri-bildirim") : "/" + std::string(rawValue(language)) + "/feedback";
    std::string address = base + path;
    // The page's own query replaces whatever query or fragment the base carried.
    address = address.substr(0, address.find_first_of("?#"));
    if (!isAllowedBaseURL(address)) {
        return std::nullopt;
    }

    std::vector<std::pair<std::string, std::string>> items {
        {"type", std::string(rawValue(kind))},
        {"source", "desktop_app"},
        {"os", currentOSDescription()},
    };
    if (std::string slug = normalizedAppSlug(appName); !slug.empty()) {
        items.emplace_back("app", std::move(slug));
    }
    if (!version.shortVersion.empty()) {
        items.emplace_back("version", version.shortVersion);
    }
    // The first item follows "?" and later ones "&", as in "?type=bug&source=desktop_app". Values
    // are encoded one by one, so an "&" inside a version cannot begin a new item.
    char separator = '?';
    for (const auto& [name, value] : items) {
        address += separator;
        address += name;
        address += '=';
        address += VornPercent::encode(value, queryValueAllowed);
        separator = '&';
    }
    return address;
}

void openInBrowser(std::string_view appName, const VornAppVersion& version, VornFeedbackKind kind,
                   VornLanguage language, const std::optional<std::string>& baseURL, VornURLOpener& opener)
{
    if (const auto address = webFeedbackURL(appName, version, kind, language, baseURL)) {
        opener.open(*address);
    }
}

std::string resolvedCurrentAppName(const std::optional<std::string>& displayName,
                                   const std::optional<std::string>& bundleName, std::string_view fallback)
{
    // program_invocation_short_name is glibc's name of the running process without its directory.
    // A display name of spaces only is passed over like a missing one.
    for (const auto& candidate : {displayName, bundleName, std::optional<std::string>(program_invocation_short_name)}) {
        if (candidate) {
            if (std::string value = trimmed(*candidate); !value.empty()) {
                return value;
            }
        }
    }
    return std::string(fallback);
}

// With boundary "B", an email field becomes the line "--B", its Content-Disposition line, an empty
// line and the value. Field names are written as given, so they must hold no quotes or line
// breaks; `submit` passes fixed ones. The boundary must not occur in a value or an image, and
// nothing here checks for that.
std::string buildMultipartBody(std::string_view boundary, const std::vector<std::pair<std::string, std::string>>& fields,
                               const std::vector<VornFeedbackScreenshot>& screenshots)
{
    std::string body;
    for (const auto& [name, value] : fields) {
        if (value.empty()) {
            continue;
        }
        body.append("--").append(boundary).append(crlf);
        body.append("Content-Disposition: form-data; name=\"").append(name).append("\"").append(crlf).append(crlf);
        body.append(value).append(crlf);
    }
    for (const VornFeedbackScreenshot& shot : screenshots) {
        body.append("--").append(boundary).append(crlf);
        body.append("Content-Disposition: form-data; name=\"screenshots[]\"; filename=\"")
            .append(VornPlainText::removing(shot.filename, "\"\r\n"))
            .append("\"")
            .append(crlf);
        body.append("Content-Type: ").append(VornPlainText::removing(shot.mimeType, "\r\n")).append(crlf).append(crlf);
        // The image bytes go in raw; append uses the string's length, so zero bytes inside the
        // data do not cut it short.
        body.append(shot.data).append(crlf);
    }
    // The two extra hyphens after the boundary mark the end of the body; without them a reader
    // would expect another part.
    body.append("--").append(boundary).append("--").append(crlf);
    return body;
}

VornFeedbackReceipt interpretReply(int status, std::string_view body, std::size_t screenshotsSent,
                                   VornLanguage language)
{
    const std::optional<VornJson::Json> object = replyObject(body);
    // Any status outside 200 to 299 is a refusal, redirects included: 302 without a usable message
    // gives "HTTP 302".
    if (status < 200 || status > 299) {
        if (object) {
            if (auto message = stringMember(*object, "message"); message && !message->empty()) {
                throw VornFeedbackError::serverRejected(std::move(*message));
            }
        }
        throw VornFeedbackError::serverRejected("HTTP " + std::to_string(status));
    }

    // Starts from defaults that are replaced one by one, so an accepted reply with an empty body
    // still gives a full receipt: the fallback code, the number of screenshots sent and the thanks
    // text.
    VornFeedbackReceipt receipt {std::string(fallbackReferenceCode), static_cast<std::int64_t>(screenshotsSent),
                                 defaultThanks(language)};
    if (object) {
        if (auto code = stringMember(*object, "reference_code")) {
            receipt.referenceCode = std::move(*code);
        }
        if (const auto count = object->find("attachments_count"); count != object->end()) {
            if (count->is_number_unsigned()) {
                // A count above INT64_MAX has no signed equivalent, so the number of screenshots
                // sent stays in place. The same holds for a count that is not an integer.
                if (count->get<std::uint64_t>() <= static_cast<std::uint64_t>(INT64_MAX)) {
                    receipt.attachmentsCount = static_cast<std::int64_t>(count->get<std::uint64_t>());
                }
            } else if (count->is_number_integer()) {
                receipt.attachmentsCount = count->get<std::int64_t>();
            }
        }
        if (auto message = stringMember(*object, "message")) {
            receipt.message = std::move(*message);
        }
    }
    return receipt;
}

VornFeedbackReceipt submit(const VornFeedbackSubmission& submission, VornHttpClient& client,
                           const VornHttpCancellation* cancellation, std::chrono::milliseconds timeout)
{
    const std::string email = trimmed(submission.email);
    if (email.find('@') == std::string::npos || email.find('.') == std::string::npos ||
        VornGraphemeText::countOf(email) < minimumEmailCharacters) {
        throw VornFeedbackError::invalidEmail();
    }
    const std::string message = trimmed(submission.message);
    // Counts what a reader sees as characters, not bytes, after trimming: ten spaces count as
    // none, and a "ğ" of two bytes counts as one.
    if (VornGraphemeText::countOf(message) < minimumMessageCharacters) {
        throw VornFeedbackError::messageTooShort();
    }
    if (submission.screenshots.size() > maxScreenshots) {
        throw VornFeedbackError::tooManyScreenshots(static_cast<int>(maxScreenshots));
    }
    for (const VornFeedbackScreenshot& shot : submission.screenshots) {
        // The limit itself is allowed: 5 * 1024 * 1024 = 5242880 bytes pass, one byte more throws.
        if (shot.data.size() > maxScreenshotBytes) {
            throw VornFeedbackError::screenshotTooLarge(maxScreenshotMegabytes);
        }
    }
    const std::string endpoint = resolvedBaseURL(submission.baseURL) + std::string(submissionPath);
    if (!isAllowedBaseURL(endpoint)) {
        throw VornFeedbackError::invalidEndpoint();
    }

    // A random part makes a clash with the content of the message or images practically
    // impossible. The same string must appear in the Content-Type header below, or the server
    // cannot split the body.
    const std::string boundary = "VornFeedback-" + VornUUID::random().string();
    std::string subject = trimmed(submission.subject);
    // A subject of fewer than 3 characters is replaced, not refused: "Hi" becomes the app name, a
    // dash and the title of the kind.
    if (VornGraphemeText::countOf(subject) < minimumSubjectCharacters) {
        subject = submission.appName + " — " + title(submission.kind, submission.language);
    }
    const std::vector<std::pair<std::string, std::string>> fields {
        {"type", std::string(rawValue(submission.kind))},
        {"program_slug", submission.kind == VornFeedbackKind::newApp ? std::string("new_app")
                                                                     : normalizedAppSlug(submission.appName)},
        {"program_name", submission.appName},
        {"email", email},
        {"sender_name", trimmed(submission.senderName)},
        {"subject", subject},
        {"message", message},
        {"app_version", submission.version.shortVersion},
        {"os_info", currentOSDescription()},
        {"locale", std::string(rawValue(submission.language))},
        {"source", "desktop_app"},
    };

    VornHttpRequest request;
    request.method = "POST";
    request.url = endpoint;
    request.body = buildMultipartBody(boundary, fields, submission.screenshots);
    request.headers.add("Content-Type", "multipart/form-data; boundary=" + boundary);
    request.headers.add("Accept", "application/json");
    request.headers.add("User-Agent", "ZarquelOn/" + withoutControlCharacters(submission.appName) + " VornKit");
    request.totalTimeout = timeout;
    // A short timeout from the caller also shortens the connection phase; a longer one leaves the
    // request's own limit as it is.
    request.connectTimeout = std::min(request.connectTimeout, timeout);
    request.maximumBodyBytes = maximumReplyBytes;
    // Only this endpoint passed isAllowedBaseURL; a followed redirect would lead to an address
    // that has not been checked.
    request.followRedirects = false;

    VornHttpResponse response;
    try {
        response = client.send(request, cancellation);
    } catch (const VornHttpError& error) {
        // The client's description becomes the {detail} of the text shown to the user.
        throw VornFeedbackError::networkFailure(error.description());
    }
    return interpretReply(response.status, response.body, submission.screenshots.size(), submission.language);
}

} // namespace VornFeedbackService
