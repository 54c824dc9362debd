#include "kelo/core/services/ExternalVaultImportError.h"

#include "vornkit/localization/VornText.h"

namespace {

std::string logText(ExternalVaultImportError::Case errorCase, const std::string& message, const std::string& location)
{
    std::string text;
    switch (errorCase) {
    case ExternalVaultImportError::Case::failedToExtract1PUX:
        text = "failed to read the .1pux archive: " + message;
        break;
    case ExternalVaultImportError::Case::invalidKeePassXML:
        text = "not a KeePassXC 2.x XML document";
        break;
    case ExternalVaultImportError::Case::invalidOnePasswordJSON:
        text = "not a 1Password JSON / export.data document";
        break;
    }
    if (!location.empty()) {
        text += " (" + location + ")";
    }
    return text;
}

} // namespace

ExternalVaultImportError::ExternalVaultImportError(Case errorCase, std::string message, std::string location)
    : VornError(logText(errorCase, message, location)), m_case(errorCase), m_message(std::move(message)),
      m_location(std::move(location))
{
}

ExternalVaultImportError ExternalVaultImportError::failedToExtract1PUX(std::string message)
{
    return ExternalVaultImportError(Case::failedToExtract1PUX, std::move(message), {});
}

ExternalVaultImportError ExternalVaultImportError::invalidKeePassXML(std::string location)
{
    return ExternalVaultImportError(Case::invalidKeePassXML, {}, std::move(location));
}

ExternalVaultImportError ExternalVaultImportError::invalidOnePasswordJSON(std::string location)
{
    return ExternalVaultImportError(Case::invalidOnePasswordJSON, {}, std::move(location));
}

std::string ExternalVaultImportError::description() const
{
    switch (m_case) {
    case Case::failedToExtract1PUX:
        // The message joins both forms before resolution, so the prefix keeps its blank even for no message.
        return vornText("Failed to read .1pux archive: " + m_message, ".1pux arşivi okunamadı: " + m_message);
    case Case::invalidKeePassXML:
        return vornText("Could not parse KeePassXC 2.x XML document.", "KeePassXC 2.x XML dosyası ayrıştırılamadı.");
    case Case::invalidOnePasswordJSON:
        return vornText("Could not parse 1Password JSON / export.data structure.",
                        "1Password JSON / export.data yapısı ayrıştırılamadı.");
    }
    return {}; // unreachable
}

std::string_view rawValue(ExternalVaultImportError::Case errorCase) noexcept
{
    switch (errorCase) {
    case ExternalVaultImportError::Case::failedToExtract1PUX:
        return "failedToExtract1PUX";
    case ExternalVaultImportError::Case::invalidKeePassXML:
        return "invalidKeePassXML";
    case ExternalVaultImportError::Case::invalidOnePasswordJSON:
        return "invalidOnePasswordJSON";
    }
    return {}; // unreachable
}
