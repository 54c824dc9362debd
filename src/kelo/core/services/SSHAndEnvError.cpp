#include "kelo/core/services/SSHAndEnvError.h"

#include <utility>

#include "vornkit/localization/VornText.h"

namespace {

// A name for logs: NUL bytes would cut the text short.
std::string printableName(std::string_view key)
{
    std::string out;
    out.reserve(key.size());
    for (char c : key) {
        if (c == '\0') {
            out += "\\0";
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace

SSHAndEnvError::SSHAndEnvError(Case errorCase, std::string payload, std::string logText)
    : VornError(std::move(logText)), m_case(errorCase), m_payload(std::move(payload))
{
}

SSHAndEnvError SSHAndEnvError::operationFailed(std::string message)
{
    std::string log = "SSH/environment operation failed: " + message;
    return {Case::operationFailed, std::move(message), std::move(log)};
}

SSHAndEnvError SSHAndEnvError::emptyCommand()
{
    return {Case::emptyCommand, {}, "empty command line"};
}

SSHAndEnvError SSHAndEnvError::sshKeygenUnavailable()
{
    return {Case::sshKeygenUnavailable, {}, "/usr/bin/ssh-keygen was not found"};
}

SSHAndEnvError SSHAndEnvError::sshAddUnavailable()
{
    return {Case::sshAddUnavailable, {}, "/usr/bin/ssh-add was not found"};
}

SSHAndEnvError SSHAndEnvError::sshAgentUnavailable()
{
    return {Case::sshAgentUnavailable, {}, "no reachable ssh-agent"};
}

SSHAndEnvError SSHAndEnvError::invalidEnvironmentEntry(std::string key)
{
    std::string log = "environment variable cannot be passed to a child: " + printableName(key);
    return {Case::invalidEnvironmentEntry, std::move(key), std::move(log)};
}

SSHAndEnvError SSHAndEnvError::keyNeedsPassphrase()
{
    return {Case::keyNeedsPassphrase, {}, "ssh-add asked for the key's passphrase"};
}

std::string SSHAndEnvError::description() const
{
    switch (m_case) {
    case Case::operationFailed:
        return m_payload;
    case Case::emptyCommand:
        return vornText("Enter a command to run.", "Çalıştırmak için bir komut girin.");
    case Case::sshKeygenUnavailable:
        return vornText("/usr/bin/ssh-keygen was not found.", "/usr/bin/ssh-keygen bulunamadı.");
    case Case::sshAddUnavailable:
        return vornText("/usr/bin/ssh-add was not found.", "/usr/bin/ssh-add bulunamadı.");
    case Case::sshAgentUnavailable:
        return vornText("No active ssh-agent found (SSH_AUTH_SOCK unavailable).",
                        "Aktif ssh-agent bulunamadı (SSH_AUTH_SOCK mevcut değil).");
    case Case::invalidEnvironmentEntry: {
        const std::string name = printableName(m_payload);
        return vornText("The variable “" + name +
                            "” cannot be passed to a command: its name holds “=” or a NUL character, or its value "
                            "a NUL character.",
                        "“" + name + "” değişkeni komuta aktarılamıyor: adında “=” ya da NUL karakteri, ya da "
                                     "değerinde NUL karakteri var.");
    }
    case Case::keyNeedsPassphrase:
        return vornText("This key is protected by a passphrase, so it cannot be loaded into ssh-agent from here.",
                        "Bu anahtar bir parola ile korunuyor; bu yüzden buradan ssh-agent'a yüklenemiyor.");
    }
    return {};
}

std::string_view rawValue(SSHAndEnvError::Case errorCase) noexcept
{
    switch (errorCase) {
    case SSHAndEnvError::Case::operationFailed: return "operationFailed";
    case SSHAndEnvError::Case::emptyCommand: return "emptyCommand";
    case SSHAndEnvError::Case::sshKeygenUnavailable: return "sshKeygenUnavailable";
    case SSHAndEnvError::Case::sshAddUnavailable: return "sshAddUnavailable";
    case SSHAndEnvError::Case::sshAgentUnavailable: return "sshAgentUnavailable";
    case SSHAndEnvError::Case::invalidEnvironmentEntry: return "invalidEnvironmentEntry";
    case SSHAndEnvError::Case::keyNeedsPassphrase: return "keyNeedsPassphrase";
    }
    return "unknown";
}
