/*
 * Builds the errors of the password manager imports from one table that holds, per case, its name,
 * its log line and its English and Turkish texts. The factories pass through the private
 * constructor, which composes the log line once, with the location appended, and hands it to the
 * base class. The user's text is instead looked up each time it is asked for, from the stored case
 * and message.
 */
#include "kelo/core/services/ExternalVaultImportError.h"

#include <array>

#include "vornkit/core/VornErrorTable.h"
#include "vornkit/language/VornLanguage.h"

namespace {

using ExternalImportCase = ExternalVaultImportError::Case;
using ExternalImportRow = VornErrorCaseRow<ExternalImportCase>;

// {message} is what the extraction reported. The message is filled in after the text is resolved, so the prefix
// keeps its blank even for no message.
constexpr std::array<ExternalImportRow, 4> externalVaultImportErrorRows {{
    {ExternalImportCase::failedToExtract1PUX, "failedToExtract1PUX", "failed to read the .1pux archive: {message}",
     "Failed to read .1pux archive: {message}", ".1pux arşivi okunamadı: {message}"},
    {ExternalImportCase::invalidKeePassXML, "invalidKeePassXML", "not a KeePassXC 2.x XML document",
     "Could not parse KeePassXC 2.x XML document.", "KeePassXC 2.x XML dosyası ayrıştırılamadı."},
    {ExternalImportCase::invalidOnePasswordJSON, "invalidOnePasswordJSON",
     "not a 1Password JSON / export.data document", "Could not parse 1Password JSON / export.data structure.",
     "1Password JSON / export.data yapısı ayrıştırılamadı."},
    {ExternalImportCase::passwordProtected1PUX, "passwordProtected1PUX",
     "failed to read the .1pux archive: the archive is password-protected",
     "Failed to read .1pux archive: the archive is password-protected.",
     ".1pux arşivi okunamadı: arşiv parolayla korunuyor."},
}};
// Checked at compile time. A new case needs a row above, with its name, log line and both
// translations, since every lookup in this file goes through the table.
static_assert(vornErrorTableIsWhole(externalVaultImportErrorRows));

[[nodiscard]] const ExternalImportRow& externalVaultImportErrorRow(ExternalImportCase errorCase)
{
    return vornErrorRow<ExternalImportCase>(externalVaultImportErrorRows, errorCase);
}

} // namespace

// The base is initialized before the members, so `message` and `location` are still intact when
// the log line is made from them; only afterwards are they moved into the fields.
ExternalVaultImportError::ExternalVaultImportError(Case errorCase, std::string message, std::string location)
    : VornError(vornErrorLogLine(externalVaultImportErrorRow(errorCase), {{"message", message}}) +
                vornErrorNote(location)),
      m_case(errorCase), m_message(std::move(message)), m_location(std::move(location))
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

ExternalVaultImportError ExternalVaultImportError::passwordProtected1PUX()
{
    return ExternalVaultImportError(Case::passwordProtected1PUX, {}, {});
}

// Resolved on each call in the language current at that moment, so a language change after the
// throw still takes effect. The location is left out here; it shows only in the log line and
// through `location()`.
std::string ExternalVaultImportError::description() const
{
    return vornErrorText(externalVaultImportErrorRow(m_case), VornLanguages::current(), {{"message", m_message}});
}

std::string_view rawValue(ExternalVaultImportError::Case errorCase) noexcept
{
    return externalVaultImportErrorRow(errorCase).name;
}
