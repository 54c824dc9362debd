/*
 * Maps each kind of submission failure to its texts and builds the errors through named factories.
 * An error keeps its kind, a number and a detail; the factories fill the parts a kind has no use
 * for with 0 or an empty string. The log line is made once in the constructor, while the user's
 * text is put together on each call from the same table row, in the language asked for.
 */
#include "vornkit/feedback/VornFeedbackError.h"

#include <array>

#include "vornkit/core/VornErrorTable.h"

namespace {

using FeedbackErrorKind = VornFeedbackError::Kind;
using FeedbackErrorRow = VornErrorCaseRow<FeedbackErrorKind>;

// {number} is the allowed count or size, {host} the feedback service, {detail} why the exchange failed or the
// service's own message. The detail may be a server's text, so log lines name the case only.
constexpr std::array<FeedbackErrorRow, 7> feedbackErrorRows {{
    {FeedbackErrorKind::tooManyScreenshots, "tooManyScreenshots", "more than {number} screenshots",
     "You can attach up to {number} screenshots.", "En fazla {number} ekran görüntüsü ekleyebilirsiniz."},
    {FeedbackErrorKind::screenshotTooLarge, "screenshotTooLarge", "screenshot above {number} MB",
     "Each screenshot must be smaller than {number} MB.", "Her ekran görüntüsü en fazla {number} MB olabilir."},
    {FeedbackErrorKind::serverRejected, "serverRejected", "rejected by the server", "{detail}", "{detail}"},
    {FeedbackErrorKind::networkFailure, "networkFailure", "network failure",
     "Could not reach {host} ({detail}). You can open the feedback page in your browser instead.",
     "{host} adresine ulaşılamadı ({detail}). Dilerseniz tarayıcıdan göndermeyi deneyebilirsiniz."},
    {FeedbackErrorKind::invalidEndpoint, "invalidEndpoint", "invalid endpoint",
     "Feedback server address could not be resolved.", "Geri bildirim sunucu adresi çözümlenemedi."},
    {FeedbackErrorKind::invalidEmail, "invalidEmail", "invalid e-mail", "Please enter a valid email address.",
     "Lütfen geçerli bir e-posta adresi girin."},
    {FeedbackErrorKind::messageTooShort, "messageTooShort", "message too short",
     "Please write a bit more detail (at least 10 characters).",
     "Lütfen en az 10 karakterlik kısa bir açıklama yazın."},
}};
// A table that fails this check does not compile.
static_assert(vornErrorTableIsWhole(feedbackErrorRows));

[[nodiscard]] const FeedbackErrorRow& feedbackErrorRow(FeedbackErrorKind kind)
{
    return vornErrorRow<FeedbackErrorKind>(feedbackErrorRows, kind);
}

} // namespace

// Only the number is handed to the log line; a {detail} placeholder in a log column would have
// nothing to fill it.
VornFeedbackError::VornFeedbackError(Kind kind, int number, std::string detail)
    : VornError("feedback: " + vornErrorLogLine(feedbackErrorRow(kind), {{"number", std::to_string(number)}})),
      m_kind(kind), m_number(number), m_detail(std::move(detail))
{
}

// The braces call the private constructor, which has to stay non-explicit for this form to
// compile. A maximum of 5 gives the English text "You can attach up to 5 screenshots."
VornFeedbackError VornFeedbackError::tooManyScreenshots(int max) { return {Kind::tooManyScreenshots, max, {}}; }
VornFeedbackError VornFeedbackError::screenshotTooLarge(int maxMB) { return {Kind::screenshotTooLarge, maxMB, {}}; }
VornFeedbackError VornFeedbackError::serverRejected(std::string detail) { return {Kind::serverRejected, 0, std::move(detail)}; }
VornFeedbackError VornFeedbackError::networkFailure(std::string detail) { return {Kind::networkFailure, 0, std::move(detail)}; }
VornFeedbackError VornFeedbackError::invalidEndpoint() { return {Kind::invalidEndpoint, 0, {}}; }
VornFeedbackError VornFeedbackError::invalidEmail() { return {Kind::invalidEmail, 0, {}}; }
VornFeedbackError VornFeedbackError::messageTooShort() { return {Kind::messageTooShort, 0, {}}; }

// All three values are passed for every kind, and the row's text uses those it names:
// serverRejected is the detail alone, so "HTTP 503" reads the same in both languages.
std::string VornFeedbackError::localizedDescription(VornLanguage language) const
{
    return vornErrorText(feedbackErrorRow(m_kind), language,
                         {{"number", std::to_string(m_number)},
                          {"host", serviceHost},
                          {"detail", m_detail}});
}

std::string VornFeedbackError::description() const
{
    return localizedDescription(VornLanguages::current());
}
