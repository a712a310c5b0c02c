// The drives of this machine as the disk test sees them: every mounted filesystem that
// could hold a file (pseudo filesystems are no drives at all), with the kind the system's
// description of the mount gives it, in a stable order (by root path). Also the free space
// of a drive, the directory a test file may go to, and the block size that uncached
// transfers must respect.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace platform {

enum class DriveKind { Unknown, NoRootDir, Removable, Fixed, Remote, Optical, Ram };

// One line of /proc/self/mountinfo.
struct MountEntry {
    int major = 0;
    int minor = 0;
    std::string root;         // the directory of the filesystem mounted here
    std::string mount_point;  // with the kernel's octal escapes decoded
    bool read_only = false;   // the mount or its superblock is read-only
    std::string fstype;
    std::string source;
};

// What /sys says of the block device under a mount.
struct BlockDevice {
    bool known = false;      // the device was found under /sys
    std::string name;        // e.g. "sda", "sr0", "zram0" (the whole disk of a partition)
    bool removable = false;  // the disk's "removable" flag
};

struct LogicalDrive {
    std::string root;  // its mount point
    std::string fstype;
    DriveKind kind = DriveKind::Unknown;
};

// Parses the text of /proc/self/mountinfo; lines that do not parse are left out.
std::vector<MountEntry> ParseMountInfo(const std::string& text);

// True for the kernel's own filesystems (proc, sysfs, cgroup, ...), which are no drives.
bool IsPseudoFilesystem(const MountEntry& mount);

// What is found at a mount point.
enum class RootState { Directory, NotDirectory, Missing };

// True when the mount has a block device under it (its source names one, or its device
// number is not one of the kernel's anonymous ones).
bool HasBlockDevice(const MountEntry& mount);

// The kind of one mount: `device` is what /sys says of the mount's block device (ignored
// when it has none); `root` what is found at its mount point.
DriveKind ClassifyMount(const MountEntry& mount, const BlockDevice& device, RootState root);

// The drives among these mounts, sorted by root path. Left out are: pseudo filesystems,
// local disks mounted read-only (no test file can go there), a single file mounted onto another,
// a mount hidden by a later mount on the same place, and every further mount of a
// filesystem already listed (its own root is preferred to a mount of a subdirectory).
// `device_of` and `root_state` answer for each mount.
std::vector<LogicalDrive> DrivesOfMounts(
    const std::vector<MountEntry>& mounts,
    const std::function<BlockDevice(const MountEntry&)>& device_of,
    const std::function<RootState(const std::string& path)>& root_state);

// The readers of what /sys says of a block device, on the files' text.
// The disk's "removable" flag: its first line is "1".
bool RemovableFromSys(const std::string& text);
// The "queue/logical_block_size" value: the number its first line holds in digits alone,
// when it is a power of two that fits in 32 bits; else 0.
unsigned LogicalBlockSizeFromSys(const std::string& text);
// The whole disk's directory under /sys, given the directory a device number's link
// resolves to and whether that device is a partition (a partition's directory lies in
// its disk's).
std::string WholeDiskDirectory(const std::string& device_dir, bool partition);
// The disk's name ("sda", "zram0") from its directory under /sys.
std::string DiskNameOfDirectory(const std::string& disk_dir);

// The drives of this machine, from /proc/self/mountinfo and /sys.
std::vector<LogicalDrive> ListLogicalDrives();

// Bytes a file may still take on the filesystem holding `path`; nothing when the
// filesystem cannot be asked.
std::optional<std::uint64_t> FreeBytes(const std::string& path);

// The directory where a test file for the drive with this root goes: the root itself
// when this user may write there, else the first writable one of the user's home,
// /var/tmp and /tmp that lies on the same filesystem. Nothing when there is none.
std::optional<std::string> TestFileDirectory(const std::string& root);
// The directories a test file goes to where a drive's root is not writable, in order.
std::vector<std::string> TestFileFallbackDirectories();

// Which filesystem holds `path` (its device number); nothing when it cannot be reached.
std::optional<std::uint64_t> FilesystemId(const std::string& path);

// The logical block size of the device holding `path` (0 when it cannot be told).
unsigned LogicalBlockSize(const std::string& path);

}  // namespace platform
