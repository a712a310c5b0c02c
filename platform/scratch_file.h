// The disk test's file: created exclusively under a fresh unique name (it never opens,
// truncates or removes a file it did not create), opened with or without the file cache,
// and removed on every way out, also when the program is ended by a signal.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

class ScratchFile {
  public:
    enum class Access { Cached, Uncached };
    // How an uncached open bypasses the cache.
    enum class Bypass { None, Direct, DropPages };

    ScratchFile() = default;
    ~ScratchFile();  // closes it and removes the file if it is still there
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;

    // Creates an empty file "<dir>/<prefix><pid>_<6 random characters>.tmp", never one
    // that exists. False when it cannot be created.
    bool Create(const std::string& dir, const std::string& prefix);
    const std::string& path() const { return path_; }
    bool created() const { return created_; }

    // Opens the created file for reading and writing. Cached: with the random-access
    // hint. Uncached: O_DIRECT with positions rounded down to the device's logical block
    // size; where the filesystem refuses that for transfers of `transfer_size` bytes,
    // the cache is used and DropCachedPages is to be called before every operation.
    bool Open(Access access, std::size_t transfer_size);
    Bypass bypass() const { return bypass_; }
    // Uncached positions are multiples of this (1 otherwise).
    std::uint64_t alignment() const { return alignment_; }

    // Moves to `position` (rounded down to alignment()). Read and Write move whole
    // transfers; a short or failed transfer is false.
    bool Seek(std::uint64_t position);
    bool Write(const void* data, std::size_t size);
    bool Read(void* data, std::size_t size);
    // Writes the file's dirty pages back and drops its cached pages.
    void DropCachedPages();

    void Close();
    // Removes the file, provided the name still belongs to the file created here. False
    // when it is still there (or another file has taken its name).
    bool Remove();
    // Forgets the file without removing it.
    void Release();

  private:
    std::string path_;
    bool created_ = false;
    int fd_ = -1;
    int created_fd_ = -1;
    std::uint64_t device_ = 0;
    std::uint64_t inode_ = 0;
    Bypass bypass_ = Bypass::None;
    std::uint64_t alignment_ = 1;
    int slot_ = -1;
};

// Removes the test files "<prefix><pid>_<6 letters or digits>.tmp" in `dir` that a run
// of this program left behind: regular files of this user whose process no longer runs
// (a program killed with SIGKILL gets no chance to remove its file). Nothing else is
// touched. Returns the paths removed.
std::vector<std::string> RemoveLeftoverFiles(const std::string& dir, const std::string& prefix);

}  // namespace platform
