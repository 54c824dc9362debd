#pragma once

#include <string>
#include <string_view>

#include "vornkit/core/VornError.h"

// The one error of the SSH and environment tooling: key generation, ssh-agent, the environment runner.
class SSHAndEnvError : public VornError {
public:
    enum class Case {
        operationFailed,
        emptyCommand,
        sshKeygenUnavailable,
        sshAddUnavailable,
        sshAgentUnavailable,
        // A variable that would silently change the child's environment: a name holding "=" or NUL, or a
        // value holding NUL. The payload is the variable's name (never its value).
        invalidEnvironmentEntry,
        // An env entry that no .env line can give back: a name holding "=", a line break or NUL, or a value
        // holding NUL. The payload is the variable's name (never its value).
        unwritableEnvEntry,
        // The private key is encrypted: ssh-add would have to ask for its passphrase, which nobody can type.
        keyNeedsPassphrase,
        // The system refused to start a program (missing, not executable, no such working folder). The payload is
        // the program as given, the detail the system's reason.
        launchFailed,
    };

    [[nodiscard]] static SSHAndEnvError operationFailed(std::string message);
    [[nodiscard]] static SSHAndEnvError emptyCommand();
    [[nodiscard]] static SSHAndEnvError sshKeygenUnavailable();
    [[nodiscard]] static SSHAndEnvError sshAddUnavailable();
    [[nodiscard]] static SSHAndEnvError sshAgentUnavailable();
    [[nodiscard]] static SSHAndEnvError invalidEnvironmentEntry(std::string key);
    [[nodiscard]] static SSHAndEnvError unwritableEnvEntry(std::string key);
    [[nodiscard]] static SSHAndEnvError keyNeedsPassphrase();
    [[nodiscard]] static SSHAndEnvError launchFailed(std::string program, std::string reason);

    [[nodiscard]] Case errorCase() const noexcept { return m_case; }
    // The carried message of `operationFailed`, the variable name of `invalidEnvironmentEntry` and
    // `unwritableEnvEntry`, or the program of `launchFailed`.
    [[nodiscard]] const std::string& payload() const noexcept { return m_payload; }
    // The system's reason of `launchFailed`; empty for the other cases.
    [[nodiscard]] const std::string& detail() const noexcept { return m_detail; }

    [[nodiscard]] std::string description() const override;

private:
    SSHAndEnvError(Case errorCase, std::string payload, std::string detail = {});

    Case m_case;
    std::string m_payload;
    std::string m_detail;
};

[[nodiscard]] std::string_view rawValue(SSHAndEnvError::Case errorCase) noexcept;
