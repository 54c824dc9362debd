#pragma once

#include <array>
#include <optional>
#include <string_view>

// The privacy permissions the suite deals with, each with the settings link that grants it on the system the
// suite first shipped on.
enum class VornSystemPermissionKind { accessibility, screenRecording, systemAudio };

inline constexpr std::array<VornSystemPermissionKind, 3> vornSystemPermissionKinds = {
    VornSystemPermissionKind::accessibility, VornSystemPermissionKind::screenRecording,
    VornSystemPermissionKind::systemAudio};

// The stored text, which is also the kind's identity ("screenRecording").
[[nodiscard]] std::string_view rawValue(VornSystemPermissionKind kind) noexcept;
// Exactly one of the three stored texts, case-sensitively; nothing otherwise.
[[nodiscard]] std::optional<VornSystemPermissionKind> vornSystemPermissionKindFromRaw(std::string_view text) noexcept;
[[nodiscard]] std::string_view settingsURL(VornSystemPermissionKind kind) noexcept;
