// The drives of this machine, read from /proc/self/mountinfo and /sys/dev/block.
#include "platform/drives.h"

#include <pwd.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace platform {
namespace {

bool IsOctal(char c) {
    return c >= '0' && c <= '7';
}

// Decodes the octal escapes (\040 for a space, ...) the kernel writes into paths.
std::string Unescape(const std::string& field) {
    std::string out;
    for (std::size_t i = 0; i < field.size(); ++i) {
        // An incomplete or non-octal sequence fails this test and is copied through unchanged.
        if (field[i] == '\\' && i + 3 < field.size() && IsOctal(field[i + 1]) &&
            IsOctal(field[i + 2]) && IsOctal(field[i + 3])) {
            // For \040 this is 0 * 64 + 4 * 8 + 0 = 32, a space.
            out.push_back(static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 +
                                            (field[i + 3] - '0')));
            // Together with the loop's own increment this passes all four characters of the
            // escape.
            i += 3;
            continue;
        }
        out.push_back(field[i]);
    }
    return out;
}

// Compares whole items, so "ro" is not found in "errors=remount-ro".
bool HasOption(const std::string& options, const std::string& name) {
    std::stringstream in(options);
    std::string item;
    while (std::getline(in, item, ','))
        if (item == name) return true;
    return false;
}

bool StartsWith(const std::string& s, const std::string& prefix) {
    return s.rfind(prefix, 0) == 0;
}

bool IsOneOf(const std::string& s, std::initializer_list<const char*> names) {
    return std::any_of(names.begin(), names.end(), [&](const char* n) { return s == n; });
}

// DrivesOfMounts drops these types altogether. tmpfs is not among them because ClassifyMount
// reports it as a RAM drive.
bool IsPseudoType(const std::string& fstype) {
    return IsOneOf(fstype, {"proc",        "sysfs",      "devtmpfs",   "devpts",     "cgroup",
                            "cgroup2",     "securityfs", "debugfs",    "tracefs",    "configfs",
                            "fusectl",     "mqueue",     "hugetlbfs",  "pstore",     "bpf",
                            "binfmt_misc", "autofs",     "efivarfs",   "rpc_pipefs", "nsfs",
                            "selinuxfs",   "smackfs",    "apparmorfs", "nfsd",       "usbfs"});
}

// The dot in the prefix matters: "fuse.sshfs" counts as remote, while "fuseblk", used for local
// block devices, does not.
bool IsRemoteType(const std::string& fstype) {
    return IsOneOf(fstype, {"nfs", "nfs4", "cifs", "smb3", "smbfs", "ncpfs", "afs", "9p", "ceph",
                            "glusterfs", "lustre", "gpfs", "coda", "davfs", "virtiofs", "sshfs",
                            "vboxsf"}) ||
           StartsWith(fstype, "fuse.");
}

// Local filesystems whose mounts may show no single block device (several devices, or
// one filesystem layered over another).
bool IsLocalWithoutDevice(const std::string& fstype) {
    return IsOneOf(fstype, {"overlay", "btrfs", "zfs", "bcachefs", "aufs", "ecryptfs"});
}

// "host:/export" or "//host/share".
bool SourceNamesAHost(const std::string& source) {
    if (StartsWith(source, "//")) return true;
    const auto colon = source.find(":/");
    return colon != std::string::npos && colon > 0 && !StartsWith(source, "/");
}

// A file that cannot be read gives empty text, which RemovableFromSys takes as not removable and
// LogicalBlockSizeFromSys as 0.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string FirstLine(const std::string& text) {
    return text.substr(0, text.find('\n'));
}

// The directory of the whole disk under /sys for a device number; empty when unknown.
std::string SysDiskDirectory(unsigned major, unsigned minor) {
    const std::string link =
        "/sys/dev/block/" + std::to_string(major) + ":" + std::to_string(minor);
    char resolved[PATH_MAX];
    if (::realpath(link.c_str(), resolved) == nullptr) return {};
    const std::string dir = resolved;
    struct stat st {};
    return WholeDiskDirectory(dir, ::stat((dir + "/partition").c_str(), &st) == 0);
}

