/*
 * Wraps the system's dynamic loader: Open turns a dlopen handle into an object that owns it,
 * Symbol searches that handle, and the destructor closes it, so addresses from Symbol must not
 * outlive the object.
 */
#include "platform/shared_library.h"

#include <dlfcn.h>

namespace platform {

SharedLibrary::~SharedLibrary() {
    if (handle_) ::dlclose(handle_);
}

std::unique_ptr<SharedLibrary> SharedLibrary::Open(const std::string& name, std::string* error) {
    // RTLD_NOW resolves undefined symbols here, so a missing one fails Open instead of a later
    // call.
    void* handle = ::dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        if (error) {
            const char* text = ::dlerror();
            *error = text ? text : "The library could not be loaded.";
        }
        return nullptr;
    }
    return std::unique_ptr<SharedLibrary>(new SharedLibrary(handle));
}

void* SharedLibrary::Symbol(const char* name) const {
    return ::dlsym(handle_, name);
}

}  // namespace platform
