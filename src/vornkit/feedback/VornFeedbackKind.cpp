#include "vornkit/feedback/VornFeedbackKind.h"

#include "vornkit/core/VornEnumFromRaw.h"
#include "vornkit/language/VornText.h"

std::string_view rawValue(VornFeedbackKind kind) noexcept
{
    switch (kind) {
    case VornFeedbackKind::bug: return "bug";
    case VornFeedbackKind::feature: return "feature";
    case VornFeedbackKind::newApp: return "new_app";
    case VornFeedbackKind::general: return "general";
    }
    return "general";
}

std::optional<VornFeedbackKind> vornFeedbackKindFromRaw(std::string_view text) noexcept
{
    return vornEnumFromRaw<VornFeedbackKind>(
        allVornFeedbackKinds, text,
        [](VornFeedbackKind value) { return rawValue(value); });
}

std::string_view symbolName(VornFeedbackKind kind) noexcept
{
    switch (kind) {
    case VornFeedbackKind::bug: return "ladybug.fill";
    case VornFeedbackKind::feature: return "sparkles";
    case VornFeedbackKind::newApp: return "lightbulb.fill";
    case VornFeedbackKind::general: return "bubble.left.and.bubble.right.fill";
    }
    return "bubble.left.and.bubble.right.fill";
}

std::string title(VornFeedbackKind kind, VornLanguage language)
{
    switch (kind) {
    case VornFeedbackKind::bug: return vornText("Bug Report", "Hata Bildirimi", language);
    case VornFeedbackKind::feature: return vornText("Feature & Improvement", "Özellik & İyileştirme", language);
    case VornFeedbackKind::newApp: return vornText("New App Idea", "Yeni Program Fikri", language);
    case VornFeedbackKind::general: return vornText("General Feedback", "Genel Görüş", language);
    }
    return {};
}
