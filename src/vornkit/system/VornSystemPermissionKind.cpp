/*
 * Maps permission kinds to fixed texts and parses the raw names back. The returned views point at
 * string literals, so callers may keep them without copying.
 */
#include "vornkit/system/VornSystemPermissionKind.h"

#include "vornkit/core/VornEnumFromRaw.h"

std::string_view rawValue(VornSystemPermissionKind kind) noexcept
{
    // Without a default label the compiler can warn when a new kind has no case here.
    switch (kind) {
    case VornSystemPermissionKind::accessibility:
        return "accessibility";
    case VornSystemPermissionKind::screenRecording:
        return "screenRecording";
    case VornSystemPermissionKind::systemAudio:
        return "systemAudio";
    }
    return {}; // unreachable
}

std::optional<VornSystemPermissionKind> vornSystemPermissionKindFromRaw(std::string_view text) noexcept
{
    // Compares against rawValue() itself, so the names are spelled once and parsing cannot drift
    // from writing.
    return vornEnumFromRaw<VornSystemPermissionKind>(
        vornSystemPermissionKinds, text,
        [](VornSystemPermissionKind value) { return rawValue(value); });
}

std::string_view settingsURL(VornSystemPermissionKind kind) noexcept
{
    switch (kind) {
    case VornSystemPermissionKind::accessibility:
        return "x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility";
    case VornSystemPermissionKind::screenRecording:
        return "x-apple.systempreferences:com.apple.preference.security?Privacy_ScreenCapture";
    case VornSystemPermissionKind::systemAudio:
        return "x-apple.systempreferences:com.apple.preference.security?Privacy_AudioCapture";
    }
    return {}; // unreachable
}
