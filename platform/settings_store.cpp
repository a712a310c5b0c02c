#include "platform/settings_store.h"

#include <QSettings>
#include <QString>
#include <QStringList>

#include <memory>
#include <mutex>

namespace platform::settings {
namespace {

std::mutex g_mutex;
std::string g_directory;  // "" = the user's configuration directory

std::unique_ptr<QSettings> Open() {
    if (g_directory.empty())
        return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                           QStringLiteral("Shareware"), QStringLiteral("Kestrix"));
    QString file = QString::fromStdString(g_directory) + QStringLiteral("/Shareware/Kestrix.ini");
    return std::make_unique<QSettings>(file, QSettings::IniFormat);
}

QString Key(const std::string& group, const std::string& name) {
    QString key = QString::fromStdString(name);
    return group.empty() ? key : QString::fromStdString(group) + QLatin1Char('/') + key;
}

}  // namespace

void UseDirectory(const std::string& directory) {
    std::lock_guard lock(g_mutex);
    g_directory = directory;
}

std::string StorePath() {
    std::lock_guard lock(g_mutex);
    return Open()->fileName().toStdString();
}

bool GroupExists(const std::string& group) {
    std::lock_guard lock(g_mutex);
    auto store = Open();
    if (group.empty()) return !store->allKeys().isEmpty();
    store->beginGroup(QString::fromStdString(group));
    return !store->allKeys().isEmpty();
}

std::optional<std::string> ReadString(const std::string& group, const std::string& name) {
    std::lock_guard lock(g_mutex);
    auto store = Open();
    QVariant value = store->value(Key(group, name));
    if (!value.isValid()) return std::nullopt;
    return value.toString().toStdString();
}

std::optional<std::int32_t> ReadNumber(const std::string& group, const std::string& name) {
    std::lock_guard lock(g_mutex);
    auto store = Open();
    QVariant value = store->value(Key(group, name));
    if (!value.isValid()) return std::nullopt;
    // The stored type is not checked: text that is no number reads as 0.
    return static_cast<std::int32_t>(value.toLongLong());
}

bool CanWrite() {
    std::lock_guard lock(g_mutex);
    auto store = Open();
    if (!store->isWritable()) return false;
    // Creating the folder and the file is what opening a key for writing does here.
    store->setValue(QStringLiteral("__probe"), 1);
    store->remove(QStringLiteral("__probe"));
    store->sync();
    return store->status() == QSettings::NoError;
}

namespace {

bool Write(const std::string& group, const std::string& name, const QVariant& value) {
    std::lock_guard lock(g_mutex);
    auto store = Open();
    if (!store->isWritable()) return false;
    store->setValue(Key(group, name), value);
    store->sync();
    return store->status() == QSettings::NoError;
}

}  // namespace

bool WriteString(const std::string& group, const std::string& name, const std::string& value) {
    return Write(group, name, QString::fromStdString(value));
}

bool WriteNumber(const std::string& group, const std::string& name, std::int32_t value) {
    return Write(group, name, QVariant(static_cast<int>(value)));
}

}  // namespace platform::settings
