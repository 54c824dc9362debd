/*
 * Remembers the latest release and compares the next press with it.
 */
#include "vornkit/hotkeys/VornHotkeyRepeatFilter.h"

void VornHotkeyRepeatFilter::released(std::uint32_t keycode, std::uint32_t time) noexcept
{
    m_lastRelease = Release {keycode, time};
}

bool VornHotkeyRepeatFilter::isNewPress(std::uint32_t keycode, std::uint32_t time) noexcept
{
    const bool repeat = m_lastRelease.has_value() && m_lastRelease->keycode == keycode && m_lastRelease->time == time;
    // Either way the release is spent, so it can cancel one press at most.
    m_lastRelease.reset();
    return !repeat;
}
