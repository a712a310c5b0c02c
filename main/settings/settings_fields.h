// Reading the fields of the settings from the store. Every reader goes through these, so
// a value the field cannot hold counts as missing wherever it is read: a stored text that
// does not fit the field with its terminating zero (it cannot be read back, as with the
// registry), a number outside the values of its field.
#pragma once

#include <cstddef>
#include <cstdint>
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

// A number field and the values it can take.
struct NumberField {
    const char* name;
    std::int32_t least;
    std::int32_t most;
};

inline std::optional<std::int32_t> ReadNumberField(const std::string& group,
                                                   const NumberField& field) {
    auto value = platform::settings::ReadNumber(group, field.name);
    if (value && (*value < field.least || *value > field.most)) return std::nullopt;
    return value;
}

}  // namespace kx