// The device number of a mount's block device: its source when that is a device node
// (a filesystem over several devices shows an anonymous number in mountinfo), else the
// number mountinfo gives.
std::pair<unsigned, unsigned> DeviceNumber(const MountEntry& mount) {
    struct stat st {};
    if (StartsWith(mount.source, "/dev/") && ::stat(mount.source.c_str(), &st) == 0 &&
        S_ISBLK(st.st_mode))
        return {::major(st.st_rdev), ::minor(st.st_rdev)};
    return {static_cast<unsigned>(mount.major), static_cast<unsigned>(mount.minor)};
}

BlockDevice DeviceFromSys(const MountEntry& mount) {
    BlockDevice device;
    auto [major, minor] = DeviceNumber(mount);
    // Major number 0 marks an anonymous device with no block device behind it. The result then
    // stays not known, and ClassifyMount decides by filesystem type.
    if (major == 0) return device;
    const std::string dir = SysDiskDirectory(major, minor);
    if (dir.empty()) return device;
    device.known = true;
    device.name = DiskNameOfDirectory(dir);
    device.removable = RemovableFromSys(ReadFile(dir + "/removable"));
    return device;
}

RootState RootStateOf(const std::string& path) {
    struct stat st {};
    // Any failure of stat counts as missing, including a path this user may not reach.
    if (::stat(path.c_str(), &st) != 0) return RootState::Missing;
    return S_ISDIR(st.st_mode) ? RootState::Directory : RootState::NotDirectory;
}

std::string HomeDirectory() {
    // An empty HOME is treated like an unset one and falls through to the password database. The
    // result can still be empty, which TestFileDirectory checks for.
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) return pw->pw_dir;
    return {};
}

}  // namespace

// Malformed lines are skipped one by one and do not stop the parse. The order of the mounts is
// kept, because DrivesOfMounts lets later mounts hide earlier ones.
std::vector<MountEntry> ParseMountInfo(const std::string& text) {
    std::vector<MountEntry> mounts;
    std::stringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::stringstream in(line);
        std::vector<std::string> fields;
        std::string field;
        while (in >> field) fields.push_back(field);
        // id parent major:minor root mount-point options [optional...] - type source super:
        // six fields before the separator, the separator and three after it.
        auto dash = std::find(fields.begin(), fields.end(), "-");
        // Guarantees that fields[0] to fields[5] and dash[1] to dash[3] exist, which the indexing
        // below relies on. The separator has to be searched for because the number of optional
        // fields before it varies.
        if (dash == fields.end() || dash - fields.begin() < 6 || fields.end() - dash < 4) continue;
        MountEntry m;
        const std::string& numbers = fields[2];
        const auto colon = numbers.find(':');
        if (colon == std::string::npos) continue;
        char* end = nullptr;
        m.major = static_cast<int>(std::strtol(numbers.c_str(), &end, 10));
        // The number must end exactly at the colon: "8:1" gives 8 and 1, while "8x:1" drops the
        // line.
        if (end != numbers.c_str() + colon) continue;
        m.minor = static_cast<int>(std::strtol(numbers.c_str() + colon + 1, &end, 10));
        if (*end != '\0') continue;
        m.root = Unescape(fields[3]);
        m.mount_point = Unescape(fields[4]);
        m.fstype = dash[1];
        m.source = Unescape(dash[2]);
        // Read-only can be set for this mount alone or for the whole filesystem, so both option
        // lists are searched.
        m.read_only = HasOption(fields[5], "ro") || HasOption(dash[3], "ro");
        mounts.push_back(std::move(m));
    }
    return mounts;
}

bool RemovableFromSys(const std::string& text) {
    return FirstLine(text) == "1";
}

