#include "vornkit/core/VornErrorDescription.h"

#include "vornkit/core/VornError.h"

std::string vornErrorDescription(const std::exception_ptr& error) noexcept
{
    // The outer catch covers a description that itself fails (out of memory while it is built).
    try {
        try {
            std::rethrow_exception(error);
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
