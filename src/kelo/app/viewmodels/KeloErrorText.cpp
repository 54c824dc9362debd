#include "kelo/app/viewmodels/KeloErrorText.h"

#include "kelo/core/crypto/VaultCryptoError.h"
#include "kelo/core/services/VaultStoreError.h"
#include "vornkit/core/VornError.h"
#include "vornkit/files/VornFileReadError.h"

namespace KeloErrorText {

std::string describe(const std::exception_ptr& error, VornLanguage language) noexcept
{
    try {
        try {
            std::rethrow_exception(error);
        } catch (const VaultStoreError& e) {
            return e.description(language);
        } catch (const VaultCryptoError& e) {
            return e.description(language);
        } catch (const VornFileReadError& e) {
            return e.description(language);
        } catch (const VornError& e) {
            return e.description();
        } catch (const std::exception& e) {
            return e.what();
        } catch (...) {
            return "Unknown error";
        }
    } catch (...) {
        return "Unknown error";
    }
}

} // namespace KeloErrorText
