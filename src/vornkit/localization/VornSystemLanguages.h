#pragma once

#include <string>
#include <vector>

// The user's preferred languages as the environment states them, most preferred first: every entry of LANGUAGE
// (split at ':'), then LC_ALL, LC_MESSAGES and LANG. Codesets (".UTF-8") and modifiers ("@euro") are dropped, the
// C and POSIX locales skipped, repeats removed. Read afresh on every call.
namespace VornSystemLanguages {

[[nodiscard]] std::vector<std::string> preferredLanguages();

} // namespace VornSystemLanguages
