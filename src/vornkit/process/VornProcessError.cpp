#include "vornkit/process/VornProcessError.h"

#include <array>
#include <string_view>
#include <utility>

#include "vornkit/core/VornErrorTable.h"
#include "vornkit/language/VornLanguage.h"
#include "vornkit/utilities/VornPlainText.h"

namespace {

using ProcessErrorCase = VornProcessError::Case;
using ProcessErrorRow = VornErrorCaseRow<ProcessErrorCase>;

// {name} is the program looked for, {code} an exit code, {message} the program's own trimmed message. The
// program's message may quote anything it was given, so the log line of a non-zero exit holds only the code.
constexpr std::array<ProcessErrorRow, 3> processErrorRows {{
    {ProcessErrorCase::binaryNotFound, "binaryNotFound", "required executable '{name}' was not found",
     "Required executable '{name}' was not found.", "Gerekli '{name}' aracı bulunamadı."},
    {ProcessErrorCase::nonZeroExit, "nonZeroExit", "Process exited with code {code}.", "{message}", "{message}"},
    {ProcessErrorCase::cancelled, "cancelled", "operation cancelled", "Operation cancelled.", "İşlem iptal edildi."},
}};
static_assert(vornErrorTableIsWhole(processErrorRows));

[[nodiscard]] const ProcessErrorRow& processErrorRow(ProcessErrorCase errorCase)
{
    return vornErrorRow<ProcessErrorCase>(processErrorRows, errorCase);
}

} // namespace

VornProcessError::VornProcessError(Case errorCase, std::string name, std::int32_t code, std::string message)
    : VornError(vornErrorLogLine(processErrorRow(errorCase), {{"name", name}, {"code", std::to_string(code)}})),
      m_case(errorCase),
      m_name(std::move(name)),
      m_code(code),
      m_message(std::move(message))
{
}

VornProcessError VornProcessError::binaryNotFound(std::string name)
{
    return VornProcessError(Case::binaryNotFound, std::move(name), 0, {});
}

VornProcessError VornProcessError::nonZeroExit(std::int32_t code, std::string message)
{
    return VornProcessError(Case::nonZeroExit, {}, code, std::move(message));
}

VornProcessError VornProcessError::cancelled()
{
    return VornProcessError(Case::cancelled, {}, 0, {});
}

std::string VornProcessError::description() const
{
    // Without a message of the program's own, the user reads the log line: the exit code, in every language.
    const std::string_view trimmed = VornPlainText::trimASCIIWhitespace(m_message);
    const std::string message = trimmed.empty() ? std::string(what()) : std::string(trimmed);
    return vornErrorText(processErrorRow(m_case), VornLanguages::current(), {{"name", m_name}, {"message", message}});
}
