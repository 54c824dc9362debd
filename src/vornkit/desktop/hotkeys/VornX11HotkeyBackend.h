#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include "vornkit/hotkeys/VornHotkeyBackend.h"
#include "vornkit/hotkeys/VornHotkeyRepeatFilter.h"

class QSocketNotifier;

// Global hot keys on X11: each combination is a passive key grab on the root window, taken once for every
// combination of the lock modifiers (Caps Lock, Num Lock, Scroll Lock) so the key works whatever locks are on.
// A grab that another client already holds is a refusal, and the grabs taken before it are released.
// Presses are read from the X connection by a socket notifier, so they arrive on the thread that owns the
// backend (the main thread, which needs a running Qt event loop). Holding a combination acts once: the
// server's auto-repeat (a release and a press with the same timestamp) is not a new press. Without an X display, or in a Wayland
// session, every registration is refused.
class VornX11HotkeyBackend final : public VornHotkeyBackend {
public:
    // Connects to $DISPLAY unless the session is Wayland or has no display.
    VornX11HotkeyBackend();
    // Connects to the named display (nothing: $DISPLAY), whatever the session type says.
    explicit VornX11HotkeyBackend(const std::optional<std::string>& displayName);
    VornX11HotkeyBackend(const VornX11HotkeyBackend&) = delete;
    VornX11HotkeyBackend& operator=(const VornX11HotkeyBackend&) = delete;
    // Releases every grab and closes the connection.
    ~VornX11HotkeyBackend() override;

    [[nodiscard]] bool isConnected() const noexcept;

    void installHandler(PressHandler handler) override;
    [[nodiscard]] std::optional<Handle> registerHotkey(const VornHotkeyDescriptor& descriptor,
                                                       VornHotkeyIdentity identity) override;
    void unregisterHotkey(Handle handle) override;

    // Makes a round trip to the X server and delivers every press it had sent before answering.
    void synchronize();

private:
    struct Grab {
        std::uint8_t keycode;
        std::uint16_t modifiers;
    };
    struct Registration {
        VornHotkeyIdentity identity;
        VornHotkeyDescriptor descriptor;
        std::uint16_t modifiers;
        std::vector<std::uint8_t> keycodes;
        std::vector<Grab> grabs;
    };
    struct ModifierMasks {
        std::uint16_t alt = 0;
        std::uint16_t super = 0;
        std::uint16_t numLock = 0;
        std::uint16_t scrollLock = 0;
    };

    void connectTo(const char* displayName);
    void readModifierMasks();
    [[nodiscard]] std::optional<std::uint16_t> xModifiers(std::uint32_t carbonModifiers) const;
    [[nodiscard]] std::vector<std::uint16_t> lockVariants() const;
    void ungrab(const std::vector<Grab>& grabs);
    void readEvents();
    void scheduleRead();
    void dispatch(const xcb_generic_event_t* event);

    xcb_connection_t* m_connection = nullptr;
    std::uint32_t m_root = 0;
    xcb_key_symbols_t* m_symbols = nullptr;
    std::unique_ptr<QSocketNotifier> m_notifier;
    ModifierMasks m_masks;
    PressHandler m_handler;
    // A held combination acts once, not on every auto-repeat.
    VornHotkeyRepeatFilter m_repeats;
    std::map<Handle, Registration> m_registrations;
    Handle m_nextHandle = 1;
};
