#pragma once

#include <optional>
#include <string>
#include <vector>

#include "vornkit/feedback/VornFeedbackKind.h"
#include "vornkit/feedback/VornFeedbackScreenshot.h"
#include "vornkit/language/VornLanguage.h"
#include "vornkit/version/VornAppVersion.h"

// One filled-in feedback form, as the in-app sheet hands it over. Values are as typed; `submit` trims them.
struct VornFeedbackSubmission {
    std::string appName;
    VornAppVersion version;
    VornFeedbackKind kind = VornFeedbackKind::feature;
    std::string email;
    std::string senderName;
    std::string subject;
    std::string message;
    std::vector<VornFeedbackScreenshot> screenshots;
    VornLanguage language = VornLanguage::en;
    std::optional<std::string> baseURL;
};
