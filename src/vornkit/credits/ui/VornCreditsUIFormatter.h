#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "vornkit/language/VornLanguage.h"

// What a budget-limit field holds: rejected input (`valid` false), no limit (`valid` with no value) or a limit.
struct VornLimitInput {
    bool valid = false;
    std::optional<double> value;
    bool operator==(const VornLimitInput&) const = default;
};

// Credit amounts, sizes and budget limits as the credits and AI settings views show them. Separators come from
// the interface language handed in, never from the process locale; the plain-number texts always use ".".
namespace VornCreditsUIFormatter {

// A credit amount without unit: whole credits from 100 up, else up to one or two fraction digits; negative
// and non-finite amounts show as 0.
[[nodiscard]] std::string formatCredits(double value, VornLanguage language);
// "1.5 GB" from 2^30 bytes up, else "512 MB" (units of 2^20); the empty text for 0 and below.
[[nodiscard]] std::string formatBytes(std::int64_t bytes);
// Reads a budget-limit field: blank or 0 means no limit; a comma is a decimal point; inner spaces are ignored.
[[nodiscard]] VornLimitInput parseLimitInput(std::string_view text);
// The text a budget-limit field is filled with for `value`; empty for no limit.
[[nodiscard]] std::string editableNumberText(std::optional<double> value);

} // namespace VornCreditsUIFormatter
