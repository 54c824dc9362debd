#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "vornkit/language/VornLanguage.h"

// What a piece of feedback is about. The raw values are the service's "type" field and the web page's "type"
// query item.
enum class VornFeedbackKind { bug, feature, newApp, general };

inline constexpr std::array<VornFeedbackKind, 4> allVornFeedbackKinds {
    VornFeedbackKind::bug, VornFeedbackKind::feature, VornFeedbackKind::newApp, VornFeedbackKind::general};

// "bug", "feature", "new_app", "general"
[[nodiscard]] std::string_view rawValue(VornFeedbackKind kind) noexcept;
// Exactly one of the four raw values; nothing otherwise.
[[nodiscard]] std::optional<VornFeedbackKind> vornFeedbackKindFromRaw(std::string_view text) noexcept;
// The name of the kind's symbol in the icon set ("ladybug.fill" ...).
[[nodiscard]] std::string_view symbolName(VornFeedbackKind kind) noexcept;
// "Bug Report" / "Hata Bildirimi" ... in `language`.
[[nodiscard]] std::string title(VornFeedbackKind kind, VornLanguage language);
