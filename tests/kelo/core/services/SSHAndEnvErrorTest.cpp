/*
 * Pins what SSHAndEnvError shows for each of its cases: the raw name, the log line, and the
 * English and Turkish texts. One test walks a table with a row per case and counts the distinct
 * cases seen, so a forgotten row is noticed. The other looks at how a payload gets into the texts
 * when it holds a NUL byte or looks like a placeholder.
 */
#include "kelo/core/services/SSHAndEnvError.h"

#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "VornErrorTexts.h"
#include "VornTestEnvironment.h"

namespace {

class SSHAndEnvErrorTest : public VornTempHomeTest {};

} // namespace

TEST_F(SSHAndEnvErrorTest, EveryCaseHasItsNameLogLineAndTexts)
{
    // The three strings of `expected` are the log line, the English text and the Turkish text, in
    // that order.
    struct Case {
        SSHAndEnvError error;
        const char* name;
        VornErrorTexts expected;
    };
    // A message from a tool passes through untranslated, so operationFailed has the same text in
    // both languages. The name with a line feed is expected as a backslash and an "n", which keeps
    // each message on one line.
    const std::vector<Case> cases = {
        {SSHAndEnvError::operationFailed("ssh-keygen: bad key type"), "operationFailed",
         {"SSH/environment operation failed: ssh-keygen: bad key type", "ssh-keygen: bad key type",
          "ssh-keygen: bad key type"}},
        {SSHAndEnvError::emptyCommand(), "emptyCommand",
         {"empty command line", "Enter a command to run.", "Çalıştırmak için bir komut girin."}},
        {SSHAndEnvError::sshKeygenUnavailable(), "sshKeygenUnavailable",
         {"/usr/bin/ssh-keygen was not found", "/usr/bin/ssh-keygen was not found.", "/usr/bin/ssh-keygen bulunamadı."}},
        {SSHAndEnvError::sshAddUnavailable(), "sshAddUnavailable",
         {"/usr/bin/ssh-add was not found", "/usr/bin/ssh-add was not found.", "/usr/bin/ssh-add bulunamadı."}},
        {SSHAndEnvError::sshAgentUnavailable(), "sshAgentUnavailable",
         {"no reachable ssh-agent", "No active ssh-agent found (SSH_AUTH_SOCK unavailable).",
          "Aktif ssh-agent bulunamadı (SSH_AUTH_SOCK mevcut değil)."}},
        {SSHAndEnvError::invalidEnvironmentEntry("A=B"), "invalidEnvironmentEntry",
         {"environment variable cannot be passed to a child: A=B",
          "The variable “A=B” cannot be passed to a command: its name holds “=” or a NUL character, or its value a "
          "NUL character.",
          "“A=B” değişkeni komuta aktarılamıyor: adında “=” ya da NUL karakteri, ya da değerinde NUL karakteri var."}},
        {SSHAndEnvError::unwritableEnvEntry("A\nB"), "unwritableEnvEntry",
         {"environment variable cannot be written as .env text: A\\nB",
          "The variable “A\\nB” cannot be written as .env text: its name holds “=”, a line break or a NUL character, "
          "or its value a NUL character.",
          "“A\\nB” değişkeni .env metni olarak yazılamıyor: adında “=”, satır sonu ya da NUL karakteri, ya da "
          "değerinde NUL karakteri var."}},
        {SSHAndEnvError::keyNeedsPassphrase(), "keyNeedsPassphrase",
         {"ssh-add asked for the key's passphrase",
          "This key is protected by a passphrase, so it cannot be loaded into ssh-agent from here.",
          "Bu anahtar bir parola ile korunuyor; bu yüzden buradan ssh-agent'a yüklenemiyor."}},
        {SSHAndEnvError::launchFailed("/usr/bin/ssh-add", "No such file or directory"), "launchFailed",
         {"cannot start /usr/bin/ssh-add: No such file or directory",
          "“/usr/bin/ssh-add” could not be started: No such file or directory.",
          "“/usr/bin/ssh-add” başlatılamadı: No such file or directory."}},
    };
    std::set<SSHAndEnvError::Case> seen;
    for (const Case& c : cases) {
        // Names the row in a failure, since all rows share the same checks.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(rawValue(c.error.errorCase()), c.name);
        EXPECT_EQ(vornErrorTexts(c.error), c.expected);
        seen.insert(c.error.errorCase());
    }
    // The set ignores repeats, so this counts cases and not rows. It relies on the enumerators
    // running from 0 without gaps up to launchFailed: nine rows, so launchFailed must be 8. A case
    // added behind launchFailed has to take its place here, or it goes uncounted.
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(SSHAndEnvError::Case::launchFailed) + 1);
}

TEST_F(SSHAndEnvErrorTest, VariableNamesShowTheirNulBytesAndNoPlaceholder)
{
    // The length 3 is needed: built from the bare literal, the string would end at the NUL and
    // hold only "A".
    const auto nul = SSHAndEnvError::invalidEnvironmentEntry(std::string("A\0B", 3));
    // The payload keeps the raw byte; only the shown texts turn it into a backslash and a zero.
    EXPECT_EQ(nul.payload(), std::string("A\0B", 3));
    EXPECT_EQ(vornErrorTexts(nul),
              (VornErrorTexts {"environment variable cannot be passed to a child: A\\0B",
                               "The variable “A\\0B” cannot be passed to a command: its name holds “=” or a NUL "
                               "character, or its value a NUL character.",
                               "“A\\0B” değişkeni komuta aktarılamıyor: adında “=” ya da NUL karakteri, ya da "
                               "değerinde NUL karakteri var."}));
    // A name or message that looks like a placeholder is shown as it is.
    const auto braces = SSHAndEnvError::invalidEnvironmentEntry("{name}");
    // A second formatting pass over the finished text would take "{name}" for a field to fill in.
    EXPECT_EQ(std::string(braces.what()), "environment variable cannot be passed to a child: {name}");
    EXPECT_NE(vornErrorTexts(braces).en.find("“{name}”"), std::string::npos);
    // Here the payload is the whole text, and it equals a likely placeholder name.
    EXPECT_EQ(SSHAndEnvError::operationFailed("{message}").description(), "{message}");
}
