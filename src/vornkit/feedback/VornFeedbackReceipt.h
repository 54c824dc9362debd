#pragma once

#include <cstdint>
#include <string>

// What the service answered to an accepted submission.
struct VornFeedbackReceipt {
    std::string referenceCode;
    std::int64_t attachmentsCount = 0;
    std::string message;

    bool operator==(const VornFeedbackReceipt&) const = default;
};
