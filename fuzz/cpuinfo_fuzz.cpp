// Fuzzes the /proc/cpuinfo reader with any bytes: the model name is a value of the text,
// never empty-padded and never past the input.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/processor_info.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string name = platform::ModelNameFromCpuinfo(text);
    if (!name.empty() &&
        (text.find(name) == std::string::npos || name.front() == ' ' || name.back() == ' '))
        __builtin_trap();
    return 0;
}
