// The test file on real filesystems: fresh names, the two ways of opening, removal of
// its own file only, and removal when the program is ended by a signal.
#include "platform/scratch_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <set>

#include "platform/drives.h"
#include "scratch_mounts.h"

namespace {

using kxtest::fs::path;
using platform::ScratchFile;

TEST(ScratchFile, FreshNamesEveryTimeAndNothingLeftAfterwards) {
    kxtest::FreshDirectory dir;
    kxtest::WriteFile(dir.path() / "user.txt", "mine");
    std::set<std::string> names;
    {
        ScratchFile a, b;
        ASSERT_TRUE(a.Create(dir.str(), "tem"));
        ASSERT_TRUE(b.Create(dir.str(), "tem"));
        EXPECT_NE(a.path(), b.path());
        for (const ScratchFile* f : {&a, &b}) {
            const std::string name = path(f->path()).filename().string();
            EXPECT_EQ(name.rfind("tem" + std::to_string(::getpid()) + "_", 0), 0u) << name;
            EXPECT_EQ(name.substr(name.size() - 4), ".tmp");
            EXPECT_EQ(kxtest::fs::file_size(f->path()), 0u);
            names.insert(name);
        }
        EXPECT_EQ(kxtest::FilesIn(dir.path()).size(), 3u);
    }
    // Destroyed without Remove: both are gone, the user's file is as it was.
    EXPECT_EQ(kxtest::FilesIn(dir.path()), std::set<std::string>{"user.txt"});
    EXPECT_EQ(kxtest::ReadFile(dir.path() / "user.txt"), "mine");
}

TEST(ScratchFile, CachedOpenReadsBackWhatWasWritten) {
    kxtest::FreshDirectory dir;
    ScratchFile f;
    ASSERT_TRUE(f.Create(dir.str(), "tem"));
    ASSERT_TRUE(f.Open(ScratchFile::Access::Cached, 4096));
    EXPECT_EQ(f.bypass(), ScratchFile::Bypass::None);
    EXPECT_EQ(f.alignment(), 1u);
    std::string out(4096, 'x'), in(4096, '\0');
    ASSERT_TRUE(f.Seek(100));
    ASSERT_TRUE(f.Write(out.data(), out.size()));
    ASSERT_TRUE(f.Seek(100));
    ASSERT_TRUE(f.Read(in.data(), in.size()));
    EXPECT_EQ(in, out);
    EXPECT_FALSE(f.Read(in.data(), in.size()));  // past the end: a short read fails
    f.Close();
    EXPECT_TRUE(f.Remove());
    EXPECT_FALSE(kxtest::fs::exists(f.path()));
}

TEST(ScratchFile, UncachedOpenOnAFilesystemThatRefusesDirectAccessDropsPages) {
    kxtest::FreshDirectory dir;
    kxtest::ScopedMount ram(dir.path() / "ramfs", "ramfs", "");
    KX_SKIP_UNLESS_MOUNTED(ram);
    ScratchFile f;
    ASSERT_TRUE(f.Create(ram.str(), "tem"));
    ASSERT_TRUE(f.Open(ScratchFile::Access::Uncached, 4096));
    EXPECT_EQ(f.bypass(), ScratchFile::Bypass::DropPages);
    EXPECT_EQ(f.alignment(), 1u);
    alignas(4096) static char block[4096];
    std::memset(block, 7, sizeof block);
    ASSERT_TRUE(f.Seek(123));
    EXPECT_TRUE(f.Write(block, sizeof block));
    f.DropCachedPages();
    EXPECT_EQ(kxtest::fs::file_size(f.path()), 123u + 4096u);
}

// An ext4 image on a loop device: a real block device that takes O_DIRECT.
class LoopFilesystem {
  public:
    explicit LoopFilesystem(const kxtest::FreshDirectory& dir) : mount_point_(dir.path() / "loop") {
        const std::string image = (dir.path() / "image").string();
        kxtest::fs::create_directories(mount_point_);
        const std::string make = "truncate -s 8M " + image + " && mkfs.ext4 -q -F " + image +
                                 " >/dev/null 2>&1 && mount -o loop " + image + " " +
                                 mount_point_.string() + " >/dev/null 2>&1";
        if (std::system(make.c_str()) == 0)
            mounted_ = true;
        else
            reason_ =
                "no loop-mounted ext4 image on this machine (needs root, loop devices and "
                "mkfs.ext4)";
    }
    ~LoopFilesystem() {
        if (mounted_) std::system(("umount " + mount_point_.string()).c_str());
    }
    bool ok() const { return mounted_; }
    const std::string& reason() const { return reason_; }
    std::string str() const { return mount_point_.string(); }

