#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vornkit/feedback/VornFeedbackError.h"
#include "vornkit/feedback/VornFeedbackKind.h"
#include "vornkit/feedback/VornFeedbackReceipt.h"
#include "vornkit/feedback/VornFeedbackScreenshot.h"
#include "vornkit/feedback/VornFeedbackSubmission.h"
#include "vornkit/language/VornLanguage.h"
#include "vornkit/version/VornAppVersion.h"

class VornHttpClient;
class VornHttpCancellation;
class VornURLOpener;

// The framework's client of the maker's feedback site: the web feedback page's address, and the in-app
// submission posted as multipart/form-data to "<base>/api/v1/feedback". Keeps no state; every call reads the
// environment and the user defaults anew.
namespace VornFeedbackService {

inline constexpr std::string_view defaultBaseURL = "https://zarquelon.com";
inline constexpr std::string_view defaultHost = VornFeedbackError::serviceHost;
inline constexpr std::string_view baseURLDefaultsKey = "com.zarquelon.feedbackBaseURL";
inline constexpr std::string_view baseURLEnvironmentVariable = "ZARQUELON_FEEDBACK_BASE_URL";
inline constexpr std::string_view submissionPath = "/api/v1/feedback";
inline constexpr std::size_t maxScreenshots = 5;
inline constexpr std::size_t maxScreenshotBytes = 5U * 1024U * 1024U;
inline constexpr int maxScreenshotMegabytes = static_cast<int>(maxScreenshotBytes / (1024U * 1024U));
inline constexpr std::chrono::milliseconds requestTimeout{25000};
// The service answers with a short JSON object; anything longer is not read.
inline constexpr std::size_t maximumReplyBytes = 64U * 1024U;
inline constexpr std::size_t minimumEmailCharacters = 5;
inline constexpr std::size_t minimumMessageCharacters = 10;
inline constexpr std::size_t minimumSubjectCharacters = 3;
inline constexpr std::string_view fallbackReferenceCode = "VORN-FB-OK";

// The first usable of: `override`, the environment variable, the user default, `defaultBaseURL`. A candidate is
// usable when it is not empty once white space is trimmed; the result also loses every "/" at both ends.
[[nodiscard]] std::string resolvedBaseURL(const std::optional<std::string>& override);
// A base the framework may talk to: https anywhere, plain http on the loopback interface only.
[[nodiscard]] bool isAllowedBaseURL(std::string_view base);
// The name lower-cased, keeping only letters, marks and digits of any script ("Password Vault-2.0" gives
// "passwordvault20").
[[nodiscard]] std::string normalizedAppSlug(std::string_view appName);
// "Linux <kernel release> (<machine>)", from uname.
[[nodiscard]] std::string currentOSDescription();
[[nodiscard]] std::string osDescription(std::string_view kernelRelease, std::string_view machine);

// The web feedback page for the app with kind, source, system, app and version in the query; nothing when the
// base is not an allowed address or does not form one.
[[nodiscard]] std::optional<std::string> webFeedbackURL(std::string_view appName, const VornAppVersion& version,
                                                        VornFeedbackKind kind, VornLanguage language,
                                                        const std::optional<std::string>& baseURL);
// Opens that page in the browser; does nothing when there is no address.
void openInBrowser(std::string_view appName, const VornAppVersion& version, VornFeedbackKind kind,
                   VornLanguage language, const std::optional<std::string>& baseURL, VornURLOpener& opener);

// The first non-empty (trimmed) of the display name, the bundle name and the process's name; `fallback` as
// given when all are empty.
[[nodiscard]] std::string resolvedCurrentAppName(const std::optional<std::string>& displayName,
                                                 const std::optional<std::string>& bundleName,
                                                 std::string_view fallback);

// The multipart body: one part per field with a non-empty value, then one per screenshot, then the closing
// line. Header values of a screenshot part never carry CR or LF (nor a double quote in the file name).
[[nodiscard]] std::string buildMultipartBody(std::string_view boundary,
                                             const std::vector<std::pair<std::string, std::string>>& fields,
                                             const std::vector<VornFeedbackScreenshot>& screenshots);

// The outcome of a reply: a receipt for a status of 200 to 299 (defaults fill what the body lacks); otherwise
// throws VornFeedbackError(serverRejected) with the body's "message" or "HTTP <status>". Throws nothing else.
[[nodiscard]] VornFeedbackReceipt interpretReply(int status, std::string_view body, std::size_t screenshotsSent,
                                                 VornLanguage language);

// Checks the form (throwing before anything is sent), posts it and reads the reply. Throws VornFeedbackError
// only; a transport failure is `networkFailure`.
[[nodiscard]] VornFeedbackReceipt submit(const VornFeedbackSubmission& submission, VornHttpClient& client,
                                         const VornHttpCancellation* cancellation = nullptr,
                                         std::chrono::milliseconds timeout = requestTimeout);

} // namespace VornFeedbackService
