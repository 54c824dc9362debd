#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "vornkit/hotkeys/VornHotkeyBackend.h"
#include "vornkit/hotkeys/VornHotkeyDescriptor.h"
#include "vornkit/hotkeys/VornHotkeyIdentity.h"

// Registers global key combinations with an action each and runs the matching action on the main thread when
// one is pressed. Used only from the main thread. Ids start at 1, are used up even by refused registrations and
// never come back within the manager's life.
class VornGlobalHotkeyManager {
public:
    using Action = std::function<void()>;
    // Runs a task later, asynchronously, on the main thread.
    using MainThreadScheduler = std::function<void(std::function<void()>)>;

    // Installs the press handler on the backend at once.
    VornGlobalHotkeyManager(std::unique_ptr<VornHotkeyBackend> backend, MainThreadScheduler scheduleOnMain);
    VornGlobalHotkeyManager(const VornGlobalHotkeyManager&) = delete;
    VornGlobalHotkeyManager& operator=(const VornGlobalHotkeyManager&) = delete;
    ~VornGlobalHotkeyManager();

    // The new registration's id, or nothing when the system refused the combination.
    [[nodiscard]] std::optional<std::uint32_t> registerHotkey(const VornHotkeyDescriptor& descriptor, Action action);
    void unregister(std::uint32_t id);
    // Releases every combination; numbering continues where it was.
    void unregisterAll();

    // The installed handler: checks the identity and schedules the registration's action on the main thread.
    [[nodiscard]] std::int32_t handleHotkeyEvent(const VornHotkeyIdentity* identity);

private:
    // Shared with scheduled tasks so that a task outliving the manager finds no action instead of a dangling one.
    struct Actions {
        std::map<std::uint32_t, Action> handlers;
    };

    std::uint32_t m_nextID = 1;
    std::map<std::uint32_t, VornHotkeyBackend::Handle> m_hotKeyRefs;
    std::shared_ptr<Actions> m_actions = std::make_shared<Actions>();
    std::unique_ptr<VornHotkeyBackend> m_backend;
    MainThreadScheduler m_scheduleOnMain;
};