// Returns 0 for anything unusable. "512" gives 512, since 512 & 511 is 0; "520" gives 0, since 520
// & 519 leaves 512.
unsigned LogicalBlockSizeFromSys(const std::string& text) {
    // Digits only, the whole line: no sign, blank or NUL byte taken for part of a number,
    // and nothing that would not fit.
    const std::string line = FirstLine(text);
    const char* const end = line.data() + line.size();
    unsigned size = 0;
    const auto [stop, error] = std::from_chars(line.data(), end, size);
    if (error != std::errc() || stop != end) return 0;
    // Buffers are aligned to it: what is no power of two is no block size.
    return (size & (size - 1)) == 0 ? size : 0;
}

// For a partition the last path component is cut off, so ".../sda/sda1" becomes ".../sda".
std::string WholeDiskDirectory(const std::string& device_dir, bool partition) {
    return partition ? device_dir.substr(0, device_dir.rfind('/')) : device_dir;
}

std::string DiskNameOfDirectory(const std::string& disk_dir) {
    return disk_dir.substr(disk_dir.rfind('/') + 1);
}

bool IsPseudoFilesystem(const MountEntry& mount) {
    return IsPseudoType(mount.fstype);
}

bool HasBlockDevice(const MountEntry& mount) {
    return StartsWith(mount.source, "/dev/") || mount.major != 0;
}

// The order of the checks decides. Filesystem type and source come before the device, so a network
// mount is remote whatever device is passed in. Without a usable device, only the types in
// IsLocalWithoutDevice count as fixed; other types are unknown.
DriveKind ClassifyMount(const MountEntry& mount, const BlockDevice& device, RootState root) {
    if (root == RootState::Missing) return DriveKind::NoRootDir;
    if (IsRemoteType(mount.fstype) || SourceNamesAHost(mount.source)) return DriveKind::Remote;
    if (IsOneOf(mount.fstype, {"tmpfs", "ramfs"})) return DriveKind::Ram;
    if (IsOneOf(mount.fstype, {"iso9660", "udf"})) return DriveKind::Optical;
    if (!HasBlockDevice(mount))
        return IsLocalWithoutDevice(mount.fstype) ? DriveKind::Fixed : DriveKind::Unknown;
    if (!device.known)
        return IsLocalWithoutDevice(mount.fstype) ? DriveKind::Fixed : DriveKind::Unknown;
    // Tested before the removable flag, because optical drives usually report themselves as
    // removable too.
    if (StartsWith(device.name, "sr") || StartsWith(device.name, "scd")) return DriveKind::Optical;
    if (StartsWith(device.name, "zram") || StartsWith(device.name, "ram")) return DriveKind::Ram;
    if (device.removable) return DriveKind::Removable;
    return DriveKind::Fixed;
}

