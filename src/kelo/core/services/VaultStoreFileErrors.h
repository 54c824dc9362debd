#pragma once

#include <filesystem>
#include <system_error>
#include <utility>

#include "kelo/core/services/VaultStoreError.h"
#include "vornkit/files/VornPrivateFile.h"

// The vault's files report the store's own error: what the system refused becomes `fileAccessFailed` naming the
// file, with the system's reason kept as its detail.
namespace VaultStoreFileErrors {

template <typename Operation>
decltype(auto) translated(Operation&& operation)
{
    try {
        return std::forward<Operation>(operation)();
    } catch (const VornPrivateFile::FileError& error) {
        throw VaultStoreError::fileAccessFailed(error.path(), std::system_category().message(error.errnoValue()));
    } catch (const std::filesystem::filesystem_error& error) {
        throw VaultStoreError::fileAccessFailed(error.path1(), error.code().message());
    }
}

} // namespace VaultStoreFileErrors
