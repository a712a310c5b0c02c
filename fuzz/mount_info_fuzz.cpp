// Fuzzes the mount table reader with any bytes and turns what it reads into drives: no
// field past a line's end is read, and every drive is one of the mounts.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>

#include "platform/drives.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto mounts = platform::ParseMountInfo(text);
    std::set<std::string> places;
    for (const auto& m : mounts) places.insert(m.mount_point);
    const auto drives = platform::DrivesOfMounts(
        mounts,
        [](const platform::MountEntry& m) {
            return platform::BlockDevice{m.minor % 2 == 0, m.source, m.major % 3 == 0};
        },
        [](const std::string& path) {
            return path.size() % 3 == 0
                       ? platform::RootState::Directory
                       : (path.size() % 3 == 1 ? platform::RootState::Missing
                                               : platform::RootState::NotDirectory);
        });
    for (const auto& d : drives)
        if (!places.count(d.root)) __builtin_trap();
    return 0;
}
