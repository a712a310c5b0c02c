#include "platform/runtime_directory.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace platform {
namespace {

std::string Variable(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// True when `path` is a real directory of this user that only the user may enter (its
// mode is closed to 0700 when it was open to others).
bool IsPrivateDirectory(const std::string& path) {
    if (path.empty() || path[0] != '/') return false;
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        return false;
    if ((st.st_mode & 077) != 0 && ::chmod(path.c_str(), 0700) != 0) return false;
    return true;
}

// Creates `path` and the directories above it that are missing, each with mode 0700.
void CreateDirectories(const std::string& path) {
    for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        const std::string part = path.substr(0, slash);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return;
        if (slash == std::string::npos) return;
    }
}

std::string CacheDirectory() {
    std::string cache = Variable("XDG_CACHE_HOME");
    if (!cache.empty() && cache[0] == '/') return cache;
    std::string home = Variable("HOME");
    if (home.empty() || home[0] != '/')
        if (const passwd* pw = ::getpwuid(::geteuid()); pw && pw->pw_dir) home = pw->pw_dir;
    if (home.empty() || home[0] != '/') return "";
    return home + "/.cache";
}

}  // namespace

std::string UserRuntimeDirectory() {
    for (const char* name : {kRuntimeDirectoryVariable, "XDG_RUNTIME_DIR"}) {
        std::string given = Variable(name);
        if (IsPrivateDirectory(given)) return given;
    }
    const std::string cache = CacheDirectory();
    if (cache.empty()) return "";
    const std::string own = cache + "/kestrix";
    CreateDirectories(own);
    return IsPrivateDirectory(own) ? own : "";
}

void GiveRuntimeDirectoryToQt() {
    if (!Variable("XDG_RUNTIME_DIR").empty()) return;
    const std::string own = UserRuntimeDirectory();
    if (!own.empty()) ::setenv("XDG_RUNTIME_DIR", own.c_str(), 1);
}

}  // namespace platform
