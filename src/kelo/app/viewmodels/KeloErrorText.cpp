#include "kelo/app/viewmodels/KeloErrorText.h"

#include "kelo/core/crypto/VaultCryptoError.h"
#include "kelo/core/services/VaultStoreError.h"
#include "vornkit/core/VornErrorDescription.h"
#include "vornkit/files/VornFileReadError.h"

namespace KeloErrorText {

std::string describe(const std::exception_ptr& error, VornLanguage language) noexcept
{
    // The errors that can speak a given language do; every other one in the current language.
    try {
        try {
            std::rethrow_exception(error);
        } catch (const VaultStoreError& e) {
            return e.description(language);
        } catch (const VaultCryptoError& e) {
            return e.description(language);
        } catch (const VornFileReadError& e) {
            return e.description(language);
        } catch (...) {
            return vornErrorDescription(error);
        }
    } catch (...) {
        return "Unknown error";
    }
}

} // namespace KeloErrorText
