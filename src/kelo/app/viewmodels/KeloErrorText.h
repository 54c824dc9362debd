#pragma once

#include <exception>
#include <string>

#include "vornkit/language/VornLanguage.h"

// The text a screen shows for a failure: the area's own description in the given language where it has one,
// else the error's English text. Never throws.
namespace KeloErrorText {

[[nodiscard]] std::string describe(const std::exception_ptr& error, VornLanguage language) noexcept;

// A write that gave up waiting for another writer in the vault's folder (its bound passed, or the wait was cut).
[[nodiscard]] bool isFolderWaitError(const std::exception_ptr& error) noexcept;

// Whether the error is this case of this error enumeration.
template <typename Error>
[[nodiscard]] bool isCase(const std::exception_ptr& error, typename Error::Case wanted) noexcept
{
    try {
        std::rethrow_exception(error);
    } catch (const Error& e) {
        return e.errorCase() == wanted;
    } catch (...) {
        return false;
    }
}

} // namespace KeloErrorText
