#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "vornkit/core/VornRandomSource.h"

// Hands out a fixed byte sequence, repeating it; or fails every call, to prove callers never fall back.
class FakeRandomSource final : public VornRandomSource {
public:
    explicit FakeRandomSource(std::vector<std::uint8_t> pattern = {0}) : m_pattern(std::move(pattern)) {}
    static FakeRandomSource failing()
    {
        FakeRandomSource source;
        source.m_fails = true;
        return source;
    }
    void fill(std::span<std::uint8_t> out) override
    {
        if (m_fails) {
            throw VornRandomFailure();
        }
        for (std::uint8_t& b : out) {
            b = m_pattern[m_position++ % m_pattern.size()];
        }
        m_bytesDrawn += out.size();
    }
    [[nodiscard]] std::size_t bytesDrawn() const { return m_bytesDrawn; }

private:
    std::vector<std::uint8_t> m_pattern;
    std::size_t m_position = 0;
    std::size_t m_bytesDrawn = 0;
    bool m_fails = false;
};
