#include "vornkit/desktop/vision/VornVisionError.h"

#include "vornkit/localization/VornText.h"

namespace {

std::string logText(VornVisionError::Case errorCase, const std::string& detail)
{
    switch (errorCase) {
    case VornVisionError::Case::featurePrintUnavailable:
        return "Could not compute image feature print.";
    case VornVisionError::Case::invalidImage:
        return "the image is empty or malformed";
    case VornVisionError::Case::recognitionUnavailable:
        return "text recognition is not available: " + detail;
    case VornVisionError::Case::recognitionFailed:
        return "text recognition failed: " + detail;
    }
    return "vision error"; // unreachable
}

} // namespace

VornVisionError::VornVisionError(Case errorCase, std::string detail)
    : VornError(logText(errorCase, detail)), m_case(errorCase), m_detail(std::move(detail))
{
}

std::string VornVisionError::description() const
{
    switch (m_case) {
    case Case::featurePrintUnavailable:
        return "Could not compute image feature print.";
    case Case::invalidImage:
        return vornText("The image is empty or cannot be read.", "Görüntü boş ya da okunamıyor.");
    case Case::recognitionUnavailable:
        return vornText("Text recognition is not available (", "Metin tanıma kullanılamıyor (") + m_detail + ").";
    case Case::recognitionFailed:
        return vornText("Text recognition failed (", "Metin tanıma başarısız oldu (") + m_detail + ").";
    }
    return what(); // unreachable
}
