// Fuzzes the readers of a block device's /sys files with any bytes, each reader on the
// same text: the removable flag is the first line being "1"; a logical block size is a
// power of two, exactly the number the first line holds; a disk's directory and name are
// parts of the path they come from.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/drives.h"

namespace {

// The line's digits as a number, when the line is digits only and the number fits in
// 32 bits (leading zeros allowed).
bool DecimalLine(const std::string& line, std::uint64_t& value) {
    if (line.empty()) return false;
    value = 0;
    for (char c : line) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        if (value > UINT32_MAX) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string first_line = text.substr(0, text.find('\n'));

    if (platform::RemovableFromSys(text) != (first_line == "1")) __builtin_trap();

    if (const unsigned block = platform::LogicalBlockSizeFromSys(text); block != 0) {
        std::uint64_t written = 0;
        if (!DecimalLine(first_line, written) || written != block) __builtin_trap();
        if ((block & (block - 1)) != 0) __builtin_trap();
    }

    for (bool partition : {false, true}) {
        const std::string disk = platform::WholeDiskDirectory(text, partition);
        if (text.compare(0, disk.size(), disk) != 0) __builtin_trap();
        if (!partition && disk != text) __builtin_trap();
        const std::string name = platform::DiskNameOfDirectory(disk);
        if (name.find('/') != std::string::npos) __builtin_trap();
        if (disk.size() < name.size() ||
            disk.compare(disk.size() - name.size(), name.size(), name) != 0)
            __builtin_trap();
    }
    return 0;
}
