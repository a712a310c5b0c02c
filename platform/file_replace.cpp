#include "platform/file_replace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace platform {
namespace {

std::string FolderOf(const std::string& path) {
    auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool Fail(std::string* error, const std::string& what) {
    if (error) *error = what + ": " + std::strerror(errno);
    return false;
}

// Where `path` leads: the end of its chain of symbolic links (itself when it is none),
// which may not exist yet. False, with errno, for a chain that does not end.
bool FileBehind(const std::string& path, std::string* file) {
    std::string at = path;
    for (int hop = 0; hop < 40; ++hop) {
        struct stat st {};
        if (::lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            *file = at;
            return true;
        }
        std::vector<char> target(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1);
        const ssize_t length = ::readlink(at.c_str(), target.data(), target.size());
        if (length < 0) return false;
        if (static_cast<std::size_t>(length) == target.size()) continue;  // grew: read it again
        const std::string next(target.data(), static_cast<std::size_t>(length));
        at = next.front() == '/' ? next : FolderOf(at) + "/" + next;
    }
    errno = ELOOP;
    return false;
}

// Read while the program starts, before it has other threads: reading the mask through
// umask() sets it, for every thread, until it is put back.
mode_t UmaskAtStart() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}
const mode_t g_umask_at_start = UmaskAtStart();

// The mask as it is now, read without changing it; the one at start where the system
// does not tell (a kernel before 4.7, no /proc).
mode_t CurrentUmask() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("Umask:", 0) != 0) continue;
        char* end = nullptr;
        const unsigned long mask = std::strtoul(line.c_str() + 6, &end, 8);
        if (end != line.c_str() + 6 && mask <= 0777) return static_cast<mode_t>(mask);
        break;
    }
    return g_umask_at_start;
}

// The mode the file gets: the one of the file it replaces, else the user's usual one.
mode_t ModeFor(const std::string& file) {
    struct stat st {};
    if (::stat(file.c_str(), &st) == 0) return st.st_mode & 07777;
    return 0666 & ~CurrentUmask();
}

}  // namespace

bool ReplaceFileContents(const std::string& path, const std::string& contents, std::string* error) {
    std::string file;
    if (!FileBehind(path, &file)) return Fail(error, "cannot follow the links of " + path);
    std::string pattern = FolderOf(file) + "/.kestrix-save-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) return Fail(error, "cannot create a file in " + FolderOf(file));
    const char* data = contents.data();
    std::size_t left = contents.size();
    while (left > 0) {
        ssize_t written = ::write(fd, data, left);
        if (written < 0) {
            if (errno == EINTR) continue;
            int saved = errno;
            ::close(fd);
            ::unlink(name.data());
            errno = saved;
            return Fail(error, "cannot write " + path);
        }
        data += written;
        left -= static_cast<std::size_t>(written);
    }
    // mkstemp's file is private (0600) until it is given the mode it is to have.
    (void)::fchmod(fd, ModeFor(file));
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        int saved = errno;
        ::unlink(name.data());
        errno = saved;
        return Fail(error, "cannot write " + path);
    }
    if (::rename(name.data(), file.c_str()) != 0) {
        int saved = errno;
        ::unlink(name.data());
        errno = saved;
        return Fail(error, "cannot replace " + path);
    }
    return true;
}

bool CanReplaceFile(const std::string& path, std::string* error) {
    std::string target = path;
    if (char* resolved = ::realpath(path.c_str(), nullptr)) {
        target = resolved;
        std::free(resolved);
    }
    struct stat st {};
    if (::stat(target.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        errno = EISDIR;
        return Fail(error, "cannot replace " + path);
    }
    const std::string folder = FolderOf(target);
    const int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ::close(fd);
        return true;
    }
    // A filesystem without unnamed files is asked for the permission alone.
    if ((errno == EOPNOTSUPP || errno == EISDIR) && ::access(folder.c_str(), W_OK | X_OK) == 0)
        return true;
    return Fail(error, "cannot create a file in " + folder);
}

}  // namespace platform
