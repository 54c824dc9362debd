/*
 * Keeps the log line, English text and Turkish text of each vision failure in one table and builds
 * the exception from its rows. The constructor looks up the row for its case and fills the log
 * line at once. The text for the user is filled in only when asked for, from the stored case and
 * detail, so it follows the language current at that moment.
 */
#include "vornkit/desktop/vision/VornVisionError.h"

#include <array>

#include "vornkit/core/VornErrorTable.h"
#include "vornkit/language/VornLanguage.h"

namespace {

using VisionErrorCase = VornVisionError::Case;
using VisionErrorRow = VornErrorCaseRow<VisionErrorCase>;

// {detail} names what failed. The feature-print text is the same English line in every language.
constexpr std::array<VisionErrorRow, 4> visionErrorRows {{
    {VisionErrorCase::featurePrintUnavailable, "featurePrintUnavailable", "", "Could not compute image feature print.",
     "Could not compute image feature print."},
    {VisionErrorCase::invalidImage, "invalidImage", "the image is empty or malformed",
     "The image is empty or cannot be read.", "Görüntü boş ya da okunamıyor."},
    {VisionErrorCase::recognitionUnavailable, "recognitionUnavailable", "text recognition is not available: {detail}",
     "Text recognition is not available ({detail}).", "Metin tanıma kullanılamıyor ({detail})."},
    {VisionErrorCase::recognitionFailed, "recognitionFailed", "text recognition failed: {detail}",
     "Text recognition failed ({detail}).", "Metin tanıma başarısız oldu ({detail})."},
}};
// Evaluated by the compiler, so a table that fails the check stops the build.
static_assert(vornErrorTableIsWhole(visionErrorRows));

[[nodiscard]] const VisionErrorRow& visionErrorRow(VisionErrorCase errorCase)
{
    return vornErrorRow<VisionErrorCase>(visionErrorRows, errorCase);
}

} // namespace

// The base is built before the members, so `detail` is read for the log line before it is moved
// into m_detail.
VornVisionError::VornVisionError(Case errorCase, std::string detail)
    : VornError(vornErrorLogLine(visionErrorRow(errorCase), {{"detail", detail}})),
      m_case(errorCase),
      m_detail(std::move(detail))
{
}

std::string VornVisionError::description() const
{
    return vornErrorText(visionErrorRow(m_case), VornLanguages::current(), {{"detail", m_detail}});
}
