#pragma once

#include <utility>

#include "vornkit/core/VornSecureBuffer.h"

// The outcome of one device poll. `token` is set only for `approved` (the token is already saved).
struct VornDevicePollResult {
    enum class Kind { approved, pending, slowDown, denied, expired };
    Kind kind = Kind::pending;
    VornSecureBuffer token;

    [[nodiscard]] static VornDevicePollResult approved(VornSecureBuffer token) { return {Kind::approved, std::move(token)}; }
    [[nodiscard]] static VornDevicePollResult of(Kind kind) { return {kind, {}}; }

    [[nodiscard]] bool hasToken() const noexcept { return !token.empty(); }

    bool operator==(const VornDevicePollResult& other) const
    {
        return kind == other.kind && (kind != Kind::approved || token.equals(other.token.bytes()));
    }
};
