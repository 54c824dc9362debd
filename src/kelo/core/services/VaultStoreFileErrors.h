#pragma once

#include <cerrno>
#include <filesystem>
#include <system_error>
#include <utility>

#include "kelo/core/services/VaultStoreError.h"
#include "vornkit/files/VornPrivateFile.h"

// The vault's files report the store's own error: what the system refused becomes `fileAccessFailed` naming the
// file, with the system's reason kept as its detail; a wait for another writer past its bound is `folderBusy`.
namespace VaultStoreFileErrors {

template <typename Operation>
decltype(auto) translated(Operation&& operation)
{
    try {
        return std::forward<Operation>(operation)();
    } catch (const VornPrivateFile::FileError& error) {
        if (error.errnoValue() == EWOULDBLOCK) {
            // Only the bounded wait for another writer in the folder ends so: "Resource temporarily unavailable"
            // would say nothing the user can act on.
            throw VaultStoreError::folderBusy(error.path());
        }
        throw VaultStoreError::fileAccessFailed(error.path(), std::system_category().message(error.errnoValue()));
    } catch (const std::filesystem::filesystem_error& error) {
        throw VaultStoreError::fileAccessFailed(error.path1(), error.code().message());
    }
}

} // namespace VaultStoreFileErrors
