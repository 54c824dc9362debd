#pragma once

#include <initializer_list>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vornkit/core/VornSecureBuffer.h"

// Variables laid over a child's inherited environment. Values are held in wiping storage: they are often
// injected secrets.
class VornEnvironmentOverlay {
public:
    VornEnvironmentOverlay() = default;
    VornEnvironmentOverlay(std::initializer_list<std::pair<std::string_view, std::string_view>> values);
    VornEnvironmentOverlay(VornEnvironmentOverlay&&) noexcept = default;
    VornEnvironmentOverlay& operator=(VornEnvironmentOverlay&&) noexcept = default;
    VornEnvironmentOverlay(const VornEnvironmentOverlay&) = delete;
    VornEnvironmentOverlay& operator=(const VornEnvironmentOverlay&) = delete;

    // Gives `name` the value, replacing an earlier one.
    void set(std::string_view name, std::string_view value);
    void erase(std::string_view name);
    [[nodiscard]] bool contains(std::string_view name) const;
    [[nodiscard]] std::optional<std::string_view> value(std::string_view name) const;
    [[nodiscard]] std::size_t size() const noexcept { return m_values.size(); }
    [[nodiscard]] bool empty() const noexcept { return m_values.empty(); }
    [[nodiscard]] const std::map<std::string, VornSecureBuffer, std::less<>>& values() const noexcept
    {
        return m_values;
    }

private:
    std::map<std::string, VornSecureBuffer, std::less<>> m_values;
};

// The one place that decides what environment a child gets.
namespace VornChildEnvironment {

// Names of this process's variables that never reach a child by inheritance: the installed
// VornApplicationIdentity's secret variables, and any names given here (further calls add to the set). Only an
// overlay can give such a variable to a child.
void withhold(std::span<const std::string_view> names);
[[nodiscard]] bool isWithheld(std::string_view name);

// True for a name an environment can hold: non-empty, without "=" or NUL.
[[nodiscard]] bool isValidName(std::string_view name);

// This process's environment without the withheld names and `removed`, plus `overlay` (whose names replace
// inherited ones), as NUL-terminated "NAME=value" lines in wiping storage. Throws std::invalid_argument for an
// overlay name that is not valid or a value holding NUL.
[[nodiscard]] std::vector<VornSecureBuffer> compose(const VornEnvironmentOverlay& overlay,
                                                    std::span<const std::string> removed);

} // namespace VornChildEnvironment
