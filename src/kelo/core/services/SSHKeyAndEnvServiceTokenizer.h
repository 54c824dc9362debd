#pragma once

#include <string>
#include <string_view>
#include <vector>

// Splits a command line into words the way a user types them, without a shell: quotes group, a backslash
// escapes, white space separates. Nothing is expanded, so "$VAR", "|" and "*" stay ordinary text.
namespace SSHKeyAndEnvService {

// The words of `commandLine` (UTF-8), read one user-perceived character at a time. An unclosed quote runs to
// the end, a final backslash is dropped, and quotes standing alone give no word.
[[nodiscard]] std::vector<std::string> tokenizeCommand(std::string_view commandLine);

} // namespace SSHKeyAndEnvService
