// Reading a fixed-width text field from the store: a stored text that does not fit the
// field with its terminating zero cannot be read back, as with the registry.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "platform/settings_store.h"

namespace kx {

inline std::optional<std::string> ReadField(const std::string& group, const std::string& name,
                                            std::size_t width) {
    auto value = platform::settings::ReadString(group, name);
    if (value && value->size() + 1 > width) return std::nullopt;
    return value;
}

}  // namespace kx
