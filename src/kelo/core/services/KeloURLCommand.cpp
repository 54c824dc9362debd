#include "kelo/core/services/KeloURLCommand.h"

#include <map>

#include "vornkit/net/VornURL.h"
#include "vornkit/utilities/VornPlainText.h"
#include "vornkit/utilities/VornUnicodeText.h"
#include "vornkit/utilities/VornUtf8.h"

namespace {

constexpr std::string_view scheme = "vornkelo";

// Escapes can spell any byte; a command's words and values must be text a search field or an item lookup can
// hold.
[[nodiscard]] bool isText(std::string_view text)
{
    return text.find('\0') == std::string_view::npos && VornUtf8::isValid(text);
}

[[nodiscard]] bool holdsOnlyText(const VornURL& url)
{
    if ((url.host && !isText(*url.host)) || !isText(url.path)) {
        return false;
    }
    for (const auto& item : url.queryItems) {
        if (!isText(item.name) || (item.value && !isText(*item.value))) {
            return false;
        }
    }
    return true;
}

class Parameters {
public:
    explicit Parameters(const VornURL& url)
    {
        // Bare names carry nothing; the last occurrence of a name wins.
        for (const auto& item : url.queryItems) {
            if (item.value) {
                m_values[VornUnicodeText::lowercased(item.name)] = *item.value;
            }
        }
    }

    // The value of the first name that is present, even when that value is empty.
    [[nodiscard]] std::optional<std::string> first(std::initializer_list<std::string_view> names) const
    {
        for (const std::string_view name : names) {
            if (const auto found = m_values.find(std::string(name)); found != m_values.end()) {
                return found->second;
            }
        }
        return std::nullopt;
    }

private:
    std::map<std::string, std::string> m_values;
};

// A link as a browser reads what was typed or pasted: blanks and control characters around it dropped, tabs and
// line breaks inside it removed, and every other blank percent-encoded, so "search?q=Forty Lines" finds
// "Forty Lines". Linear in the text.
[[nodiscard]] std::string asBrowsersRead(std::string_view text)
{
    const auto isC0OrBlank = [](char c) { return static_cast<unsigned char>(c) <= 0x20; };
    while (!text.empty() && isC0OrBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isC0OrBlank(text.back())) {
        text.remove_suffix(1);
    }
    std::string read;
    read.reserve(text.size());
    for (const char c : text) {
        if (c == '\t' || c == '\n' || c == '\r') {
            continue;
        }
        if (c == ' ') {
            read += "%20";
        } else {
            read += c;
        }
    }
    return read;
}

} // namespace

std::optional<KeloURLCommand> KeloURLCommand::parse(std::string_view text)
{
    const auto url = VornURL::parse(asBrowsersRead(text));
    if (!url || url->scheme != scheme || !holdsOnlyText(*url)) {
        return std::nullopt;
    }
    const std::string word =
        VornUnicodeText::lowercased(url->host ? std::string_view(*url->host) : VornPlainText::trimByte(url->path, '/'));
    const Parameters parameters(*url);

    if (word == "lock") {
        return lock();
    }
    if (word == "unlock") {
        return unlock();
    }
    if (word == "search" || word == "find") {
        return search(parameters.first({"q", "query"}).value_or(""));
    }
    if (word == "totp" || word == "otp" || word == "2fa") {
        auto target = parameters.first({"id", "q", "name"});
        if (!target || target->empty()) {
            return std::nullopt;
        }
        return totp(std::move(*target));
    }
    if (word == "new" || word == "add") {
        const auto alias = parameters.first({"kind", "type"}).value_or("login");
        return newItem(VaultItemKinds::fromAlias(alias).value_or(VaultItemKind::login));
    }
    if (word == "generator" || word == "gen" || word == "password") {
        return generator();
    }
    if (word == "didezoriro" || word == "audit" || word == "health") {
        return didezoriro();
    }
    if (word == "ssh" || word == "env" || word == "agent") {
        return sshStudio();
    }
    return std::nullopt;
}
