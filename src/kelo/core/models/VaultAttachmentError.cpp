#include "kelo/core/models/VaultAttachmentError.h"

#include "vornkit/localization/VornText.h"
#include "vornkit/utilities/VornByteFormatter.h"
#include "vornkit/utilities/VornPlainText.h"

namespace {

std::string logText(VaultAttachmentError::Case errorCase, std::int64_t sizeBytes, std::int64_t max)
{
    if (errorCase == VaultAttachmentError::Case::emptyFile) {
        return "attachment refused: empty file";
    }
    return "attachment refused: " + VornPlainText::decimal(sizeBytes) + " bytes, limit " + VornPlainText::decimal(max);
}

} // namespace

VaultAttachmentError::VaultAttachmentError(Case errorCase, std::int64_t sizeBytes, std::int64_t max)
    : VornError(logText(errorCase, sizeBytes, max)), m_case(errorCase), m_sizeBytes(sizeBytes), m_max(max)
{
}

std::string VaultAttachmentError::description() const
{
    switch (m_case) {
    case Case::emptyFile:
        return vornText("Cannot attach an empty file.", "Boş dosya eklenemez.");
    case Case::fileTooLarge: {
        const std::string size = VornByteFormatter::format(m_sizeBytes);
        const std::string limit = VornByteFormatter::format(m_max);
        return vornText("Attachment is too large (" + size + "). Maximum allowed size per file is " + limit + ".",
                        "Ek dosya çok büyük (" + size + "). Dosya başına izin verilen en fazla boyut " + limit + ".");
    }
    }
    return vornText("Attachment error.", "Ek dosya hatası."); // unreachable
}