  private:
    path mount_point_;
    bool mounted_ = false;
    std::string reason_;
};

TEST(ScratchFile, UncachedOpenOnABlockDeviceBypassesTheCacheWithAlignedPositions) {
    kxtest::FreshDirectory dir;
    LoopFilesystem loop(dir);
    KX_SKIP_UNLESS_MOUNTED(loop);
    const unsigned block_size = platform::LogicalBlockSize(loop.str());
    ASSERT_GT(block_size, 0u);
    ScratchFile f;
    ASSERT_TRUE(f.Create(loop.str(), "tem"));
    ASSERT_TRUE(f.Open(ScratchFile::Access::Uncached, 4096));
    EXPECT_EQ(f.bypass(), ScratchFile::Bypass::Direct);
    EXPECT_EQ(f.alignment(), block_size);
    EXPECT_EQ(kxtest::fs::file_size(f.path()), 0u);  // the probe transfer left nothing
    alignas(4096) static char block[4096];
    std::memset(block, 5, sizeof block);
    // An unaligned position is rounded down: the write lands at the block boundary.
    ASSERT_TRUE(f.Seek(block_size + 7));
    ASSERT_TRUE(f.Write(block, sizeof block));
    EXPECT_EQ(kxtest::fs::file_size(f.path()), block_size + 4096u);
    const std::string name = f.path();
    f.Close();
    EXPECT_TRUE(f.Remove());
    EXPECT_FALSE(kxtest::fs::exists(name));
}

TEST(ScratchFile, RemovesOnlyItsOwnFile) {
    kxtest::FreshDirectory dir;
    ScratchFile f;
    ASSERT_TRUE(f.Create(dir.str(), "tem"));
    const std::string name = f.path();
    // Someone else's file takes the name: it is not removed, and not touched.
    kxtest::fs::remove(name);
    kxtest::WriteFile(name, "someone else's");
    EXPECT_FALSE(f.Remove());
    EXPECT_EQ(kxtest::ReadFile(name), "someone else's");
    f.Release();
}

// A child process makes a test file in `dir`, tells its name and raises `signal`; gives
// the name it told (empty when none) and the child's wait status.
void RunChildThatRaises(const std::string& dir, int signal, std::string* name, int* status) {
    int channel[2];
    ASSERT_EQ(::pipe(channel), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(channel[0]);
        ScratchFile f;
        if (!f.Create(dir, "tem")) ::_exit(3);
        const std::string told = f.path() + "\n";
        (void)::write(channel[1], told.data(), told.size());
        ::raise(signal);
        ::_exit(4);  // not reached: the signal ends the program
    }
    ::close(channel[1]);
    char buffer[4096] = {};
    std::size_t got = 0;
    ssize_t n;
    while ((n = ::read(channel[0], buffer + got, sizeof buffer - 1 - got)) > 0)
        got += static_cast<std::size_t>(n);
    ::close(channel[0]);
    ASSERT_EQ(::waitpid(child, status, 0), child);
    *name = std::string(buffer, got);
    if (!name->empty()) name->pop_back();
}

TEST(ScratchFile, ASignalThatEndsTheProgramRemovesTheFile) {
    kxtest::FreshDirectory dir;
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        std::string name;
        int status = 0;
        ASSERT_NO_FATAL_FAILURE(RunChildThatRaises(dir.str(), signal, &name, &status));
        ASSERT_TRUE(WIFSIGNALED(status)) << "signal " << signal << " status " << status;
        EXPECT_EQ(WTERMSIG(status), signal);
        ASSERT_FALSE(name.empty());
        EXPECT_FALSE(kxtest::fs::exists(name)) << name;
    }
    EXPECT_TRUE(kxtest::FilesIn(dir.path()).empty());
}

// The number of a process that has ended (it is reaped, so the number is free).
pid_t EndedProcess() {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

// SIGKILL gives no handler a chance: the file is left, and the next clean-up removes it.
// Only the program's exact name of a process that no longer runs is removed; a file of
// a running process, near-miss names, a directory and a symbolic link stay.
TEST(ScratchFile, AFileLeftByAKilledRunIsRemovedByTheNextCleanUp) {
    kxtest::FreshDirectory dir;
    std::string left;
    int status = 0;
    ASSERT_NO_FATAL_FAILURE(RunChildThatRaises(dir.str(), SIGKILL, &left, &status));
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    ASSERT_FALSE(left.empty());
    ASSERT_TRUE(kxtest::fs::exists(left)) << left;

    const std::string ended = std::to_string(EndedProcess());
    const std::string running = std::to_string(::getpid());
    const std::string kept[] = {
        "tem" + running + "_aB3dE9.tmp",  // its process runs
        "tem1_aB3dE9.tmp",                // process 1 always runs
        "tem" + ended + "_aB3dE.tmp",
        "tem" + ended + "_aB3dE9x.tmp",
        "tem" + ended + "_aB3-E9.tmp",
        "tem" + ended + "_aB3dE9.tmp.bak",
        "tem" + ended + "_aB3dE9.TMP",
        "Tem" + ended + "_aB3dE9.tmp",
        "xtem" + ended + "_aB3dE9.tmp",
        "tem" + ended + "aB3dE9.tmp",
        "tem0" + ended + "_aB3dE9.tmp",
        "tem_aB3dE9.tmp",
        "tempfile" + ended + "_aB3dE9.tmp",
    };
    for (const std::string& name : kept) kxtest::WriteFile(dir.path() / name, "user data");
    kxtest::fs::create_directory(dir.path() / ("tem" + ended + "_dirDIR.tmp"));
    kxtest::fs::create_symlink(dir.path() / kept[0], dir.path() / ("tem" + ended + "_linkLK.tmp"));
    const std::string ended_file = "tem" + ended + "_Zz0123.tmp";
    kxtest::WriteFile(dir.path() / ended_file, "");

    const auto removed = platform::RemoveLeftoverFiles(dir.str(), "tem");
    EXPECT_EQ(std::set<std::string>(removed.begin(), removed.end()),
              (std::set<std::string>{left, (dir.path() / ended_file).string()}));
    EXPECT_FALSE(kxtest::fs::exists(left));
    for (const std::string& name : kept)
        EXPECT_EQ(kxtest::ReadFile(dir.path() / name), "user data") << name;
    EXPECT_TRUE(kxtest::fs::is_directory(dir.path() / ("tem" + ended + "_dirDIR.tmp")));
    EXPECT_TRUE(kxtest::fs::is_symlink(dir.path() / ("tem" + ended + "_linkLK.tmp")));
}

}  // namespace
