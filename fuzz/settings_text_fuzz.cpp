// Fuzzes the settings file's reader with any bytes: nothing is decoded, nothing past the
// input is read, the text written for what was read reads back as the same values, and
// every stored number reads as a 32-bit value or as missing.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/settings_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto values = platform::settings::ParseStoreText(bytes);
    const auto again =
        platform::settings::ParseStoreText(platform::settings::FormatStoreText(values));
    if (again != values) __builtin_trap();
    for (const auto& [key, value] : values) {
        if (key.empty()) __builtin_trap();
        (void)platform::settings::ParseStoredNumber(value.text);
    }
    return 0;
}
