#include "vornkit/hotkeys/VornGlobalHotkeyManager.h"

#include <stdexcept>
#include <utility>

VornGlobalHotkeyManager::VornGlobalHotkeyManager(std::unique_ptr<VornHotkeyBackend> backend,
                                                 MainThreadScheduler scheduleOnMain)
    : m_backend(std::move(backend)), m_scheduleOnMain(std::move(scheduleOnMain))
{
    if (!m_backend || !m_scheduleOnMain) {
        throw std::logic_error("VornGlobalHotkeyManager needs a backend and a main-thread scheduler");
    }
    m_backend->installHandler([this](const VornHotkeyIdentity* identity) { return handleHotkeyEvent(identity); });
}

// The backend goes with the manager: on this system its grabs and its connection cannot outlive the handler
// that refers to the manager.
VornGlobalHotkeyManager::~VornGlobalHotkeyManager() = default;

std::optional<std::uint32_t> VornGlobalHotkeyManager::registerHotkey(const VornHotkeyDescriptor& descriptor,
                                                                     Action action)
{
    const std::uint32_t id = m_nextID++;
    const auto handle = m_backend->registerHotkey(descriptor, VornHotkeyIdentity{VornHotkeyIdentity::vornSignature, id});
    if (!handle) {
        return std::nullopt;
    }
    m_hotKeyRefs[id] = *handle;
    m_actions->handlers[id] = std::move(action);
    return id;
}

void VornGlobalHotkeyManager::unregister(std::uint32_t id)
{
    if (const auto found = m_hotKeyRefs.find(id); found != m_hotKeyRefs.end()) {
        const auto handle = found->second;
        m_hotKeyRefs.erase(found);
        m_backend->unregisterHotkey(handle);
    }
    m_actions->handlers.erase(id);
}

void VornGlobalHotkeyManager::unregisterAll()
{
    for (const auto& [id, handle] : m_hotKeyRefs) {
        m_backend->unregisterHotkey(handle);
    }
    m_hotKeyRefs.clear();
    m_actions->handlers.clear();
}

std::int32_t VornGlobalHotkeyManager::handleHotkeyEvent(const VornHotkeyIdentity* identity)
{
    if (identity == nullptr || identity->signature != VornHotkeyIdentity::vornSignature) {
        return VornHotkeyBackend::vornHotkeyEventNotHandled;
    }
    // The action runs after the handler has returned; it is looked up only then, so one unregistered in between
    // does not run.
    m_scheduleOnMain([actions = std::weak_ptr<Actions>(m_actions), id = identity->id] {
        const auto live = actions.lock();
        if (!live) {
            return;
        }
        const auto found = live->handlers.find(id);
        if (found == live->handlers.end() || !found->second) {
            return;
        }
        // A copy: the action may unregister itself.
        const Action action = found->second;
        action();
    });
    return VornHotkeyBackend::vornHotkeyEventHandled;
}
