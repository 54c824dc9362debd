#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>

#include "vornkit/core/VornError.h"

// Where every secret's randomness comes from. The real source is the operating system's cryptographic
// generator; when it fails the caller gets an exception, never bytes from a weaker generator.
class VornRandomSource {
public:
    virtual ~VornRandomSource() = default;
    // Fills `out` with random bytes or throws `VornRandomFailure`.
    virtual void fill(std::span<std::uint8_t> out) = 0;

    // A uniform integer in [0, upperBound) without modulo bias. `upperBound` must be above 0.
    [[nodiscard]] std::uint32_t uniform(std::uint32_t upperBound);
};

class VornRandomFailure : public VornError {
public:
    VornRandomFailure() : VornError("the system's random generator failed") {}
    [[nodiscard]] std::string description() const override;
};

class VornSystemRandomSource final : public VornRandomSource {
public:
    void fill(std::span<std::uint8_t> out) override;
    static VornSystemRandomSource& shared();
};
