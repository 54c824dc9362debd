/*
 * Keeps the wording for failures of the QR reader itself in one table, and builds the log line,
 * the translated description and the raw name from it.
 */
#include "kelo/core/services/QRCodeReaderError.h"

#include <array>

#include "vornkit/core/VornErrorTable.h"
#include "vornkit/language/VornLanguage.h"

namespace {

using ReaderCase = QRCodeReaderError::Case;
using ReaderRow = VornErrorCaseRow<ReaderCase>;

// The columns are matched by position: case, name, log wording, English, Turkish. Swapped texts
// would still compile.
constexpr std::array<ReaderRow, 3> readerErrorRows {{
    {ReaderCase::readerFailed, "readerFailed", "the QR reader stopped without an answer",
     "The image could not be read: the image reader stopped on it.",
     "Görsel okunamadı: görsel okuyucu bu görselde durdu."},
    {ReaderCase::timedOut, "timedOut", "the QR reader ran out of time",
     "The image could not be read: reading it took too long.", "Görsel okunamadı: okuma çok uzun sürdü."},
    {ReaderCase::readerUnavailable, "readerUnavailable", "the QR reader program could not be started",
     "The image could not be read: the image reader is not installed.",
     "Görsel okunamadı: görsel okuyucu kurulu değil."},
}};
// A table that does not pass this check breaks the build instead of failing at run time.
static_assert(vornErrorTableIsWhole(readerErrorRows));

[[nodiscard]] const ReaderRow& readerErrorRow(ReaderCase errorCase)
{
    return vornErrorRow<ReaderCase>(readerErrorRows, errorCase);
}

} // namespace

QRCodeReaderError::QRCodeReaderError(Case errorCase)
    : VornError(vornErrorLogLine(readerErrorRow(errorCase))), m_case(errorCase)
{
}

std::string QRCodeReaderError::description() const
{
    // Picks the language at the time of the call, not when the error was created.
    return vornErrorText(readerErrorRow(m_case), VornLanguages::current());
}

std::string_view rawValue(QRCodeReaderError::Case errorCase) noexcept
{
    return readerErrorRow(errorCase).name;
}
