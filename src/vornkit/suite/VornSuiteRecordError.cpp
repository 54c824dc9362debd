/*
 * Builds the texts of a suite record fault from one table row per case: a log line with key and
 * problem, and a description with the key alone. The constructor makes the log line at once;
 * description() looks its row up again from m_case, so it follows the language current at the time
 * of the call.
 */
#include "vornkit/suite/VornSuiteRecordError.h"

#include <array>

#include "vornkit/core/VornErrorTable.h"
#include "vornkit/language/VornLanguage.h"

namespace {

using SuiteRecordErrorCase = VornSuiteRecordError::Case;
using SuiteRecordErrorRow = VornErrorCaseRow<SuiteRecordErrorCase>;

// {key} is the key that was wrong; {problem}, what was wrong with it, goes to the log only.
constexpr std::array<SuiteRecordErrorRow, 2> suiteRecordErrorRows {{
    {SuiteRecordErrorCase::malformed, "malformed", "suite record unreadable at \"{key}\": {problem}",
     "The suite record could not be read ({key}).", "Paket kaydı okunamadı ({key})."},
    {SuiteRecordErrorCase::unencodable, "unencodable", "suite record unwritable at \"{key}\": {problem}",
     "The suite record could not be written ({key}).", "Paket kaydı yazılamadı ({key})."},
}};
static_assert(vornErrorTableIsWhole(suiteRecordErrorRows));

[[nodiscard]] const SuiteRecordErrorRow& suiteRecordErrorRow(SuiteRecordErrorCase errorCase)
{
    return vornErrorRow<SuiteRecordErrorCase>(suiteRecordErrorRows, errorCase);
}

} // namespace

// The base is initialised before the members, so the log line is built while key and problem still
// hold their text.
VornSuiteRecordError::VornSuiteRecordError(Case errorCase, std::string key, std::string problem)
    : VornError(vornErrorLogLine(suiteRecordErrorRow(errorCase), {{"key", key}, {"problem", problem}})),
      m_case(errorCase),
      m_key(std::move(key)),
      m_problem(std::move(problem))
{
}

std::string VornSuiteRecordError::description() const
{
    return vornErrorText(suiteRecordErrorRow(m_case), VornLanguages::current(), {{"key", m_key}});
}
