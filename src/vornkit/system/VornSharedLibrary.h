#pragma once

#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

// A library or one of its functions that could not be loaded, with the dynamic loader's reason.
class VornSharedLibraryError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A shared library opened by its soname (RTLD_NOW | RTLD_LOCAL). It is never closed: threads and handlers it
// started may still be live, so it stays for the life of the process.
class VornSharedLibrary {
public:
    // Throws VornSharedLibraryError when the library or one it needs cannot be loaded.
    [[nodiscard]] static VornSharedLibrary open(const std::string& soname);

    // The function `name` as a pointer of type `Function`, which the caller takes from the library's own
    // declaration (`decltype(&curl_easy_init)`). Throws VornSharedLibraryError when the library lacks it.
    template <typename Function>
    [[nodiscard]] Function function(const char* name) const
    {
        return reinterpret_cast<Function>(address(name));
    }

private:
    VornSharedLibrary(std::string soname, void* handle) : m_soname(std::move(soname)), m_handle(handle) {}

    [[nodiscard]] void* address(const char* name) const;

    std::string m_soname;
    void* m_handle;
};

// `library.function<decltype(&name)>("name")`: the pointer type comes from the library's header, so the
// signature cannot drift from the function looked up.
#define VORN_LIBRARY_FUNCTION(library, name) (library).function<decltype(&name)>(#name)

// The functions one source file calls from a library that loads on first use. `Functions` resolves every pointer
// it holds in its constructor from a `const VornSharedLibrary&`. The first `get()`, from whichever thread, opens
// the library and builds the functions, once for the process; every later call returns the same functions or
// throws the same VornSharedLibraryError.
template <typename Functions>
class VornLazyLibrary {
public:
    explicit VornLazyLibrary(std::string soname) : m_soname(std::move(soname)) {}
    VornLazyLibrary(const VornLazyLibrary&) = delete;
    VornLazyLibrary& operator=(const VornLazyLibrary&) = delete;

    [[nodiscard]] const Functions& get()
    {
        std::call_once(m_once, [this] {
            try {
                m_functions.emplace(VornSharedLibrary::open(m_soname));
            } catch (const VornSharedLibraryError& error) {
                m_error = error.what();
            }
        });
        if (!m_functions) {
            throw VornSharedLibraryError(m_error);
        }
        return *m_functions;
    }

private:
    std::string m_soname;
    std::once_flag m_once;
    std::optional<Functions> m_functions;
    std::string m_error;
};
