#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class SecureClipboardService;

// What the clipboard banners show: the seconds left before the clipboard is cleared and the label of the
// copied value, both empty while no countdown runs. Only its service changes it; every assignment is announced
// to the observers, also one that keeps the value.
class ClipboardBannerState {
public:
    enum class Field { remainingSeconds, label };
    using Observer = std::function<void(Field)>;

    ClipboardBannerState() = default;
    ClipboardBannerState(const ClipboardBannerState&) = delete;
    ClipboardBannerState& operator=(const ClipboardBannerState&) = delete;

    [[nodiscard]] const std::optional<int>& remainingSeconds() const noexcept { return m_remainingSeconds; }
    [[nodiscard]] const std::optional<std::string>& label() const noexcept { return m_label; }

    // Observers are told after each assignment which field was assigned. Returns a token for removal.
    [[nodiscard]] std::size_t addObserver(Observer observer);
    void removeObserver(std::size_t token);

private:
    friend class SecureClipboardService;

    void setRemainingSeconds(std::optional<int> seconds);
    void setLabel(std::optional<std::string> label);
    void notify(Field field);

    std::optional<int> m_remainingSeconds;
    std::optional<std::string> m_label;
    std::vector<std::pair<std::size_t, Observer>> m_observers;
    std::size_t m_nextToken = 1;
};
