// Loading a shared library by name at run time and looking up its entry points. The
// library stays loaded while its handle lives.
#pragma once

#include <memory>
#include <string>

namespace platform {

class SharedLibrary {
  public:
    ~SharedLibrary();
    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;

    // Loads `name` as the system's loader finds it (a bare file name) or from the path
    // given. Null with the system's text in *error when it cannot be loaded.
    static std::unique_ptr<SharedLibrary> Open(const std::string& name, std::string* error);

    // The address of an entry point, or null when the library has none of that name.
    void* Symbol(const char* name) const;

  private:
    explicit SharedLibrary(void* handle) : handle_(handle) {}
    void* handle_;
};

}  // namespace platform
