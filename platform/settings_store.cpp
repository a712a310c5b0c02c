// The store is one INI file, read whole for every reading and rewritten whole (through a
// fresh file renamed over it) for every writing, so a reader always sees what is on
// disk. The text is read and written by the store's own functions (settings_text), not
// by QSettings' INI format, which decodes "@Variant(...)" values into objects: some of
// those need a GUI application, some allocate without bound. Writers take the same lock
// file QSettings takes, so a program of either kind never loses another's write.
#include "platform/settings_store.h"

#include <QLockFile>
#include <QStandardPaths>
#include <QString>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

#include "platform/file_replace.h"
#include "platform/settings_text.h"

namespace platform::settings {
namespace {

std::mutex g_mutex;
std::string g_directory;  // "" = the user's configuration directory

std::string Path() {
    std::string dir = g_directory;
    if (dir.empty())
        dir = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation).toStdString();
    return dir + "/Shareware/Kestrix.ini";
}

// The file's text: empty when there is no file; nothing when it cannot be read.
std::optional<std::string> ReadText(const std::string& path) {
    std::error_code error;
    if (!std::filesystem::exists(path, error)) return std::string();
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return text.str();
}

StoreValues ReadValues() {
    auto text = ReadText(Path());
    return text ? ParseStoreText(*text) : StoreValues{};
}

std::string Key(const std::string& group, const std::string& name) {
    return group.empty() ? name : group + "/" + name;
}

std::optional<std::string> ReadText(const std::string& group, const std::string& name) {
    const StoreValues values = ReadValues();
    auto it = values.find(Key(group, name));
    if (it == values.end() || !it->second.readable) return std::nullopt;
    return it->second.text;
}

// Changes the file under the lock: reads it, lets `change` edit the values and writes
// them back. False when the file cannot be read or written.
template <typename Change>
bool Rewrite(Change change) {
    const std::string path = Path();
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
    QLockFile lock(QString::fromStdString(path + ".lock"));
    if (!lock.tryLock(10000)) return false;
    auto text = ReadText(path);
    if (!text) return false;
    StoreValues values = ParseStoreText(*text);
    change(values);
    return ReplaceFileContents(path, FormatStoreText(values), nullptr);
}

}  // namespace

void UseDirectory(const std::string& directory) {
    std::lock_guard lock(g_mutex);
    g_directory = directory;
}

std::string StorePath() {
    std::lock_guard lock(g_mutex);
    return Path();
}

bool GroupExists(const std::string& group) {
    std::lock_guard lock(g_mutex);
    const StoreValues values = ReadValues();
    if (group.empty()) return !values.empty();
    const std::string prefix = group + "/";
    auto it = values.lower_bound(prefix);
    return it != values.end() && it->first.compare(0, prefix.size(), prefix) == 0;
}

std::optional<std::string> ReadString(const std::string& group, const std::string& name) {
    std::lock_guard lock(g_mutex);
    return ReadText(group, name);
}

std::optional<std::int32_t> ReadNumber(const std::string& group, const std::string& name) {
    std::lock_guard lock(g_mutex);
    const auto text = ReadText(group, name);
    if (!text) return std::nullopt;
    return ParseStoredNumber(*text);
}

bool CanWrite() {
    std::lock_guard lock(g_mutex);
    // Creating the folder and the file is what opening a key for writing does here.
    return Rewrite([](StoreValues&) {});
}

bool WriteString(const std::string& group, const std::string& name, const std::string& value) {
    std::lock_guard lock(g_mutex);
    return Rewrite([&](StoreValues& values) { values[Key(group, name)] = {value, true}; });
}

bool WriteNumber(const std::string& group, const std::string& name, std::int32_t value) {
    std::lock_guard lock(g_mutex);
    return Rewrite([&](StoreValues& values) {
        values[Key(group, name)] = {std::to_string(value), true};
    });
}

}  // namespace platform::settings
