/*
 * Drives ssh-add in two directions: it turns the tool's listing into identity records, and it
 * feeds a private key to the tool's standard input. Both directions check that the program is an
 * executable file before running it through SSHToolProcess, and each has an overload taking
 * another program path in place of the system one. They treat failure differently: listing
 * swallows it and returns an empty vector, while loading turns ssh-add's exit status and error
 * text into one of the SSHAndEnvError cases. No state is kept between calls.
 */
#include "kelo/core/services/SSHKeyAndEnvServiceAgent.h"

#include <charconv>
#include <string>

#include "kelo/core/services/SSHAndEnvError.h"
#include "kelo/core/services/SSHKeyLineFields.h"
#include "kelo/core/services/SSHToolProcess.h"
#include "vornkit/core/VornSecureBuffer.h"
#include "vornkit/utilities/VornPlainText.h"
#include "vornkit/utilities/VornUnicodeText.h"

namespace SSHKeyAndEnvService {
namespace {

std::string trimmedBlanks(std::string_view text)
{
    return std::string(VornPlainText::trimASCIIWhitespace(text));
}

// The whole field must be one decimal number: "256" and "+256" give 256, while "256x", an empty
// field and a value too large for 64 bits give nothing. std::from_chars takes a minus sign but no
// plus, so one leading plus is removed by hand, and a second sign after it is refused, or "+-5"
// would pass as -5.
std::optional<std::int64_t> parseBitLength(std::string_view field)
{
    if (!field.empty() && field.front() == '+') {
        field.remove_prefix(1);
        if (!field.empty() && (field.front() == '-' || field.front() == '+')) {
            return std::nullopt;
        }
    }
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
    if (error != std::errc() || end != field.data() + field.size() || field.empty()) {
        return std::nullopt;
    }
    return value;
}

// Splits text into lines at LF, VT, FF, CR, NEL, LS and PS.
std::vector<std::string_view> lines(std::string_view text)
{
    // The pieces are views into the text, so it must outlive them. CR LF counts as two breaks,
    // which leaves an empty piece between them: "a\r\nb" gives "a", "" and "b". The parser skips
    // empty lines, so this does no harm there.
    std::vector<std::string_view> out;
    std::size_t start = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t breakLength = 0;
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '\n' || c == '\v' || c == '\f' || c == '\r') {
            breakLength = 1;
        } else if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x85) {
            breakLength = 2;
        } else if (c == 0xE2 && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x80 &&
                   (static_cast<unsigned char>(text[i + 2]) == 0xA8 || static_cast<unsigned char>(text[i + 2]) == 0xA9)) {
            breakLength = 3;
        }
        if (breakLength > 0) {
            out.push_back(text.substr(start, i - start));
            i += breakLength;
            start = i;
        } else {
            ++i;
        }
    }
    // The remainder is added even when it is empty, so text ending in a line break yields a last
    // empty piece and empty text yields one.
    out.push_back(text.substr(start));
    return out;
}

// OpenSSH says "Could not open a connection to your authentication agent." when SSH_AUTH_SOCK is unset and
// "Error connecting to agent: <reason>" when the socket is stale or refuses.
bool saysNoAgent(std::string_view standardError)
{
    // The text is lowercased first, so the phrases searched for here must be written in lower case
    // to match at all.
    const std::string lower = VornUnicodeText::lowercased(standardError);
    return lower.find("could not open a connection") != std::string::npos ||
           lower.find("error connecting to agent") != std::string::npos;
}

// With no terminal and askpass refused, ssh-add gives up on an encrypted key right after its prompt
// ("Enter passphrase for (stdin): ").
bool asksForPassphrase(std::string_view standardError)
{
    return VornUnicodeText::lowercased(standardError).find("enter passphrase") != std::string::npos;
}

} // namespace

