#pragma once

#include <cstdint>
#include <mutex>
#include <span>
#include <vector>

#include "vornkit/core/VornRandomSource.h"

// Hands out a fixed byte sequence, repeating it; or fails every call, to prove callers never fall back.
// Safe to share between threads, as the application's own source is: workers draw while a test counts.
class FakeRandomSource final : public VornRandomSource {
public:
    explicit FakeRandomSource(std::vector<std::uint8_t> pattern = {0}) : m_pattern(std::move(pattern)) {}
    static FakeRandomSource failing() { return FakeRandomSource(Failing{}); }
    void fill(std::span<std::uint8_t> out) override
    {
        if (m_fails) {
            throw VornRandomFailure();
        }
        const std::lock_guard lock(m_mutex);
        for (std::uint8_t& b : out) {
            b = m_pattern[m_position++ % m_pattern.size()];
        }
        m_bytesDrawn += out.size();
    }
    [[nodiscard]] std::size_t bytesDrawn() const
    {
        const std::lock_guard lock(m_mutex);
        return m_bytesDrawn;
    }

private:
    struct Failing {};
    explicit FakeRandomSource(Failing) : m_pattern{0}, m_fails(true) {}

    mutable std::mutex m_mutex;
    const std::vector<std::uint8_t> m_pattern;
    std::size_t m_position = 0;
    std::size_t m_bytesDrawn = 0;
    const bool m_fails = false;
};
