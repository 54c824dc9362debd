#include "vornkit/hotkeys/VornHotkeyError.h"

#include "vornkit/localization/VornText.h"

VornHotkeyError::VornHotkeyError(Case errorCase, std::string key, std::string problem)
    : VornError("invalid hot-key descriptor: key \"" + key + "\": " + problem),
      m_case(errorCase),
      m_key(std::move(key)),
      m_problem(std::move(problem))
{
}

std::string VornHotkeyError::description() const
{
    return vornText("The hot-key description is invalid (", "Kısayol tuşu tanımı geçersiz (") + m_key + ": " +
           m_problem + ").";
}
