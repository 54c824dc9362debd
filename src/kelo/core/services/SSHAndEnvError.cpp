/*
 * Builds the errors of SSH and environment operations from one table, whose rows hold a case, its
 * name, a log line and the user's text in English and Turkish. The factories pick a case and pass
 * on the values its texts need. The constructor fills the log line at once and hands it to the
 * base class, while `description` fills the user's text on each call from the stored values, in
 * the language current at that moment.
 */
#include "kelo/core/services/SSHAndEnvError.h"

#include <array>
#include <optional>
#include <utility>

#include "vornkit/core/VornErrorTable.h"
#include "vornkit/language/VornLanguage.h"

namespace {

using SSHErrorCase = SSHAndEnvError::Case;
using SSHErrorRow = VornErrorCaseRow<SSHErrorCase>;

// {message} is the carried message of `operationFailed`, shown as it is; {name} a variable's or program's name,
// {detail} the system's reason.
constexpr std::array<SSHErrorRow, 9> sshAndEnvErrorRows {{
    {SSHErrorCase::operationFailed, "operationFailed", "SSH/environment operation failed: {message}", "{message}",
     "{message}"},
    {SSHErrorCase::emptyCommand, "emptyCommand", "empty command line", "Enter a command to run.",
     "Çalıştırmak için bir komut girin."},
    {SSHErrorCase::sshKeygenUnavailable, "sshKeygenUnavailable", "/usr/bin/ssh-keygen was not found",
     "/usr/bin/ssh-keygen was not found.", "/usr/bin/ssh-keygen bulunamadı."},
    {SSHErrorCase::sshAddUnavailable, "sshAddUnavailable", "/usr/bin/ssh-add was not found",
     "/usr/bin/ssh-add was not found.", "/usr/bin/ssh-add bulunamadı."},
    {SSHErrorCase::sshAgentUnavailable, "sshAgentUnavailable", "no reachable ssh-agent",
     "No active ssh-agent found (SSH_AUTH_SOCK unavailable).",
     "Aktif ssh-agent bulunamadı (SSH_AUTH_SOCK mevcut değil)."},
    {SSHErrorCase::invalidEnvironmentEntry, "invalidEnvironmentEntry",
     "environment variable cannot be passed to a child: {name}",
     "The variable “{name}” cannot be passed to a command: its name holds “=” or a NUL character, or its value a NUL "
     "character.",
     "“{name}” değişkeni komuta aktarılamıyor: adında “=” ya da NUL karakteri, ya da değerinde NUL karakteri var."},
    {SSHErrorCase::unwritableEnvEntry, "unwritableEnvEntry", "environment variable cannot be written as .env text: {name}",
     "The variable “{name}” cannot be written as .env text: its name holds “=”, a line break or a NUL character, or "
     "its value a NUL character.",
     "“{name}” değişkeni .env metni olarak yazılamıyor: adında “=”, satır sonu ya da NUL karakteri, ya da değerinde "
     "NUL karakteri var."},
    {SSHErrorCase::keyNeedsPassphrase, "keyNeedsPassphrase", "ssh-add asked for the key's passphrase",
     "This key is protected by a passphrase, so it cannot be loaded into ssh-agent from here.",
     "Bu anahtar bir parola ile korunuyor; bu yüzden buradan ssh-agent'a yüklenemiyor."},
    {SSHErrorCase::launchFailed, "launchFailed", "cannot start {name}: {detail}",
     "“{name}” could not be started: {detail}.", "“{name}” başlatılamadı: {detail}."},
}};
// Runs while compiling. A new case needs its own row and a larger array size: too many rows for
// the size do not compile, but too few would leave value-initialised rows at the end, which the
// language itself accepts.
static_assert(vornErrorTableIsWhole(sshAndEnvErrorRows));

// The reference points into the constant table, so it stays valid for the whole run of the
// program.
[[nodiscard]] const SSHErrorRow& sshAndEnvErrorRow(SSHErrorCase errorCase)
{
    return vornErrorRow<SSHErrorCase>(sshAndEnvErrorRows, errorCase);
}

// A name for logs and messages: NUL bytes would cut the text short, and line breaks would split it.
std::string sshPrintableName(std::string_view key)
{
    // Works by length, not up to a terminator, so a NUL inside the name is reached and replaced. A
    // name of `A`, a line break and `B` comes out as the four characters `A\nB`. Backslashes
    // already in the name stay as they are, so the result is for reading and cannot be turned back
    // into the name.
    std::string out;
    // Only a lower bound: each replaced character adds one more.
    out.reserve(key.size());
    for (char c : key) {
        if (c == '\0') {
            out += "\\0";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else {
            out += c;
        }
    }
    return out;
}

// The log line (no language) or the user's text in `language`; the payload is the message or the name.
[[nodiscard]] std::string sshAndEnvErrorText(SSHErrorCase errorCase, const std::string& payload,
                                             const std::string& detail, std::optional<VornLanguage> language)
{
    const SSHErrorRow& row = sshAndEnvErrorRow(errorCase);
    // Made from the same payload as {message}, but escaped. A message may run over several lines
    // and goes in unchanged; a name has to stay on one.
    const std::string name = sshPrintableName(payload);
    // Every row gets all three fields, whichever of them its texts mention.
    const std::array<VornTextField, 3> fields {{{"message", payload}, {"name", name}, {"detail", detail}}};
    return language ? vornErrorText(row, *language, fields) : vornErrorLogLine(row, fields);
}

} // namespace

// The base class is initialised before the members, so the text is made while `payload` and
// `detail` are still whole; only then are they moved into the members. `m_payload` keeps the name
// unescaped, and escaping happens anew for each text.
SSHAndEnvError::SSHAndEnvError(Case errorCase, std::string payload, std::string detail)
    : VornError(sshAndEnvErrorText(errorCase, payload, detail, std::nullopt)),
      m_case(errorCase),
      m_payload(std::move(payload)),
      m_detail(std::move(detail))
{
}

SSHAndEnvError SSHAndEnvError::operationFailed(std::string message)
{
    return {Case::operationFailed, std::move(message)};
}

SSHAndEnvError SSHAndEnvError::emptyCommand()
{
    // The texts of this row have no placeholder, so the payload stays empty, as in the other
    // factories without a parameter.
    return {Case::emptyCommand, {}};
}

SSHAndEnvError SSHAndEnvError::sshKeygenUnavailable()
{
    return {Case::sshKeygenUnavailable, {}};
}

SSHAndEnvError SSHAndEnvError::sshAddUnavailable()
{
    return {Case::sshAddUnavailable, {}};
}

SSHAndEnvError SSHAndEnvError::sshAgentUnavailable()
{
    return {Case::sshAgentUnavailable, {}};
}

SSHAndEnvError SSHAndEnvError::invalidEnvironmentEntry(std::string key)
{
    return {Case::invalidEnvironmentEntry, std::move(key)};
}

// Here the name itself may hold the line break that made it unwritable; the escaping keeps the log
// line whole.
SSHAndEnvError SSHAndEnvError::unwritableEnvEntry(std::string key)
{
    return {Case::unwritableEnvEntry, std::move(key)};
}

SSHAndEnvError SSHAndEnvError::keyNeedsPassphrase()
{
    return {Case::keyNeedsPassphrase, {}};
}

// The one case that uses both values: program `ssh-add` with reason `not found` logs as `cannot
// start ssh-add: not found`. The reason goes in without escaping.
SSHAndEnvError SSHAndEnvError::launchFailed(std::string program, std::string reason)
{
    return {Case::launchFailed, std::move(program), std::move(reason)};
}

// A change of language after the throw therefore shows here, while the log line keeps the wording
// it got in the constructor.
std::string SSHAndEnvError::description() const
{
    return sshAndEnvErrorText(m_case, m_payload, m_detail, VornLanguages::current());
}

// The same in each language. Being noexcept, it would end the program if the row lookup threw, so
// the case must have its row.
std::string_view rawValue(SSHAndEnvError::Case errorCase) noexcept
{
    return sshAndEnvErrorRow(errorCase).name;
}
