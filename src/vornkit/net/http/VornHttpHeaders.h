#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vornkit/core/VornSecureBuffer.h"

// Header list in the order given; names compare without regard to letter case.
struct VornHttpHeaders {
    std::vector<std::pair<std::string, std::string>> entries;

    void add(std::string name, std::string value) { entries.emplace_back(std::move(name), std::move(value)); }
    // "Authorization: Bearer <credential>", the value written once at its final size straight from the secret.
    void addBearer(const VornSecureBuffer& credential);
    // The first header of that name, or nothing.
    [[nodiscard]] std::optional<std::string> value(std::string_view name) const;
    bool operator==(const VornHttpHeaders&) const = default;
};
