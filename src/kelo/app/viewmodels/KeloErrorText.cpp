#include "kelo/app/viewmodels/KeloErrorText.h"

#include <cerrno>

#include "kelo/core/crypto/VaultCryptoError.h"
#include "kelo/core/models/VaultEncodingError.h"
#include "kelo/core/services/VaultStoreError.h"
#include "vornkit/core/VornErrorDescription.h"
#include "vornkit/files/VornFileReadError.h"
#include "vornkit/files/VornPrivateFile.h"

namespace KeloErrorText {

std::string describe(const std::exception_ptr& error, VornLanguage language) noexcept
{
    // The errors that can speak a given language do (the store's, the envelope's and recovery key's, the files'
    // and the vault text's: all that a password change, a recovery or a save can raise); every other one in the
    // current language.
    try {
        try {
            std::rethrow_exception(error);
        } catch (const VaultStoreError& e) {
            return e.description(language);
        } catch (const VaultCryptoError& e) {
            return e.description(language);
        } catch (const VornFileReadError& e) {
            return e.description(language);
        } catch (const VornPrivateFile::FileError& e) {
            return e.description(language);
        } catch (const VaultEncodingError& e) {
            return e.description(language);
        } catch (...) {
            return vornErrorDescription(error);
        }
    } catch (...) {
        return "Unknown error";
    }
}

bool isFolderWaitError(const std::exception_ptr& error) noexcept
{
    try {
        std::rethrow_exception(error);
    } catch (const VornPrivateFile::FileError& fileError) {
        return fileError.errnoValue() == EWOULDBLOCK;
    } catch (const VaultStoreError& storeError) {
        return storeError.errorCase() == VaultStoreError::Case::folderBusy;
    } catch (...) {
        return false;
    }
}

} // namespace KeloErrorText