// Works only on its arguments: the two callbacks supply what has to be looked up on the system.
// Mounts are reduced to the visible ones, filtered, ordered by preference, cut to one per device
// number and finally sorted by place.
std::vector<LogicalDrive> DrivesOfMounts(
    const std::vector<MountEntry>& mounts,
    const std::function<BlockDevice(const MountEntry&)>& device_of,
    const std::function<RootState(const std::string&)>& root_state) {
    // The last mount on a place hides the earlier ones.
    std::map<std::string, const MountEntry*> visible;
    // The map holds pointers into `mounts`, which must stay unchanged while this function runs.
    for (const MountEntry& m : mounts) visible[m.mount_point] = &m;

    struct Candidate {
        const MountEntry* mount;
        RootState root;
    };
    std::vector<Candidate> candidates;
    for (const auto& [place, m] : visible) {
        if (IsPseudoFilesystem(*m)) continue;
        RootState root = root_state(place);
        // Single files can be mount points too, and they are no drives. A missing root is kept and
        // becomes NoRootDir.
        if (root == RootState::NotDirectory) continue;
        candidates.push_back({m, root});
    }
    // One drive per filesystem: its own root first, then the shortest place.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) {
                         const bool a_own = a.mount->root == "/", b_own = b.mount->root == "/";
                         if (a_own != b_own) return a_own;
                         // Places compare as text: "/" comes before "/home" because a prefix sorts
                         // first, but "/a/b" also comes before "/c".
                         return a.mount->mount_point < b.mount->mount_point;
                     });
    std::set<std::pair<int, int>> seen;
    std::vector<LogicalDrive> drives;
    for (const Candidate& c : candidates) {
        LogicalDrive d;
        d.root = c.mount->mount_point;
        d.fstype = c.mount->fstype;
        // device_of is asked only when the mount has a block device; otherwise a default
        // BlockDevice stands for one that is not known.
        d.kind = ClassifyMount(
            *c.mount, HasBlockDevice(*c.mount) ? device_of(*c.mount) : BlockDevice{}, c.root);
        // A local disk mounted read-only can take no test file: it is no fixed drive.
        if (d.kind == DriveKind::Fixed && c.mount->read_only) continue;
        // Comes after the read-only check on purpose: a skipped read-only mount does not use up
        // its device number, so a writable mount of the same filesystem can still be listed.
        if (!seen.insert({c.mount->major, c.mount->minor}).second) continue;
        drives.push_back(std::move(d));
    }
    std::sort(drives.begin(), drives.end(),
              [](const LogicalDrive& a, const LogicalDrive& b) { return a.root < b.root; });
    return drives;
}

std::vector<LogicalDrive> ListLogicalDrives() {
    std::ifstream in("/proc/self/mountinfo");
    std::stringstream text;
    text << in.rdbuf();
    return DrivesOfMounts(ParseMountInfo(text.str()), DeviceFromSys, RootStateOf);
}

std::optional<std::uint64_t> FreeBytes(const std::string& path) {
    struct statvfs fs {};
    if (::statvfs(path.c_str(), &fs) != 0) return std::nullopt;
    // f_bavail counts the blocks open to ordinary users, without those reserved for root, in units
    // of f_frsize. Both are widened first so that the product is computed in 64 bits.
    return static_cast<std::uint64_t>(fs.f_bavail) * static_cast<std::uint64_t>(fs.f_frsize);
}

std::vector<std::string> TestFileFallbackDirectories() {
    return {HomeDirectory(), "/var/tmp", "/tmp"};
}

// Prefers the root itself and otherwise takes the first fallback directory on the same filesystem.
// For "/" without write permission that is the home directory, provided it is not on a filesystem
// of its own. No value means the root is no directory or no place on it is writable.
std::optional<std::string> TestFileDirectory(const std::string& root) {
    struct stat root_st {};
    if (::stat(root.c_str(), &root_st) != 0 || !S_ISDIR(root_st.st_mode)) return std::nullopt;
    // Creating a file needs both write and search permission on the directory.
    if (::access(root.c_str(), W_OK | X_OK) == 0) return root;
    for (const std::string& dir : TestFileFallbackDirectories()) {
        struct stat st {};
        if (dir.empty() || ::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;
        // A file there would land on another filesystem than the one asked for.
        if (st.st_dev != root_st.st_dev) continue;
        if (::access(dir.c_str(), W_OK | X_OK) == 0) return dir;
    }
    return std::nullopt;
}

std::optional<std::uint64_t> FilesystemId(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return static_cast<std::uint64_t>(st.st_dev);
}

// Returns 0 when the size cannot be found, which includes filesystems with an anonymous device
// number, such as tmpfs.
unsigned LogicalBlockSize(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || ::major(st.st_dev) == 0) return 0;
    const std::string dir = SysDiskDirectory(::major(st.st_dev), ::minor(st.st_dev));
    if (dir.empty()) return 0;
    // The queue directory belongs to the whole disk and not to a partition, hence the step through
    // SysDiskDirectory.
    return LogicalBlockSizeFromSys(ReadFile(dir + "/queue/logical_block_size"));
}

}  // namespace platform
