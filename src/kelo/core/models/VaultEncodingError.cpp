#include "kelo/core/models/VaultEncodingError.h"

#include <utility>

#include "vornkit/language/VornText.h"

VaultEncodingError::VaultEncodingError(std::string path)
    : VornError("vault data: the text at " + path + " is not valid UTF-8"), m_path(std::move(path))
{
}

std::string VaultEncodingError::description() const
{
    return description(VornLanguages::current());
}

std::string VaultEncodingError::description(VornLanguage language) const
{
    return vornText("A text of the item is not valid UTF-8 and cannot be saved (" + m_path + ").",
                    "Kaydın bir metni geçerli UTF-8 değil ve kaydedilemiyor (" + m_path + ").", language);
}
