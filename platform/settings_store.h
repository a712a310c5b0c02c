// The per-user settings store: named values in groups, strings and 32-bit numbers.
// On Windows this is the registry key "Software\Shareware\Kestrix"; here an INI file
// under the user's configuration directory (organisation "Shareware", application
// "Kestrix"). The group "" holds the preferences, "Configuration" the machine description.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace platform::settings {

// Points the store at another folder (tests); "" returns to the user's own.
void UseDirectory(const std::string& directory);
// The file that holds the store.
std::string StorePath();

// True when the group holds at least one value ("" asks whether the store has any).
bool GroupExists(const std::string& group);
// Readers give nothing for a value that is missing or holds a serialised object (which
// is never decoded). A number outside the 32-bit range is missing too; a text that is
// no number reads as 0.
std::optional<std::string> ReadString(const std::string& group, const std::string& name);
std::optional<std::int32_t> ReadNumber(const std::string& group, const std::string& name);
// Whether the store can be created or opened for writing at all.
bool CanWrite();
// Writers return false when the value could not be stored (checked after a sync).
bool WriteString(const std::string& group, const std::string& name, const std::string& value);
bool WriteNumber(const std::string& group, const std::string& name, std::int32_t value);

}  // namespace platform::settings
