/*
 * Builds a redactor from the entries for each call and runs the text through it, unless the text
 * is empty.
 */
#include "kelo/core/services/SSHKeyAndEnvServiceRedaction.h"

#include "kelo/core/services/OutputRedactor.h"

namespace SSHKeyAndEnvService {

std::string redactSecrets(std::string_view text, std::span<const EnvEntry> entries)
{
    if (text.empty()) {
        return {};
    }
    return OutputRedactor(entries).redact(text);
}

} // namespace SSHKeyAndEnvService
