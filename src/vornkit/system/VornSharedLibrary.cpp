#include "vornkit/system/VornSharedLibrary.h"

#include <dlfcn.h>

namespace {

// dlerror() is per thread and cleared by reading; a null one still needs a text.
std::string loaderReason()
{
    const char* reason = dlerror();
    return reason != nullptr ? reason : "no reason given";
}

} // namespace

VornSharedLibrary VornSharedLibrary::open(const std::string& soname)
{
    void* handle = dlopen(soname.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        throw VornSharedLibraryError(soname + " could not be loaded: " + loaderReason());
    }
    return VornSharedLibrary(soname, handle);
}

void* VornSharedLibrary::address(const char* name) const
{
    dlerror();
    void* found = dlsym(m_handle, name);
    if (found == nullptr) {
        throw VornSharedLibraryError(m_soname + " has no function " + name + ": " + loaderReason());
    }
    return found;
}
