/*
 * Creates a uniquely named file, transfers data to and from it with or without the page cache, and
 * removes it again. Create comes first; Open then takes over the descriptor Create left, so each
 * Create allows one successful Open. Seek, Read and Write share that descriptor's file position.
 * The device and inode noted at creation let Remove check that the name still leads to the same
 * file. RemoveLeftoverFiles works apart from the class and relies on the process number that
 * Create puts into the name.
 */
#include "platform/scratch_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "platform/drives.h"
#include "platform/fault_injection.h"
#include "platform/signal_cleanup.h"

namespace platform {
namespace {

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};

// Writes one aligned block with O_DIRECT at position 0 and empties the file again:
// some filesystems take the flag but refuse the transfers.
bool DirectTransferWorks(int fd, std::size_t size, std::size_t alignment) {
    // O_DIRECT can require aligned memory as well as an aligned length and position. Open has
    // already checked that `size` is a non-zero multiple of `alignment`.
    std::unique_ptr<void, FreeDeleter> block(std::aligned_alloc(alignment, size));
    if (!block) return false;
    std::memset(block.get(), 0, size);
    ssize_t n;
    do {
        n = ::pwrite(fd, block.get(), size, 0);
    } while (n < 0 && errno == EINTR);
    const bool ok = n == static_cast<ssize_t>(size);
    // The truncation stands first so that it runs even after a failed or short write. pwrite does
    // not move the file position, so the next transfer still starts at 0.
    return ::ftruncate(fd, 0) == 0 && ok;
}

// The process number in a test file's name "<prefix><pid>_XXXXXX.tmp" (the name Create
// makes); nothing for any other name.
std::optional<long> PidOfTestFileName(const std::string& name, const std::string& prefix) {
    if (name.compare(0, prefix.size(), prefix) != 0) return std::nullopt;
    std::size_t at = prefix.size();
    const std::size_t digits = at;
    while (at < name.size() && name[at] >= '0' && name[at] <= '9') ++at;
    const std::size_t count = at - digits;
    // Nine digits fit a 32-bit pid. A leading zero is refused because std::to_string writes none,
    // and this also rules out 0, which kill would take as the caller's process group. With prefix
    // "t_", "t_123_aB3xY9.tmp" gives 123 and "t_0123_aB3xY9.tmp" gives nothing.
    if (count == 0 || count > 9 || name[digits] == '0') return std::nullopt;
    const std::string rest = name.substr(at);
    if (rest.size() != 1 + 6 + 4 || rest[0] != '_' || rest.compare(7, 4, ".tmp") != 0)
        return std::nullopt;
    for (std::size_t i = 1; i <= 6; ++i) {
        const char c = rest[i];
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            return std::nullopt;
    }
    return std::strtol(name.c_str() + digits, nullptr, 10);
}

// Signal 0 delivers nothing and only checks for the process. A number since reused by an unrelated
// process counts as running, so that leftover file stays.
bool ProcessRuns(long pid) {
    if (pid == static_cast<long>(::getpid())) return true;
    // EPERM: it runs, under another user.
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH;
}

}  // namespace

