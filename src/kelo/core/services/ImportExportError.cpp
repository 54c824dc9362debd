#include "kelo/core/services/ImportExportError.h"

#include "vornkit/localization/VornText.h"

namespace {

std::string logText(ImportExportError::Case errorCase, const std::string& location)
{
    std::string text = "import failed: ";
    switch (errorCase) {
    case ImportExportError::Case::invalidJSON:
        text += "the Bitwarden JSON does not have the expected structure";
        break;
    case ImportExportError::Case::emptyInput:
        text += "the input is empty";
        break;
    case ImportExportError::Case::invalidCSV:
        text += "the CSV has no valid header row";
        break;
    case ImportExportError::Case::inputTooLarge:
        text += "the input is larger than the import limit";
        break;
    case ImportExportError::Case::invalidTextEncoding:
        text += "the input is not UTF-8 text";
        break;
    case ImportExportError::Case::encryptedExport:
        text += "the Bitwarden export is encrypted";
        break;
    }
    if (!location.empty()) {
        text += " (" + location + ")";
    }
    return text;
}

} // namespace

void ImportExportError::requireImportableSize(std::size_t size)
{
    if (size == 0) {
        throw ImportExportError(Case::emptyInput);
    }
    if (size > maxInputBytes) {
        throw ImportExportError(Case::inputTooLarge);
    }
}

ImportExportError::ImportExportError(Case errorCase, std::string location)
    : VornError(logText(errorCase, location)), m_case(errorCase), m_location(std::move(location))
{
}

std::string ImportExportError::description() const
{
    switch (m_case) {
    case Case::invalidJSON:
        return vornText("Could not parse Bitwarden JSON structure.", "Bitwarden JSON yapısı ayrıştırılamadı.");
    case Case::emptyInput:
        return vornText("Input file is empty.", "Girdi dosyası boş.");
    case Case::invalidCSV:
        return vornText("CSV file has no valid header row.", "CSV dosyasında geçerli başlık satırı yok.");
    case Case::inputTooLarge:
        return vornText("Input file is larger than 64 MiB.", "Girdi dosyası 64 MiB'tan büyük.");
    case Case::invalidTextEncoding:
        return vornText("Input file is not UTF-8 text.", "Girdi dosyası UTF-8 metni değil.");
    case Case::encryptedExport:
        return vornText("This Bitwarden export is encrypted. Export the vault again as unencrypted JSON.",
                        "Bu Bitwarden dışa aktarımı şifrelenmiş. Kasayı şifrelenmemiş JSON olarak yeniden dışa aktarın.");
    }
    return {}; // unreachable
}

std::string_view rawValue(ImportExportError::Case errorCase) noexcept
{
    switch (errorCase) {
    case ImportExportError::Case::invalidJSON:
        return "invalidJSON";
    case ImportExportError::Case::emptyInput:
        return "emptyInput";
    case ImportExportError::Case::invalidCSV:
        return "invalidCSV";
    case ImportExportError::Case::inputTooLarge:
        return "inputTooLarge";
    case ImportExportError::Case::invalidTextEncoding:
        return "invalidTextEncoding";
    case ImportExportError::Case::encryptedExport:
        return "encryptedExport";
    }
    return {}; // unreachable
}
