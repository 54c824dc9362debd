#include "vornkit/suite/VornSuiteRecordError.h"

#include "vornkit/localization/VornText.h"

VornSuiteRecordError::VornSuiteRecordError(Case errorCase, std::string key, std::string problem)
    : VornError((errorCase == Case::malformed ? "suite record unreadable at \"" : "suite record unwritable at \"") + key +
                "\": " + problem),
      m_case(errorCase),
      m_key(std::move(key)),
      m_problem(std::move(problem))
{
}

std::string VornSuiteRecordError::description() const
{
    if (m_case == Case::malformed) {
        return vornText("The suite record could not be read (" + m_key + ").",
                        "Paket kaydı okunamadı (" + m_key + ").");
    }
    return vornText("The suite record could not be written (" + m_key + ").",
                    "Paket kaydı yazılamadı (" + m_key + ").");
}
