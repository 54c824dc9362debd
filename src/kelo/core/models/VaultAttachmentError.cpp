/*
 * Words a refused attachment in two ways from one table of rows. The constructor asks for the text
 * without a language, which becomes the fixed log line held by VornError. description() asks again
 * with the language current at that moment, so the user's text can change after the error was
 * made.
 */
#include "kelo/core/models/VaultAttachmentError.h"

#include <array>
#include <optional>

#include "vornkit/core/VornErrorTable.h"
#include "vornkit/language/VornLanguage.h"
#include "vornkit/utilities/VornByteFormatter.h"
#include "vornkit/utilities/VornPlainText.h"

namespace {

using AttachmentErrorCase = VaultAttachmentError::Case;
using AttachmentErrorRow = VornErrorCaseRow<AttachmentErrorCase>;

// The log line counts bytes ({sizeBytes}, {maxBytes}); the texts show sizes as people read them ({size}, {limit}).
constexpr std::array<AttachmentErrorRow, 2> vaultAttachmentErrorRows {{
    {AttachmentErrorCase::fileTooLarge, "fileTooLarge", "{sizeBytes} bytes, limit {maxBytes}",
     "Attachment is too large ({size}). Maximum allowed size per file is {limit}.",
     "Ek dosya çok büyük ({size}). Dosya başına izin verilen en fazla boyut {limit}."},
    {AttachmentErrorCase::emptyFile, "emptyFile", "empty file", "Cannot attach an empty file.",
     "Boş dosya eklenemez."},
}};
// The table is checked while compiling, so a table that fails the check stops the build instead of
// showing up when an error is thrown.
static_assert(vornErrorTableIsWhole(vaultAttachmentErrorRows));

// The log line (no language) or the user's text in `language`.
[[nodiscard]] std::string vaultAttachmentErrorText(AttachmentErrorCase errorCase, std::int64_t sizeBytes,
                                                   std::int64_t max, std::optional<VornLanguage> language)
{
    // For 10485761 bytes against a limit of 10485760, the log line gets those exact numbers and
    // the user's text gets both in formatted form. The emptyFile row has no placeholders, so its
    // two zeros never show.
    const AttachmentErrorRow& row = vornErrorRow<AttachmentErrorCase>(vaultAttachmentErrorRows, errorCase);
    if (!language) {
        return "attachment refused: " +
               vornErrorLogLine(row, {{"sizeBytes", VornPlainText::decimal(sizeBytes)},
                                      {"maxBytes", VornPlainText::decimal(max)}});
    }
    return vornErrorText(row, *language,
                         {{"size", VornByteFormatter::format(sizeBytes)}, {"limit", VornByteFormatter::format(max)}});
}

} // namespace

// The base is initialised before the members, so the log line must be built from the parameters
// and not from m_case or the sizes.
VaultAttachmentError::VaultAttachmentError(Case errorCase, std::int64_t sizeBytes, std::int64_t max)
    : VornError(vaultAttachmentErrorText(errorCase, sizeBytes, max, std::nullopt)),
      m_case(errorCase),
      m_sizeBytes(sizeBytes),
      m_max(max)
{
}

std::string VaultAttachmentError::description() const
{
    return vaultAttachmentErrorText(m_case, m_sizeBytes, m_max, VornLanguages::current());
}
