#pragma once

#include <cstdint>
#include <optional>

// Tells a held key's auto-repeat from a new press. Without detectable auto-repeat an X server repeats a held
// key as a release followed by a press carrying the same timestamp; that press is no new keystroke.
class VornHotkeyRepeatFilter {
public:
    // A key went up at `time` (server milliseconds).
    void released(std::uint32_t keycode, std::uint32_t time) noexcept;
    // A key went down at `time`: true for a new keystroke, false for an auto-repeat of the held key.
    [[nodiscard]] bool isNewPress(std::uint32_t keycode, std::uint32_t time) noexcept;

private:
    struct Release {
        std::uint32_t keycode;
        std::uint32_t time;
    };
    std::optional<Release> m_lastRelease;
};
