#pragma once

#include <optional>
#include <string>
#include <vector>

#include "vornkit/feedback/VornFeedbackKind.h"
#include "vornkit/feedback/VornFeedbackReceipt.h"
#include "vornkit/feedback/VornFeedbackScreenshot.h"

// The form as the user has filled it; typed values are kept as typed (the service trims and checks them).
struct VornFeedbackSheetState {
    VornFeedbackKind kind = VornFeedbackKind::feature;
    std::string email;
    std::string senderName;
    std::string subject;
    std::string message;
    std::vector<VornFeedbackScreenshot> screenshots;
    bool isSubmitting = false;
    std::optional<std::string> errorMessage;
    std::optional<std::string> statusHint;
    std::optional<VornFeedbackReceipt> receipt;
};
