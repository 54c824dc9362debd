/*
 * Stores the variables meant for a child and merges them with this process's environment. The
 * withheld names form one process-wide set behind a mutex, which only grows. compose checks the
 * overlay, filters the inherited entries and then appends the overlay.
 */
#include "vornkit/process/VornChildEnvironment.h"

#include <algorithm>
#include <mutex>
#include <set>
#include <stdexcept>

#include "vornkit/core/VornApplicationIdentity.h"

extern char** environ;

VornEnvironmentOverlay::VornEnvironmentOverlay(std::initializer_list<std::pair<std::string_view, std::string_view>> values)
{
    for (const auto& [name, value] : values) {
        set(name, value);
    }
}

void VornEnvironmentOverlay::set(std::string_view name, std::string_view value)
{
    auto found = m_values.find(name);
    if (found == m_values.end()) {
        m_values.emplace(std::string(name), VornSecureBuffer(value));
    } else {
        found->second = VornSecureBuffer(value);
    }
}

void VornEnvironmentOverlay::erase(std::string_view name)
{
    if (auto found = m_values.find(name); found != m_values.end()) {
        m_values.erase(found);
    }
}

bool VornEnvironmentOverlay::contains(std::string_view name) const
{
    return m_values.find(name) != m_values.end();
}

std::optional<std::string_view> VornEnvironmentOverlay::value(std::string_view name) const
{
    const auto found = m_values.find(name);
    if (found == m_values.end()) {
        return std::nullopt;
    }
    // The view points into the stored buffer, so it must not be used after this name is set again
    // or erased.
    return found->second.view();
}

namespace VornChildEnvironment {
namespace {

std::mutex& withheldLock()
{
    // Created on first use, so withhold also works during static initialization.
    static std::mutex lock;
    return lock;
}

std::set<std::string, std::less<>>& withheldNames()
{
    static std::set<std::string, std::less<>> names;
    return names;
}

// The application's secret variables and the names given to withhold().
std::set<std::string, std::less<>> allWithheldNames()
{
    const std::vector<std::string> secrets = VornApplicationIdentity::current().secretVariableNames;
    std::set<std::string, std::less<>> names(secrets.begin(), secrets.end());
    const std::lock_guard guard(withheldLock());
    names.insert(withheldNames().begin(), withheldNames().end());
    return names;
}

} // namespace

void withhold(std::span<const std::string_view> names)
{
    const std::lock_guard guard(withheldLock());
    for (std::string_view name : names) {
        withheldNames().emplace(name);
    }
}

bool isWithheld(std::string_view name)
{
    return allWithheldNames().contains(name);
}

bool isValidName(std::string_view name)
{
    return !name.empty() && name.find('=') == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

std::vector<VornSecureBuffer> compose(const VornEnvironmentOverlay& overlay, std::span<const std::string> removed)
{
    // Checked before anything is copied. A name "A=B" with value "c" would otherwise reach the
    // child as A with the value "B=c".
    for (const auto& [name, value] : overlay.values()) {
        if (!isValidName(name) || value.view().find('\0') != std::string_view::npos) {
            throw std::invalid_argument("environment variable names must be non-empty without '=' or NUL");
        }
    }
    const std::set<std::string, std::less<>> withheld = allWithheldNames();
    // Overlay names are dropped from the inherited entries so that no name set by the overlay
    // appears twice.
    const auto dropped = [&](std::string_view name) {
        return withheld.contains(name) || overlay.contains(name) ||
               std::find(removed.begin(), removed.end(), name) != removed.end();
    };
    std::vector<VornSecureBuffer> lines;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        const std::string_view text(*entry);
        // An entry without "=" is compared as a whole.
        if (!dropped(text.substr(0, text.find('=')))) {
            lines.emplace_back(text);
        }
    }
    // Overlay entries are not filtered, so a name that is also withheld or in removed still
    // reaches the child.
    for (const auto& [name, value] : overlay.values()) {
        VornSecureBuffer line;
        // The 2 covers "=" and the closing NUL: "PATH" with "/bin" needs 4 + 4 + 2 = 10 bytes.
        // Reserving first spares the secret from being moved as the line grows.
        line.reserve(name.size() + value.size() + 2);
        line.append(name);
        line.push_back('=');
        line.append(value.bytes());
        lines.push_back(std::move(line));
    }
    for (auto& line : lines) {
        line.push_back('\0');
    }
    return lines;
}

} // namespace VornChildEnvironment
