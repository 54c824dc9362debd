#include "vornkit/process/VornProcessError.h"

#include <string_view>
#include <utility>

#include "vornkit/localization/VornText.h"
#include "vornkit/utilities/VornPlainText.h"

namespace {

std::string exitCodeText(std::int32_t code)
{
    return "Process exited with code " + std::to_string(code) + ".";
}

} // namespace

VornProcessError::VornProcessError(Case errorCase, std::string logText, std::string name, std::int32_t code,
                                   std::string message)
    : VornError(std::move(logText)), m_case(errorCase), m_name(std::move(name)), m_code(code),
      m_message(std::move(message))
{
}

VornProcessError VornProcessError::binaryNotFound(std::string name)
{
    std::string logText = "required executable '" + name + "' was not found";
    return VornProcessError(Case::binaryNotFound, std::move(logText), std::move(name), 0, {});
}

VornProcessError VornProcessError::nonZeroExit(std::int32_t code, std::string message)
{
    // The program's message may quote anything it was given, so the log text holds only the code.
    return VornProcessError(Case::nonZeroExit, exitCodeText(code), {}, code, std::move(message));
}

VornProcessError VornProcessError::cancelled()
{
    return VornProcessError(Case::cancelled, "operation cancelled", {}, 0, {});
}

std::string VornProcessError::description() const
{
    switch (m_case) {
    case Case::binaryNotFound:
        return vornText("Required executable '" + m_name + "' was not found.",
                        "Gerekli '" + m_name + "' aracı bulunamadı.");
    case Case::nonZeroExit: {
        const std::string_view message = VornPlainText::trimASCIIWhitespace(m_message);
        return message.empty() ? exitCodeText(m_code) : std::string(message);
    }
    case Case::cancelled:
        return vornText("Operation cancelled.", "İşlem iptal edildi.");
    }
    return {};
}
