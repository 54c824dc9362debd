#pragma once

#include <cstdint>
#include <mutex>

// Process-wide switch that keeps `VornLanguages::setCurrent` from writing the user defaults while a caller applies
// a language to the running program without changing a stored "system" choice. Stretches nest: the depth counts.
class VornLanguagePersistenceGuard {
public:
    [[nodiscard]] static VornLanguagePersistenceGuard& shared();

    [[nodiscard]] std::int64_t suppressDepth() const;
    void raise();
    // Lowers the depth by one, never below zero.
    void lower();

private:
    VornLanguagePersistenceGuard() = default;

    mutable std::mutex m_lock;
    std::int64_t m_suppressDepth = 0;
};
