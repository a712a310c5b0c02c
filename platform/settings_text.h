// The text of the settings file: an INI file in the form QSettings gives its INI format
// (sections per group, "[General]" for the top, %-escaped key names, C-style escapes and
// quotes in values, "@@" for a text that starts with "@"). Values are read as the text
// they are; a value in the form of a serialised object ("@Variant(...)", "@ByteArray(...)"
// and the like, which this store never writes) is kept as it stands but cannot be read,
// so nothing in the file is ever decoded into an object.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace platform::settings {

struct StoredValue {
    std::string text;      // the value's text; for an unreadable one, its source as found
    bool readable = true;  // false for a serialised object
    bool operator==(const StoredValue&) const = default;
};

// Keys are "group/name", or "name" for the top group.
using StoreValues = std::map<std::string, StoredValue>;

// Reads the file's text; lines that are no section, key or comment are passed over.
StoreValues ParseStoreText(std::string_view text);
// The file's text for these values (unreadable ones written back as they were found).
std::string FormatStoreText(const StoreValues& values);

// A stored number: decimal digits with an optional sign. Nothing when it lies outside
// the 32-bit range; a text that is no number reads as 0, as the stored type is not
// checked.
std::optional<std::int32_t> ParseStoredNumber(const std::string& text);

}  // namespace platform::settings
