/*
 * Turns a failed file read into text, once in the constructor for the log line handed to the base
 * class and again at each description call. Both go through one helper, which picks the table row
 * for the case and fills its placeholders from the path and two numbers. The error keeps those raw
 * values, so the language can still be chosen long after the throw.
 */
#include "vornkit/files/VornFileReadError.h"

#include <array>
#include <cstring>
#include <optional>
#include <utility>

#include "vornkit/core/VornErrorTable.h"

namespace {

using FileReadErrorCase = VornFileReadError::Case;
using FileReadErrorRow = VornErrorCaseRow<FileReadErrorCase>;

// {path} is the file, {size} and {limit} byte counts, {reason} the system's. The log line is the English text.
constexpr std::array<FileReadErrorRow, 3> fileReadErrorRows {{
    {FileReadErrorCase::notRegularFile, "notRegularFile", "", "{path} is not a regular file.",
     "{path} normal bir dosya değil."},
    {FileReadErrorCase::tooLarge, "tooLarge", "", "{path} is too large ({size} bytes; at most {limit}).",
     "{path} çok büyük ({size} bayt; en fazla {limit})."},
    {FileReadErrorCase::systemFailure, "systemFailure", "", "Could not read {path}: {reason}.",
     "{path} okunamadı: {reason}."},
}};
static_assert(vornErrorTableIsWhole(fileReadErrorRows));

// The log line (no language) or the user's text in `language`. `value` is the size or the errno.
std::string fileReadErrorText(FileReadErrorCase errorCase, const std::filesystem::path& path, std::uint64_t value,
                              std::uint64_t limit, std::optional<VornLanguage> language)
{
    const FileReadErrorRow& row = vornErrorRow<FileReadErrorCase>(fileReadErrorRows, errorCase);
    const std::string name = path.string();
    const std::string size = std::to_string(value);
    const std::string limitText = std::to_string(limit);
    // The value is an errno only for systemFailure. For tooLarge it is a byte count, which would
    // give a meaningless reason.
    const std::string reason =
        errorCase == FileReadErrorCase::systemFailure ? std::strerror(static_cast<int>(value)) : std::string();
    // The fields are the same for every case: a systemFailure's errno also lands in `size`, but
    // its row has no {size} to show it.
    const std::array<VornTextField, 4> fields {
        {{"path", name}, {"size", size}, {"limit", limitText}, {"reason", reason}}};
    return language ? vornErrorText(row, *language, fields) : vornErrorLogLine(row, fields);
}

} // namespace

// The base is built before the members, so the log line is made from `path` before the move below
// empties it.
VornFileReadError::VornFileReadError(Case errorCase, std::filesystem::path path, std::uint64_t value,
                                     std::uint64_t limit)
    : VornError(fileReadErrorText(errorCase, path, value, limit, std::nullopt)),
      m_case(errorCase),
      m_path(std::move(path)),
      m_value(value),
      m_limit(limit)
{
}

std::string VornFileReadError::description() const
{
    return description(VornLanguages::current());
}

std::string VornFileReadError::description(VornLanguage language) const
{
    return fileReadErrorText(m_case, m_path, m_value, m_limit, language);
}