std::vector<SSHAgentIdentity> parseSSHAddListOutput(std::string_view output)
{
    std::vector<SSHAgentIdentity> identities;
    for (std::string_view rawLine : lines(output)) {
        const std::string line = VornUnicodeText::trimmed(rawLine);
        if (line.empty() || VornUnicodeText::lowercased(line).find("no identities") != std::string::npos) {
            continue;
        }
        // The first two fields are required, as bit length and fingerprint; a third, when present,
        // holds the comment and the key type together. A line that fails a check is dropped alone
        // and the ones after it are still read.
        const std::vector<std::string> fields = SSHKeyLineFields::split(line);
        if (fields.size() < 2) {
            continue;
        }
        const std::optional<std::int64_t> bits = parseBitLength(fields[0]);
        if (!bits) {
            continue;
        }
        SSHAgentIdentity identity;
        identity.bitLength = *bits;
        identity.fingerprint = fields[1];
        const std::string rest = fields.size() > 2 ? fields[2] : std::string();
        // The last opening parenthesis is the one that counts, because a comment may hold
        // parentheses itself. For "work (old) (ED25519)" it is at index 11 of 20 characters, so
        // the type is the 20 - 11 - 2 = 7 characters "ED25519" and the comment is "work (old)".
        // Without a closing parenthesis at the end, the whole rest is the comment and the type
        // falls back to "SSH".
        const std::size_t open = rest.rfind('(');
        if (open != std::string::npos && rest.ends_with(')')) {
            identity.keyType = rest.substr(open + 1, rest.size() - open - 2);
            identity.comment = trimmedBlanks(std::string_view(rest).substr(0, open));
        } else {
            identity.keyType = "SSH";
            identity.comment = rest;
        }
        identities.push_back(std::move(identity));
    }
    return identities;
}

std::vector<SSHAgentIdentity> listAgentIdentities()
{
    return listAgentIdentities(std::filesystem::path(sshAddPath));
}

std::vector<SSHAgentIdentity> listAgentIdentities(const std::filesystem::path& program)
{
    if (!SSHToolProcess::isExecutableFile(program)) {
        return {};
    }
    try {
        const SSHToolProcess::Outcome outcome = SSHToolProcess::run(program, {"-l"});
        // ssh-add also exits with a non-zero status when the agent is empty or cannot be reached,
        // so these cases look the same to the caller as a failed run.
        if (outcome.exitCode != 0) {
            return {};
        }
        return parseSSHAddListOutput(outcome.standardOutput);
    } catch (const std::exception&) {
        // Listing is a best effort for the SSH studio: a tool that cannot start lists nothing.
        return {};
    }
}

void loadKeyIntoSSHAgent(std::string_view privateKeyPEM, std::optional<long long> lifetimeSeconds)
{
    loadKeyIntoSSHAgent(privateKeyPEM, lifetimeSeconds, std::filesystem::path(sshAddPath));
}

void loadKeyIntoSSHAgent(std::string_view privateKeyPEM, std::optional<long long> lifetimeSeconds,
                         const std::filesystem::path& program)
{
    if (!SSHToolProcess::isExecutableFile(program)) {
        throw SSHAndEnvError::sshAddUnavailable();
    }
    // The only copy of the key this operation makes; wiped when it goes out of scope, on every path.
    VornSecureBuffer key(privateKeyPEM);
    // OpenSSH can reject a private key whose last line is not ended, which is easily lost when a
    // key is pasted or trimmed.
    if (!privateKeyPEM.ends_with('\n')) {
        key.push_back('\n');
    }
    std::vector<std::string> arguments;
    // The lifetime option has to come before the "-" that makes ssh-add read the key from standard
    // input. A lifetime of 3600 gives "-t 3600 -"; a missing, zero or negative one gives just "-",
    // so no limit is asked for.
    if (lifetimeSeconds && *lifetimeSeconds >= 1) {
        arguments = {"-t", VornPlainText::decimal(*lifetimeSeconds)};
    }
    arguments.emplace_back("-");

    const SSHToolProcess::Outcome outcome = SSHToolProcess::runWithInput(program, arguments, key.bytes());
    if (outcome.exitCode == 0) {
        return;
    }
    const std::string message = VornUnicodeText::trimmed(outcome.standardError);
    // The known causes are recognised by their wording, and only then does the general case carry
    // the message on. A new specific case belongs above that last throw.
    if (saysNoAgent(message)) {
        throw SSHAndEnvError::sshAgentUnavailable();
    }
    if (asksForPassphrase(message)) {
        throw SSHAndEnvError::keyNeedsPassphrase();
    }
    throw SSHAndEnvError::operationFailed(message.empty() ? "ssh-add exited with status " + VornPlainText::decimal(outcome.exitCode)
                                                          : message);
}

} // namespace SSHKeyAndEnvService
