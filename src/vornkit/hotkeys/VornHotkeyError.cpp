/*
 * Builds the hot-key error's two texts from one table row chosen by the error case. The
 * constructor fills the log line for the base class at once, while description fills the user's
 * text on each call from the stored key and problem.
 */
#include "vornkit/hotkeys/VornHotkeyError.h"

#include <array>

#include "vornkit/core/VornErrorTable.h"
#include "vornkit/language/VornLanguage.h"

namespace {

using HotkeyErrorCase = VornHotkeyError::Case;
using HotkeyErrorRow = VornErrorCaseRow<HotkeyErrorCase>;

// {key} is the JSON key that was missing or wrong, {problem} how.
constexpr std::array<HotkeyErrorRow, 1> hotkeyErrorRows {{
    {HotkeyErrorCase::invalidDescriptor, "invalidDescriptor", "invalid hot-key descriptor: key \"{key}\": {problem}",
     "The hot-key description is invalid ({key}: {problem}).", "Kısayol tuşu tanımı geçersiz ({key}: {problem})."},
}};
static_assert(vornErrorTableIsWhole(hotkeyErrorRows));

[[nodiscard]] const HotkeyErrorRow& hotkeyErrorRow(HotkeyErrorCase errorCase)
{
    return vornErrorRow<HotkeyErrorCase>(hotkeyErrorRows, errorCase);
}

} // namespace

// The base class is built first, so the log line is made from key and problem before the members
// move them away.
VornHotkeyError::VornHotkeyError(Case errorCase, std::string key, std::string problem)
    : VornError(vornErrorLogLine(hotkeyErrorRow(errorCase), {{"key", key}, {"problem", problem}})),
      m_case(errorCase),
      m_key(std::move(key)),
      m_problem(std::move(problem))
{
}

std::string VornHotkeyError::description() const
{
    return vornErrorText(hotkeyErrorRow(m_case), VornLanguages::current(), {{"key", m_key}, {"problem", m_problem}});
}
