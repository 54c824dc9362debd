/*
 * Builds the ssh command for an item's URL: the scheme is removed, the remaining host is checked,
 * and only a host that passes is put into the command text.
 */
#include "kelo/app/services/KeloSSHHostCheck.h"

namespace KeloSSHHostCheck {

namespace {

bool isPlainPart(std::string_view part, bool allowColon)
{
    // ssh would read a part with a leading "-" as an option.
    if (part.empty() || part.front() == '-') {
        return false;
    }
    for (const char c : part) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                           c == '-' || c == '_' || (allowColon && c == ':');
        if (!plain) {
            return false;
        }
    }
    return true;
}

} // namespace

std::string hostFromItemURL(std::string_view url)
{
    static constexpr std::string_view scheme = "ssh://";
    std::string host(url);
    for (std::size_t at = host.find(scheme); at != std::string::npos; at = host.find(scheme, at)) {
        host.erase(at, scheme.size());
    }
    return host;
}

bool isPlainHost(std::string_view host)
{
    if (host.empty() || host.size() > maxHostBytes) {
        return false;
    }
    const std::size_t at = host.find('@');
    if (at == std::string_view::npos) {
        return isPlainPart(host, true);
    }
    // Splits at the first "@": "me@box" passes, "me@" fails on its empty host, and "a@b@c" fails
    // because the second part still holds an "@".
    return isPlainPart(host.substr(0, at), false) && isPlainPart(host.substr(at + 1), true);
}

std::optional<std::string> sshCommand(std::string_view itemURL)
{
    const std::string host = hostFromItemURL(itemURL);
    if (host.empty()) {
        return std::string("ssh-add -l");
    }
    if (!isPlainHost(host)) {
        return std::nullopt;
    }
    return "ssh " + host;
}

} // namespace KeloSSHHostCheck
