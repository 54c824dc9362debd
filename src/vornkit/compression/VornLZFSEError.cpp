#include "vornkit/compression/VornLZFSEError.h"

#include "vornkit/localization/VornText.h"

namespace {

std::string logText(VornLZFSEError::Case errorCase, std::size_t offset, const std::string& detail)
{
    std::string kind;
    switch (errorCase) {
    case VornLZFSEError::Case::truncated:
        kind = "truncated stream";
        break;
    case VornLZFSEError::Case::unknownBlock:
        kind = "unknown block magic";
        break;
    case VornLZFSEError::Case::corruptBlock:
        kind = "corrupt block";
        break;
    case VornLZFSEError::Case::outputTooLarge:
        kind = "output exceeds the limit";
        break;
    case VornLZFSEError::Case::trailingBytes:
        kind = "bytes after the end of the stream";
        break;
    }
    return "LZFSE: " + kind + " at byte " + std::to_string(offset) + (detail.empty() ? "" : " (" + detail + ")");
}

} // namespace

VornLZFSEError::VornLZFSEError(Case errorCase, std::size_t offset, std::string detail)
    : VornError(logText(errorCase, offset, detail)), m_case(errorCase), m_offset(offset)
{
}

std::string VornLZFSEError::description() const
{
    switch (m_case) {
    case Case::truncated:
        return vornText("The compressed data ends too early.", "Sıkıştırılmış veri erken bitiyor.");
    case Case::unknownBlock:
    case Case::corruptBlock:
    case Case::trailingBytes:
        return vornText("The compressed data is damaged.", "Sıkıştırılmış veri bozuk.");
    case Case::outputTooLarge:
        return vornText("The compressed data expands beyond the allowed size.",
                        "Sıkıştırılmış veri izin verilen boyutun ötesine açılıyor.");
    }
    return vornText("The compressed data is damaged.", "Sıkıştırılmış veri bozuk.");
}
