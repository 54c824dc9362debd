#include "vornkit/feedback/VornFeedbackError.h"

#include "vornkit/feedback/VornFeedbackService.h"
#include "vornkit/localization/VornText.h"

namespace {

std::string logText(VornFeedbackError::Kind kind, int number)
{
    // The detail may be a server's text; the log line names the case only.
    switch (kind) {
    case VornFeedbackError::Kind::tooManyScreenshots: return "feedback: more than " + std::to_string(number) + " screenshots";
    case VornFeedbackError::Kind::screenshotTooLarge: return "feedback: screenshot above " + std::to_string(number) + " MB";
    case VornFeedbackError::Kind::serverRejected: return "feedback: rejected by the server";
    case VornFeedbackError::Kind::networkFailure: return "feedback: network failure";
    case VornFeedbackError::Kind::invalidEndpoint: return "feedback: invalid endpoint";
    case VornFeedbackError::Kind::invalidEmail: return "feedback: invalid e-mail";
    case VornFeedbackError::Kind::messageTooShort: return "feedback: message too short";
    }
    return "feedback: error";
}

} // namespace

VornFeedbackError::VornFeedbackError(Kind kind, int number, std::string detail)
    : VornError(logText(kind, number)), m_kind(kind), m_number(number), m_detail(std::move(detail))
{
}

VornFeedbackError VornFeedbackError::tooManyScreenshots(int max) { return {Kind::tooManyScreenshots, max, {}}; }
VornFeedbackError VornFeedbackError::screenshotTooLarge(int maxMB) { return {Kind::screenshotTooLarge, maxMB, {}}; }
VornFeedbackError VornFeedbackError::serverRejected(std::string detail) { return {Kind::serverRejected, 0, std::move(detail)}; }
VornFeedbackError VornFeedbackError::networkFailure(std::string detail) { return {Kind::networkFailure, 0, std::move(detail)}; }
VornFeedbackError VornFeedbackError::invalidEndpoint() { return {Kind::invalidEndpoint, 0, {}}; }
VornFeedbackError VornFeedbackError::invalidEmail() { return {Kind::invalidEmail, 0, {}}; }
VornFeedbackError VornFeedbackError::messageTooShort() { return {Kind::messageTooShort, 0, {}}; }

std::string VornFeedbackError::localizedDescription(VornLanguage language) const
{
    const std::string n = std::to_string(m_number);
    const std::string host(VornFeedbackService::defaultHost);
    switch (m_kind) {
    case Kind::tooManyScreenshots:
        return vornText("You can attach up to " + n + " screenshots.",
                        "En fazla " + n + " ekran görüntüsü ekleyebilirsiniz.", language);
    case Kind::screenshotTooLarge:
        return vornText("Each screenshot must be smaller than " + n + " MB.",
                        "Her ekran görüntüsü en fazla " + n + " MB olabilir.", language);
    case Kind::serverRejected: return m_detail;
    case Kind::networkFailure:
        return vornText("Could not reach " + host + " (" + m_detail +
                            "). You can open the feedback page in your browser instead.",
                        host + " adresine ulaşılamadı (" + m_detail +
                            "). Dilerseniz tarayıcıdan göndermeyi deneyebilirsiniz.",
                        language);
    case Kind::invalidEndpoint:
        return vornText("Feedback server address could not be resolved.",
                        "Geri bildirim sunucu adresi çözümlenemedi.", language);
    case Kind::invalidEmail:
        return vornText("Please enter a valid email address.", "Lütfen geçerli bir e-posta adresi girin.", language);
    case Kind::messageTooShort:
        return vornText("Please write a bit more detail (at least 10 characters).",
                        "Lütfen en az 10 karakterlik kısa bir açıklama yazın.", language);
    }
    return {};
}

std::string VornFeedbackError::description() const
{
    return localizedDescription(VornLanguages::current());
}
