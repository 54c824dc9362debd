#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "vornkit/notifications/VornNotification.h"

// In-process notification centre. Observers are called synchronously on the posting thread, in the order they
// were added, without the centre's lock held, so an observer may add or remove observers or post again. An
// observer removed while a post is under way on another thread may still receive that one notification.
class VornNotificationCenter {
public:
    using Observer = std::function<void(const VornNotification&)>;

    // Identifies one registration; pass it to removeObserver.
    class Token {
    public:
        Token() = default;
        [[nodiscard]] bool isValid() const noexcept { return m_id != 0; }
        bool operator==(const Token&) const = default;

    private:
        friend class VornNotificationCenter;
        explicit Token(std::uint64_t id) : m_id(id) {}
        std::uint64_t m_id = 0;
    };

    VornNotificationCenter() = default;
    VornNotificationCenter(const VornNotificationCenter&) = delete;
    VornNotificationCenter& operator=(const VornNotificationCenter&) = delete;

    // The process's default centre.
    [[nodiscard]] static VornNotificationCenter& defaultCenter();

    // Observes notifications named `name`; an empty name observes every notification.
    [[nodiscard]] Token addObserver(std::string name, Observer observer);
    // Removes one registration; unknown or already removed tokens are ignored.
    void removeObserver(Token token);

    void post(const VornNotification& notification) const;
    void post(std::string_view name, std::any object = {}) const;

private:
    struct Registration {
        std::uint64_t id;
        std::string name;
        std::shared_ptr<const Observer> observer;
    };

    mutable std::mutex m_lock;
    std::vector<Registration> m_registrations;
    std::uint64_t m_nextId = 1;
};
