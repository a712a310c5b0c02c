// What the mount table says of each mount, turned into drive kinds and drive lists.
#include "platform/drives.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <sstream>

#include "scratch_mounts.h"

namespace {

using platform::BlockDevice;
using platform::DriveKind;
using platform::MountEntry;
using platform::RootState;

// Parses one mount table line into its entry. Anything but exactly one entry is recorded as a
// failure, and an empty list yields a default MountEntry so that front() is not called on it.
// EXPECT is used because ASSERT needs a function that returns void.
MountEntry Mount(const std::string& line) {
    auto mounts = platform::ParseMountInfo(line);
    EXPECT_EQ(mounts.size(), 1u) << line;
    return mounts.empty() ? MountEntry{} : mounts.front();
}

// Five lines go in and three entries come out: the garbage line has no "-" separator, and mount 71
// has nothing after its own.
TEST(MountInfo, FieldsAndEscapesAreRead) {
    // The text holds \040, the octal escape for a blank in a path. The second line also has two
    // optional fields, shared:3 and master:1, so the filesystem type has to be found from the
    // separator, not at a fixed position.
    const auto mounts = platform::ParseMountInfo(
        "28 1 254:0 / / rw,relatime - ext4 /dev/vda rw,discard\n"
        "61 28 8:17 /sub /media/my\\040disk ro,nosuid shared:3 master:1 - vfat /dev/sdb1 "
        "rw,fmask=0022\n"
        "70 28 0:45 / /mnt/x rw - btrfs /dev/sdc2 ro,space_cache\n"
        "garbage line\n"
        "71 28 0:46 / /mnt/y rw - \n");
    ASSERT_EQ(mounts.size(), 3u);
    EXPECT_EQ(mounts[0].major, 254);
    EXPECT_EQ(mounts[0].minor, 0);
    EXPECT_EQ(mounts[0].mount_point, "/");
    EXPECT_EQ(mounts[0].fstype, "ext4");
    EXPECT_EQ(mounts[0].source, "/dev/vda");
    EXPECT_FALSE(mounts[0].read_only);
    EXPECT_EQ(mounts[1].root, "/sub");
    EXPECT_EQ(mounts[1].mount_point, "/media/my disk");
    EXPECT_EQ(mounts[1].fstype, "vfat");
    EXPECT_TRUE(mounts[1].read_only);  // the mount is read-only
    EXPECT_TRUE(mounts[2].read_only);  // the superblock is read-only
}

// Lines that lack one of the three fields after the "-" separator are skipped, never
// read past their end; the first two are inputs the fuzzer and the sanitizer build found.
TEST(MountInfo, LinesShortOfTheFieldsAfterTheSeparatorAreSkipped) {
    // The first text has a NUL inside, so its length of 19 is given; without it the string would
    // end after ten characters.
    const std::string cases[] = {
        std::string("2 2 : / / \0 i - c c", 19),
        "36 35 8:1 / /mnt rw,relatime shared:1 master:2 - ext4 /dev/sda1",
        "36 35 8:1 / /mnt rw - ext4",
        "36 35 8:1 / /mnt rw -",
        "36 35 8:1 / /mnt - ext4 /dev/sda1 rw",  // no options before the separator
    };
    for (const std::string& line : cases) {
        EXPECT_TRUE(platform::ParseMountInfo(line).empty()) << line;
        // The good line after it is still read.
        const auto mounts =
            platform::ParseMountInfo(line + "\n1 0 8:1 / / rw - ext4 /dev/sda1 ro\n");
        ASSERT_EQ(mounts.size(), 1u) << line;
        // The good line says ro only in its last field, so true here shows that it was read to its
        // end.
        EXPECT_TRUE(mounts[0].read_only);
    }
}

struct KindCase {
    const char* what;
    const char* line;
    BlockDevice device;
    RootState root;
    DriveKind kind;
};

TEST(MountInfo, EachMountGetsTheKindItsNatureSays) {
    const BlockDevice disk{true, "sda", false};
    const BlockDevice stick{true, "sdb", true};
    const BlockDevice cd{true, "sr0", true};
    const BlockDevice zram{true, "zram0", false};
    const BlockDevice unknown{};
    // The type alone does not decide: ext4 gives Fixed on sda, Ram on zram0, Unknown without a
    // known device and NoRootDir when the root is missing. A disc in sr0 is Optical even with ext2
    // on it, and an overlay is Fixed with no device at all.
    const KindCase cases[] = {
        {"local disk", "1 0 8:1 / / rw - ext4 /dev/sda1 rw", disk, RootState::Directory,
         DriveKind::Fixed},
        {"usb stick", "2 1 8:17 / /media/u rw - vfat /dev/sdb1 rw", stick, RootState::Directory,
         DriveKind::Removable},
        {"nfs", "3 1 0:50 / /net rw - nfs4 srv:/export rw", unknown, RootState::Directory,
         DriveKind::Remote},
        {"cifs", "4 1 0:51 / /smb rw - cifs //srv/share rw", unknown, RootState::Directory,
         DriveKind::Remote},
        {"sshfs", "5 1 0:52 / /ssh rw - fuse.sshfs me@host: rw", unknown, RootState::Directory,
         DriveKind::Remote},
        {"cd by type", "6 1 11:0 / /cdrom ro - iso9660 /dev/sr0 ro", cd, RootState::Directory,
         DriveKind::Optical},
        {"cd by device", "7 1 11:0 / /dvd ro - ext2 /dev/sr0 ro", cd, RootState::Directory,
         DriveKind::Optical},
        {"tmpfs", "8 1 0:30 / /tmp rw - tmpfs tmpfs rw,size=64k", unknown, RootState::Directory,
         DriveKind::Ram},
        {"ramfs", "9 1 0:31 / /r rw - ramfs ramfs rw", unknown, RootState::Directory,
         DriveKind::Ram},
        {"zram disk", "10 1 252:0 / /z rw - ext4 /dev/zram0 rw", zram, RootState::Directory,
         DriveKind::Ram},
        {"overlay", "11 0 0:40 / / rw - overlay overlay rw,lowerdir=/a", unknown,
         RootState::Directory, DriveKind::Fixed},
        {"device /sys does not know", "12 1 8:99 / /odd rw - ext4 /dev/sdz9 rw", unknown,
         RootState::Directory, DriveKind::Unknown},
        {"no device, unknown type", "13 1 0:60 / /strange rw - weirdfs none rw", unknown,
         RootState::Directory, DriveKind::Unknown},
        {"root gone", "14 1 8:1 / /gone rw - ext4 /dev/sda1 rw", disk, RootState::Missing,
         DriveKind::NoRootDir},
    };
    for (const KindCase& c : cases)
        EXPECT_EQ(platform::ClassifyMount(Mount(c.line), c.device, c.root), c.kind) << c.what;
    EXPECT_TRUE(platform::IsPseudoFilesystem(Mount("20 1 0:21 / /proc rw - proc proc rw")));
    EXPECT_TRUE(platform::IsPseudoFilesystem(
        Mount("21 1 0:33 / /sys/fs/cgroup/cpu rw - cgroup cgroup rw")));
    // A tmpfs has no disk either, but it counts as a drive of kind Ram, so it must not be filtered
    // out with proc and cgroup.
    EXPECT_FALSE(platform::IsPseudoFilesystem(Mount("22 1 0:30 / /tmp rw - tmpfs tmpfs rw")));
}

// Ten mounts go in and five drives come out. Dropped are proc, the second mount of 8:1 at
// /srv/bound, the single file /etc/hosts, the read-only squashfs on a local disk, and the ext4 on
// /data that a later tmpfs covers.
TEST(MountInfo, DriveListLeavesOutWhatIsNoDrive) {
    // The order of the lines matters: for /data the later one wins. /aaa stands last so that its
    // second place in the result can only come from sorting.
    const auto mounts = platform::ParseMountInfo(
        "22 28 0:21 / /proc rw - proc proc rw\n"
        "28 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
        "29 28 8:2 / /home rw - ext4 /dev/sda2 rw\n"
        "30 28 8:1 /var/lib/x /srv/bound rw - ext4 /dev/sda1 rw\n"  // second mount of sda1
        "31 28 8:1 /etc/hosts /etc/hosts rw - ext4 /dev/sda1 rw\n"  // a single file
        "32 28 7:0 / /snap/core ro - squashfs /dev/loop0 ro\n"      // read-only local disk
        "33 28 8:3 / /data rw - ext4 /dev/sda3 rw\n"
        "34 28 0:40 / /data rw - tmpfs tmpfs rw\n"  // hides /data's disk
        "35 28 8:17 / /media/u rw - vfat /dev/sdb1 rw\n"
        "36 28 8:4 / /aaa rw - ext4 /dev/sda4 rw\n");
    const std::map<std::string, BlockDevice> devices = {
        {"/dev/sda1", {true, "sda", false}},    {"/dev/sda2", {true, "sda", false}},
        {"/dev/sda3", {true, "sda", false}},    {"/dev/sda4", {true, "sda", false}},
        {"/dev/loop0", {true, "loop0", false}}, {"/dev/sdb1", {true, "sdb", true}}};
    // This function and the next replace looking at the machine, so the result depends on the text
    // above alone. A source not in the map, such as tmpfs, gets the default device.
    auto device_of = [&](const MountEntry& m) {
        auto it = devices.find(m.source);
        return it == devices.end() ? BlockDevice{} : it->second;
    };
    auto root_state = [](const std::string& path) {
        return path == "/etc/hosts" ? RootState::NotDirectory : RootState::Directory;
    };
    const auto drives = platform::DrivesOfMounts(mounts, device_of, root_state);
    std::vector<std::pair<std::string, DriveKind>> got;
    for (const auto& d : drives) got.emplace_back(d.root, d.kind);
    const std::vector<std::pair<std::string, DriveKind>> want = {
        {"/", DriveKind::Fixed},
        {"/aaa", DriveKind::Fixed},
        {"/data", DriveKind::Ram},
        {"/home", DriveKind::Fixed},
        {"/media/u", DriveKind::Removable}};
    EXPECT_EQ(got, want);
    EXPECT_EQ(drives[0].fstype, "ext4");
}

TEST(MountInfo, ThisMachinesRootIsListedWithItsFilesystem) {
    // The machine's own table: every root listed exists (or is said not to), and the
    // list is sorted and free of duplicates.
    const auto drives = platform::ListLogicalDrives();
    // Strictly less rules out both disorder and equal roots.
    for (std::size_t k = 1; k < drives.size(); ++k) EXPECT_LT(drives[k - 1].root, drives[k].root);
    // Other disk tests mount and unmount their own filesystems under the temporary
    // directory meanwhile; those places are not looked at.
    const std::string scratch = (kxtest::fs::temp_directory_path() / "kx-disk-").string();
    for (const auto& d : drives) {
        // rfind with position 0 looks only at the start, so this is a prefix test against the
        // names FreshDirectory gives. A NoRootDir drive is passed over because the directory check
        // below would fail for it.
        if (d.kind == DriveKind::NoRootDir || d.root.rfind(scratch, 0) == 0) continue;
        EXPECT_TRUE(kxtest::fs::is_directory(d.root)) << d.root;
        EXPECT_FALSE(d.fstype.empty()) << d.root;
        EXPECT_FALSE(d.fstype == "proc" || d.fstype == "sysfs" || d.fstype == "cgroup") << d.root;
    }
}

TEST(MountInfo, ATmpfsMountedForTheTestIsARamDrive) {
    kxtest::FreshDirectory dir;
    // Declared after dir, ram is destroyed before it, so FreshDirectory's remove_all comes last.
    kxtest::ScopedMount ram(dir.path() / "ram", "tmpfs", "size=64k");
    KX_SKIP_UNLESS_MOUNTED(ram);
    const auto drives = platform::ListLogicalDrives();
    auto it = std::find_if(drives.begin(), drives.end(),
                           [&](const auto& d) { return d.root == ram.str(); });
    ASSERT_NE(it, drives.end());
    EXPECT_EQ(it->kind, DriveKind::Ram);
    EXPECT_EQ(it->fstype, "tmpfs");
    const auto free = platform::FreeBytes(ram.str());
    ASSERT_TRUE(free);
    // Nothing has been written to the mount, so its whole 64k, 65536 bytes, is free. A missing
    // path gives an empty optional, not a count of zero.
    EXPECT_EQ(*free, 64u * 1024u);
    EXPECT_FALSE(platform::FreeBytes(dir.str() + "/no/such/place"));
}

// The first line must be exactly "1": "11" and "1 " are refused, and an empty first line is not
// skipped to reach a 1 below it. The newline may be missing.
TEST(SysBlock, RemovableFlagIsTheFirstLineBeingOne) {
    struct Case {
        std::string text;
        bool removable;
    } cases[] = {{"1\n", true},   {"1", true},     {"0\n", false},   {"", false},
                 {"1 \n", false}, {"11\n", false}, {"\n1\n", false}, {"1\nwhatever", true}};
    for (const Case& c : cases)
        EXPECT_EQ(platform::RemovableFromSys(c.text), c.removable) << c.text;
}

TEST(SysBlock, LogicalBlockSizeIsTheNumberOnTheFirstLine) {
    struct Case {
        std::string text;
        unsigned size;
    } cases[] = {{"512\n", 512}, {"4096\n", 4096}, {"4096", 4096}, {"512\n4096\n", 512}, {"", 0},
                 {"\n", 0},      {"512 \n", 0},    {"5x12\n", 0},  {"sector\n", 0}};
    for (const Case& c : cases)
        EXPECT_EQ(platform::LogicalBlockSizeFromSys(c.text), c.size) << c.text;
}

TEST(SysBlock, WhatIsNoBlockSizeReadsAsNone) {
    // The first two were found by the fuzzer: a number that is no power of two (buffers
    // are aligned to the size), and digits cut short by a NUL byte. The rest were read as
    // numbers too: a sign, a leading blank, and a size too large for 32 bits that wrapped
    // round to 512.
    const std::string cases[] = {
        "4960\n",       std::string("4\0\0", 3),  "-512\n", "+512\n", " 512\n", "\t4096\n",
        "4294967808\n", "18446744073709551104\n", "0\n",    "6\n",
    };
    // 4294967808 is 2^32 + 512, so keeping only 32 bits would leave a plausible 512.
    // 18446744073709551104 is 2^64 - 512, the same 64 bits as -512.
    for (const std::string& text : cases)
        EXPECT_EQ(platform::LogicalBlockSizeFromSys(text), 0u) << text;
    // A leading zero does not make the number octal, which would give 330.
    EXPECT_EQ(platform::LogicalBlockSizeFromSys("0512\n"), 512u);
    EXPECT_EQ(platform::LogicalBlockSizeFromSys("65536\n"), 65536u);
}

// The flag says whether the path is a partition: true drops the last component, false keeps the
// path. A disk's name is the text after the last slash, the whole text when there is no slash, and
// empty when the path ends in one.
TEST(SysBlock, APartitionsDiskIsTheDirectoryAboveIt) {
    EXPECT_EQ(platform::WholeDiskDirectory("/sys/devices/pci0000:00/block/sda/sda1", true),
              "/sys/devices/pci0000:00/block/sda");
    EXPECT_EQ(platform::WholeDiskDirectory("/sys/devices/virtual/block/zram0", false),
              "/sys/devices/virtual/block/zram0");
    EXPECT_EQ(platform::DiskNameOfDirectory("/sys/devices/pci0000:00/block/sda"), "sda");
    EXPECT_EQ(platform::DiskNameOfDirectory("nvme0n1"), "nvme0n1");
    EXPECT_EQ(platform::DiskNameOfDirectory("/sys/block/"), "");
}

TEST(SysBlock, ThisMachinesDisksReadAsTheKernelWritesThem) {
    // Every disk's own files: the flag is 0 or 1, the block size a power of two the
    // kernel allows (512 bytes up to a page and beyond, never below 512).
    std::error_code error;
    int disks = 0;
    for (const auto& entry : kxtest::fs::directory_iterator("/sys/block", error)) {
        // A file that cannot be opened gives an empty string, which is how an entry without a
        // removable flag is passed over below.
        auto read = [&](const char* name) {
            std::ifstream in(entry.path() / name);
            std::stringstream text;
            text << in.rdbuf();
            return text.str();
        };
        const std::string removable = read("removable");
        if (removable.empty()) continue;
        ++disks;
        EXPECT_EQ(platform::RemovableFromSys(removable), removable == "1\n") << entry.path();
        const unsigned size = platform::LogicalBlockSizeFromSys(read("queue/logical_block_size"));
        EXPECT_GE(size, 512u) << entry.path();
        // A power of two shares no bit with the number below it: 4096 & 4095 is 0. Zero would pass
        // too, so the check for at least 512 is needed as well.
        EXPECT_EQ(size & (size - 1), 0u) << entry.path();
        EXPECT_EQ(platform::DiskNameOfDirectory(entry.path().string()),
                  entry.path().filename().string());
    }
    if (disks == 0) GTEST_SKIP() << "no disks under /sys/block";
}

TEST(TestFileDirectory, TheRootWhenWritableElseAWritablePlaceOnTheSameFilesystem) {
    kxtest::FreshDirectory dir;
    kxtest::ScopedMount ram(dir.path() / "ram", "tmpfs", "size=1m");
    KX_SKIP_UNLESS_MOUNTED(ram);
    EXPECT_EQ(platform::TestFileDirectory(ram.str()), ram.str());

    // The same filesystem seen read-only: the home directory on it is taken instead.
    kxtest::fs::create_directories(dir.path() / "ram" / "home");
    // The bind shows the same tmpfs a second time, read-only, so a writable directory under ram is
    // on the same filesystem as ro.
    auto ro = kxtest::ScopedMount::ReadOnlyBind(dir.path() / "ram", dir.path() / "ro");
    KX_SKIP_UNLESS_MOUNTED(ro);
    const char* saved = std::getenv("HOME");
    // The value is copied because setenv may replace the storage getenv's pointer refers to; saved
    // itself is later only tested for null.
    const std::string saved_home = saved ? saved : "";
    ::setenv("HOME", (dir.path() / "ram" / "home").c_str(), 1);
    EXPECT_EQ(platform::TestFileDirectory(ro.str()), (dir.path() / "ram" / "home").string());
    // A home elsewhere does not count: /var/tmp and /tmp are not on this filesystem either.
    ::setenv("HOME", dir.str().c_str(), 1);
    // HOME now names a directory outside the tmpfs, so no candidate is left.
    EXPECT_EQ(platform::TestFileDirectory(ro.str()), std::nullopt);
    // The environment belongs to the whole process, so HOME is put back for later tests; if it was
    // unset, it is unset again rather than left empty.
    if (saved)
        ::setenv("HOME", saved_home.c_str(), 1);
    else
        ::unsetenv("HOME");
    EXPECT_EQ(platform::TestFileDirectory(dir.str() + "/missing"), std::nullopt);
}

}  // namespace
