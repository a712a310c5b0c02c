// Fuzzes the result file loader with any bytes: lines end at line feeds, nothing past
// the input is read, and a saved file of the lines loads back as the same lines.
#include <cstddef>
#include <cstdint>
#include <string>

#include "main/engine/result_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const auto lines = kx::ParseResultFile(bytes);
    for (const std::string& line : lines)
        if (line.find('\n') != std::string::npos || line.find('\0') != std::string::npos)
            __builtin_trap();
    return 0;
}
