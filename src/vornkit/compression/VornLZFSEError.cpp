/*
 * Holds the wording of decompression errors and builds two texts from it. The constructor makes
 * the log message at once, with the input offset and the optional detail, while description()
 * looks up the stored case each time it is called, in the language then current.
 */
#include "vornkit/compression/VornLZFSEError.h"

#include <array>

#include "vornkit/core/VornErrorTable.h"
#include "vornkit/language/VornLanguage.h"

namespace {

using LZFSEErrorCase = VornLZFSEError::Case;
using LZFSEErrorRow = VornErrorCaseRow<LZFSEErrorCase>;

// One row per Case, in the order of the enum; a new case needs a row and a larger array size.
// Three cases share the same "damaged" sentence and differ only in name and short phrase.
constexpr std::array<LZFSEErrorRow, 5> lzfseErrorRows {{
    {LZFSEErrorCase::truncated, "truncated", "truncated stream", "The compressed data ends too early.",
     "Sıkıştırılmış veri erken bitiyor."},
    {LZFSEErrorCase::unknownBlock, "unknownBlock", "unknown block magic", "The compressed data is damaged.",
     "Sıkıştırılmış veri bozuk."},
    {LZFSEErrorCase::corruptBlock, "corruptBlock", "corrupt block", "The compressed data is damaged.",
     "Sıkıştırılmış veri bozuk."},
    {LZFSEErrorCase::outputTooLarge, "outputTooLarge", "output exceeds the limit",
     "The compressed data expands beyond the allowed size.",
     "Sıkıştırılmış veri izin verilen boyutun ötesine açılıyor."},
    {LZFSEErrorCase::trailingBytes, "trailingBytes", "bytes after the end of the stream",
     "The compressed data is damaged.", "Sıkıştırılmış veri bozuk."},
}};
// Runs at compile time, so a table that fails the check stops the build.
static_assert(vornErrorTableIsWhole(lzfseErrorRows));

[[nodiscard]] const LZFSEErrorRow& lzfseErrorRow(LZFSEErrorCase errorCase)
{
    return vornErrorRow<LZFSEErrorCase>(lzfseErrorRows, errorCase);
}

} // namespace

// `detail` goes into the message only and is not kept; decompress passes an empty one where the
// case says enough.
VornLZFSEError::VornLZFSEError(Case errorCase, std::size_t offset, std::string detail)
    : VornError("LZFSE: " + vornErrorLogLine(lzfseErrorRow(errorCase)) + " at byte " + std::to_string(offset) +
                vornErrorNote(detail)),
      m_case(errorCase),
      m_offset(offset)
{
}

std::string VornLZFSEError::description() const
{
    return vornErrorText(lzfseErrorRow(m_case), VornLanguages::current());
}
