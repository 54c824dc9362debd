/*
 * Builds the error raised when a vault cannot be written as text, in either of its two cases. The
 * fixed English message goes to VornError at construction, while the description for people is
 * chosen from the stored case and path on each call.
 */
#include "kelo/core/models/VaultEncodingError.h"

#include <utility>

#include "vornkit/language/VornText.h"

// The base is initialised before the members, so the message is built from `path` while it is
// still whole; only then is it moved into m_path.
VaultEncodingError::VaultEncodingError(std::string path)
    : VornError("vault data: the text at " + path + " is not valid UTF-8"), m_case(Case::notUTF8),
      m_path(std::move(path))
{
}

VaultEncodingError::VaultEncodingError(Case errorCase, std::string path, const char* what)
    : VornError(what), m_case(errorCase), m_path(std::move(path))
{
}

VaultEncodingError VaultEncodingError::beyondReadingBudget()
{
    return VaultEncodingError(Case::beyondReadingBudget, "",
                              "vault data: its records would keep more memory than the reader allows for its text");
}

std::string VaultEncodingError::description() const
{
    // The language is asked for on each call, not kept from construction.
    return description(VornLanguages::current());
}

std::string VaultEncodingError::description(VornLanguage language) const
{
    // This case concerns the whole document, so its text names no path.
    if (m_case == Case::beyondReadingBudget) {
        return vornText("The vault was not saved: its items would take more memory than the vault's text allows when "
                        "it is opened again, so the file would not open. The file on disk is unchanged.",
                        "Kasa kaydedilmedi: öğeleri, yeniden açılırken kasanın metninin izin verdiğinden fazla bellek "
                        "tutardı, bu yüzden dosya açılmazdı. Diskteki dosya değişmedi.",
                        language);
    }
    return vornText("A text of the item is not valid UTF-8 and cannot be saved (" + m_path + ").",
                    "Kaydın bir metni geçerli UTF-8 değil ve kaydedilemiyor (" + m_path + ").", language);
}
