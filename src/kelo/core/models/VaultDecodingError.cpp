#include "kelo/core/models/VaultDecodingError.h"

#include "vornkit/localization/VornText.h"

namespace {

std::string logText(VaultDecodingError::Case errorCase, const std::string& path, const std::string& problem)
{
    std::string text = std::string("vault data ") + rawValue(errorCase);
    if (!path.empty()) {
        text += " at " + path;
    }
    if (!problem.empty()) {
        text += ": " + problem;
    }
    return text;
}

} // namespace

VaultDecodingError::VaultDecodingError(Case errorCase, std::string path, std::string problem)
    : VornError(logText(errorCase, path, problem)), m_case(errorCase), m_path(std::move(path)),
      m_problem(std::move(problem))
{
}

std::string VaultDecodingError::description() const
{
    const std::string where = m_path.empty() ? std::string() : " (" + m_path + ")";
    return vornText("The vault data is damaged and could not be read" + where + ".",
                    "Kasa verisi bozuk ve okunamadı" + where + ".");
}

const char* rawValue(VaultDecodingError::Case errorCase) noexcept
{
    switch (errorCase) {
    case VaultDecodingError::Case::notJSON:
        return "notJSON";
    case VaultDecodingError::Case::keyNotFound:
        return "keyNotFound";
    case VaultDecodingError::Case::valueNotFound:
        return "valueNotFound";
    case VaultDecodingError::Case::typeMismatch:
        return "typeMismatch";
    case VaultDecodingError::Case::dataCorrupted:
        return "dataCorrupted";
    }
    return "unknown"; // unreachable
}
