/*
 * Gives a decoding fault two texts from one table. The log line is fixed at construction and holds
 * the case, the path and the problem. The user's text is built on each description() call in the
 * language then current, and shows the path but not the problem.
 */
#include "kelo/core/models/VaultDecodingError.h"

#include <array>
#include <utility>

#include "vornkit/core/VornErrorTable.h"
#include "vornkit/language/VornLanguage.h"

namespace {

using DecodingErrorCase = VaultDecodingError::Case;
using DecodingErrorRow = VornErrorCaseRow<DecodingErrorCase>;

// Every case reads the same to the user; {where} is " (path)", or nothing when the whole document is at fault.
constexpr std::array<DecodingErrorRow, 5> vaultDecodingErrorRows {{
    {DecodingErrorCase::notJSON, "notJSON", "vault data notJSON",
     "The vault data is damaged and could not be read{where}.", "Kasa verisi bozuk ve okunamadı{where}."},
    {DecodingErrorCase::keyNotFound, "keyNotFound", "vault data keyNotFound",
     "The vault data is damaged and could not be read{where}.", "Kasa verisi bozuk ve okunamadı{where}."},
    {DecodingErrorCase::valueNotFound, "valueNotFound", "vault data valueNotFound",
     "The vault data is damaged and could not be read{where}.", "Kasa verisi bozuk ve okunamadı{where}."},
    {DecodingErrorCase::typeMismatch, "typeMismatch", "vault data typeMismatch",
     "The vault data is damaged and could not be read{where}.", "Kasa verisi bozuk ve okunamadı{where}."},
    {DecodingErrorCase::dataCorrupted, "dataCorrupted", "vault data dataCorrupted",
     "The vault data is damaged and could not be read{where}.", "Kasa verisi bozuk ve okunamadı{where}."},
}};
// Checked while compiling, so a table that fails stops the build.
static_assert(vornErrorTableIsWhole(vaultDecodingErrorRows));

// The log line, the user's text and rawValue() all look up their row here, so they cannot disagree
// about a case.
[[nodiscard]] const DecodingErrorRow& vaultDecodingErrorRow(DecodingErrorCase errorCase)
{
    return vornErrorRow<DecodingErrorCase>(vaultDecodingErrorRows, errorCase);
}

// For a missing id, the path "items[2].id" and its problem add " at items[2].id: required key is
// missing" to the row's line. An empty path or problem leaves out its separator as well.
std::string vaultDecodingLogLine(DecodingErrorCase errorCase, const std::string& path, const std::string& problem)
{
    std::string text = vornErrorLogLine(vaultDecodingErrorRow(errorCase));
    if (!path.empty()) {
        text += " at " + path;
    }
    if (!problem.empty()) {
        text += ": " + problem;
    }
    return text;
}

} // namespace

// The log line reads `path` and `problem` before they are moved into the members, because the base
// is always initialised first.
VaultDecodingError::VaultDecodingError(Case errorCase, std::string path, std::string problem)
    : VornError(vaultDecodingLogLine(errorCase, path, problem)), m_case(errorCase), m_path(std::move(path)),
      m_problem(std::move(problem))
{
}

std::string VaultDecodingError::description() const
{
    // The problem is left out of the user's text and can be read in the log line.
    return vornErrorText(vaultDecodingErrorRow(m_case), VornLanguages::current(), {{"where", vornErrorNote(m_path)}});
}

// The pointer refers to the static table, so it stays valid for the whole run and the caller must
// not free it.
const char* rawValue(VaultDecodingError::Case errorCase) noexcept
{
    // Every name is a literal, so it ends in a NUL.
    return vaultDecodingErrorRow(errorCase).name.data();
}
