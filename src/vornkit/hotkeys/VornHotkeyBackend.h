#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "vornkit/hotkeys/VornHotkeyDescriptor.h"
#include "vornkit/hotkeys/VornHotkeyIdentity.h"

// The system's global hot-key service as the manager needs it. A backend delivers presses on the main thread
// to the one installed handler; a press whose identity could not be read is delivered as a null identity.
class VornHotkeyBackend {
public:
    using Handle = std::uint64_t;
    // Returns vornHotkeyEventHandled, or vornHotkeyEventNotHandled to let the system pass the event on.
    using PressHandler = std::function<std::int32_t(const VornHotkeyIdentity* identity)>;

    static constexpr std::int32_t vornHotkeyEventHandled = 0;
    static constexpr std::int32_t vornHotkeyEventNotHandled = -9874;

    virtual ~VornHotkeyBackend() = default;

    virtual void installHandler(PressHandler handler) = 0;
    // Grabs the combination for this process; nothing when the system refuses it (taken, reserved, no display).
    [[nodiscard]] virtual std::optional<Handle> registerHotkey(const VornHotkeyDescriptor& descriptor,
                                                               VornHotkeyIdentity identity) = 0;
    virtual void unregisterHotkey(Handle handle) = 0;
};
