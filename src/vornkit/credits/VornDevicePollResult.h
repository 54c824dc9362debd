#pragma once

#include <string>
#include <utility>

// The outcome of one device poll. `token` is set only for `approved` (the token is already saved).
struct VornDevicePollResult {
    enum class Kind { approved, pending, slowDown, denied, expired };
    Kind kind = Kind::pending;
    std::string token;

    [[nodiscard]] static VornDevicePollResult approved(std::string token) { return {Kind::approved, std::move(token)}; }
    [[nodiscard]] static VornDevicePollResult of(Kind kind) { return {kind, {}}; }

    bool operator==(const VornDevicePollResult& other) const
    {
        return kind == other.kind && (kind != Kind::approved || token == other.token);
    }
};