std::vector<std::string> RemoveLeftoverFiles(const std::string& dir, const std::string& prefix) {
    std::vector<std::string> removed;
    DIR* listing = ::opendir(dir.c_str());
    if (!listing) return removed;
    const int dir_fd = ::dirfd(listing);
    while (const dirent* entry = ::readdir(listing)) {
        const std::string name = entry->d_name;
        const auto pid = PidOfTestFileName(name, prefix);
        if (!pid || ProcessRuns(*pid)) continue;
        struct stat st {};
        // Looks at the entry itself, not at a link's target, and relative to the open directory,
        // so renaming `dir` meanwhile does not lead elsewhere.
        if (::fstatat(dir_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) continue;
        if (::unlinkat(dir_fd, name.c_str(), 0) != 0) continue;
        removed.push_back(dir + (dir.empty() || dir.back() != '/' ? "/" : "") + name);
    }
    ::closedir(listing);
    return removed;
}

ScratchFile::~ScratchFile() {
    Close();
    if (created_) Remove();
    // A failed Remove returns before it forgets the slot, so it is done here as well.
    ForgetOnSignal(slot_);
}

bool ScratchFile::Create(const std::string& dir, const std::string& prefix) {
    Close();
    if (created_) Remove();
    // When Remove has failed, the earlier file stays on disk and is forgotten here, before the
    // members are reused for the new one.
    Release();
    std::string pattern = dir;
    if (pattern.empty() || pattern.back() != '/') pattern += '/';
    pattern += prefix + std::to_string(::getpid()) + "_XXXXXX.tmp";
    // mkostemps replaces the XXXXXX in place and so needs a writable, null-terminated buffer; the
    // 4 passed to it is the length of ".tmp".
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    // mkostemps creates the file with O_CREAT | O_EXCL under a name it has just made up.
    const int fd = ::mkostemps(name.data(), 4, O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        ::unlink(name.data());
        ::close(fd);
        return false;
    }
    created_fd_ = fd;
    path_ = name.data();
    created_ = true;
    device_ = static_cast<std::uint64_t>(st.st_dev);
    inode_ = static_cast<std::uint64_t>(st.st_ino);
    slot_ = RemoveFileOnSignal(path_);
    return true;
}

bool ScratchFile::Open(Access access, std::size_t transfer_size) {
    bypass_ = Bypass::None;
    alignment_ = 1;
    if (!created_ || created_fd_ < 0 || fault::ShouldFail(fault::Point::FileOpen)) return false;
    // The open handle is a second one on the created file, never a new lookup of the
    // name, so it cannot land on another file.
    const int fd = ::fcntl(created_fd_, F_DUPFD_CLOEXEC, 0);
    if (fd < 0) return false;
    ::close(created_fd_);
    created_fd_ = -1;
    fd_ = fd;
    if (access == Access::Cached) {
        (void)::posix_fadvise(fd_, 0, 0, POSIX_FADV_RANDOM);
        return true;
    }
    unsigned block = LogicalBlockSize(path_);
    if (block == 0) block = 4096;
    const int flags = ::fcntl(fd_, F_GETFL);
    // Direct transfers need whole blocks: with a block of 4096, a size of 65536 fits, while 512
    // and 6000 use the fallback. The second test also rules out a size of 0, which would pass the
    // first.
    const bool fits = transfer_size % block == 0 && block <= transfer_size;
    if (fits && flags != -1 && ::fcntl(fd_, F_SETFL, flags | O_DIRECT) == 0) {
        if (DirectTransferWorks(fd_, transfer_size, block)) {
            bypass_ = Bypass::Direct;
            alignment_ = block;
            return true;
        }
        (void)::fcntl(fd_, F_SETFL, flags);
    }
    // The probe may have written bytes and failed to truncate them, so the file must be emptied
    // before the fallback counts as usable. alignment_ stays 1 on this path.
    if (::ftruncate(fd_, 0) != 0) return false;
    bypass_ = Bypass::DropPages;
    return true;
}

bool ScratchFile::Seek(std::uint64_t position) {
    if (fd_ < 0) return false;
    // With alignment_ 4096, position 10000 becomes 8192; with 1 it is unchanged.
    position -= position % alignment_;
    return ::lseek(fd_, static_cast<off_t>(position), SEEK_SET) == static_cast<off_t>(position);
}

bool ScratchFile::Write(const void* data, std::size_t size) {
    if (fd_ < 0 || fault::ShouldFail(fault::Point::FileWrite)) return false;
    ssize_t n;
    do {
        n = ::write(fd_, data, size);
    } while (n < 0 && errno == EINTR);
    // Only a call interrupted before it moved data is repeated. A short count is not continued, so
    // a success is exactly one transfer of `size` bytes.
    return n == static_cast<ssize_t>(size);
}

bool ScratchFile::Read(void* data, std::size_t size) {
    if (fd_ < 0 || fault::ShouldFail(fault::Point::FileRead)) return false;
    ssize_t n;
    do {
        n = ::read(fd_, data, size);
    } while (n < 0 && errno == EINTR);
    // A read that reaches the end of the file early returns fewer bytes and so counts as failed.
    return n == static_cast<ssize_t>(size);
}

// The write-back comes first because POSIX_FADV_DONTNEED does not discard dirty pages.
void ScratchFile::DropCachedPages() {
    if (fd_ < 0) return;
    (void)::fdatasync(fd_);
    (void)::posix_fadvise(fd_, 0, 0, POSIX_FADV_DONTNEED);
}

// May be called repeatedly, as the descriptors become -1. The file stays on disk and created_
// stays set, but Open then fails until the next Create.
void ScratchFile::Close() {
    if (fd_ >= 0) ::close(fd_);
    if (created_fd_ >= 0) ::close(created_fd_);
    fd_ = created_fd_ = -1;
    bypass_ = Bypass::None;
    alignment_ = 1;
}

bool ScratchFile::Remove() {
    if (!created_) return true;
    if (fault::ShouldFail(fault::Point::FileRemove)) return false;
    struct stat st {};
    // lstat keeps a symbolic link under this name from passing for its target. Inode numbers are
    // unique only within a device, so both values are compared.
    if (::lstat(path_.c_str(), &st) != 0) return false;
    if (static_cast<std::uint64_t>(st.st_dev) != device_ ||
        static_cast<std::uint64_t>(st.st_ino) != inode_)
        return false;
    if (::unlink(path_.c_str()) != 0) return false;
    created_ = false;
    ForgetOnSignal(slot_);
    return true;
}

// The descriptors stay open. With created_ cleared, the destructor leaves the file on disk.
void ScratchFile::Release() {
    created_ = false;
    ForgetOnSignal(slot_);
}

}  // namespace platform
