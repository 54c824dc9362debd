/*
 * Ties every import failure case to its wording and holds the size and count checks that raise
 * three of them. One table row per case gives a name, a short description and the English and
 * Turkish user texts. The constructor builds the error's message once from the row and the
 * location, while description() and rawValue() look the row up again when asked.
 */
#include "kelo/core/services/ImportExportError.h"

#include <array>

#include "vornkit/core/VornErrorTable.h"
#include "vornkit/language/VornLanguage.h"

namespace {

using ImportExportCase = ImportExportError::Case;
using ImportExportRow = VornErrorCaseRow<ImportExportCase>;

constexpr std::array<ImportExportRow, 8> importExportErrorRows {{
    {ImportExportCase::invalidJSON, "invalidJSON", "the Bitwarden JSON does not have the expected structure",
     "Could not parse Bitwarden JSON structure.", "Bitwarden JSON yapısı ayrıştırılamadı."},
    {ImportExportCase::emptyInput, "emptyInput", "the input is empty", "Input file is empty.", "Girdi dosyası boş."},
    {ImportExportCase::invalidCSV, "invalidCSV", "the CSV has no valid header row", "CSV file has no valid header row.",
     "CSV dosyasında geçerli başlık satırı yok."},
    {ImportExportCase::inputTooLarge, "inputTooLarge", "the input is larger than the import limit",
     "Input file is larger than 64 MiB.", "Girdi dosyası 64 MiB'tan büyük."},
    {ImportExportCase::invalidTextEncoding, "invalidTextEncoding", "the input is not UTF-8 text",
     "Input file is not UTF-8 text.", "Girdi dosyası UTF-8 metni değil."},
    {ImportExportCase::encryptedExport, "encryptedExport", "the Bitwarden export is encrypted",
     "This Bitwarden export is encrypted. Export the vault again as unencrypted JSON.",
     "Bu Bitwarden dışa aktarımı şifrelenmiş. Kasayı şifrelenmemiş JSON olarak yeniden dışa aktarın."},
    {ImportExportCase::tooManyItems, "tooManyItems", "the input holds more items than one import takes",
     "The file holds more than 100,000 items. Split it and import the parts one by one.",
     "Dosyada 100.000'den fazla öğe var. Dosyayı bölüp parçaları tek tek içe aktarın."},
    {ImportExportCase::tooMuchToKeep, "tooMuchToKeep", "the input would take many times its size in memory",
     "The file holds far more records or parts than its size suggests, so it was not imported.",
     "Dosya, boyutunun gösterdiğinden çok daha fazla kayıt ya da parça içeriyor; bu yüzden içe aktarılmadı."},
}};
// A new case needs a row above and a larger array size; the build stops if the check turns the
// table down.
static_assert(vornErrorTableIsWhole(importExportErrorRows));

[[nodiscard]] const ImportExportRow& importExportErrorRow(ImportExportCase errorCase)
{
    return vornErrorRow<ImportExportCase>(importExportErrorRows, errorCase);
}

} // namespace

void ImportExportError::requireImportableSize(std::size_t size)
{
    if (size == 0) {
        throw ImportExportError(Case::emptyInput);
    }
    // The limit itself passes: 67,108,864 bytes are accepted, 67,108,865 are refused.
    if (size > maxInputBytes) {
        throw ImportExportError(Case::inputTooLarge);
    }
}

void ImportExportError::requireImportableItemCount(std::size_t count)
{
    // A caller that checks item by item must pass the count including the item it is about to
    // make, since a count equal to the limit is accepted.
    if (count > maxImportItems) {
        throw ImportExportError(Case::tooManyItems);
    }
}

// The base class is initialised before the members, so `location` is still whole when the message
// reads it and is moved from only afterwards.
ImportExportError::ImportExportError(Case errorCase, std::string location)
    : VornError("import failed: " + vornErrorLogLine(importExportErrorRow(errorCase)) + vornErrorNote(location)),
      m_case(errorCase),
      m_location(std::move(location))
{
}

std::string ImportExportError::description() const
{
    // The language is read at each call, so the text follows a later language switch.
    return vornErrorText(importExportErrorRow(m_case), VornLanguages::current());
}

std::string_view rawValue(ImportExportError::Case errorCase) noexcept
{
    // The name lives in the static table, so the view outlives the error.
    return importExportErrorRow(errorCase).name;
}
