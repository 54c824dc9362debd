#pragma once

#include <optional>
#include <string>
#include <string_view>

// The command copied for the terminal sibling when an SSH item is handed over. The user may paste it into a
// shell, so the host part must be a plain host: letters, digits, ".", "-", "_" and ":" (IPv6), optionally after
// "user@", with no leading "-" in either part and nothing else (no blanks, quotes, ";", "$", "|", "/" ...).
namespace KeloSSHHostCheck {

inline constexpr std::size_t maxHostBytes = 255;

// The host named by an item's URL: the text with every "ssh://" removed.
[[nodiscard]] std::string hostFromItemURL(std::string_view url);

[[nodiscard]] bool isPlainHost(std::string_view host);

// "ssh-add -l" for an empty host, "ssh " + host for a plain one, nothing for any other host.
[[nodiscard]] std::optional<std::string> sshCommand(std::string_view itemURL);

} // namespace KeloSSHHostCheck
