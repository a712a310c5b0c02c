// The JSON documents' shared values, the machine description's object, and the file
// writer, which is the one the result files and the settings store use.
#include "main/report/json_parts.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QString>
#include <cmath>

#include "main/report/json_report.h"
#include "platform/file_replace.h"

namespace kx::json {
namespace {

// The video memory and disk interface kinds of the Configuration dialog.
QJsonValue VideoMemoryKind(std::int32_t code) {
    // A code other than 1 to 3, 0 included, gives null rather than an error.
    switch (code) {
        case 1:
            return "DRAM";
        case 2:
            return "VRAM";
        case 3:
            return "WRAM";
        default:
            return QJsonValue();
    }
}

// Codes 1 to 6 have names; any other gives null, so the "interface" key stays in the disk's
// object.
QJsonValue DiskInterface(std::int32_t code) {
    switch (code) {
        case 1:
            return "Fast SCSI II";
        case 2:
            return "Fast/Wide SCSI II";
        case 3:
            return "Ultra SCSI";
        case 4:
            return "IDE";
        case 5:
            return "EIDE/ATA-1";
        case 6:
            return "EIDE/ATA-2";
        default:
            return QJsonValue();
    }
}

}  // namespace

// The bytes are read as UTF-8. An empty text stays an empty JSON string; TextOrNull is the one
// that makes it null.
QJsonValue Text(const std::string& text) {
    return QString::fromStdString(text);
}

QJsonValue TextOrNull(const std::string& text) {
    return text.empty() ? QJsonValue() : Text(text);
}

QJsonValue Number(double value) {
    return std::isfinite(value) ? QJsonValue(value) : QJsonValue();
}

QJsonValue Whole(long long value) {
    // Passed on as a 64-bit integer and not as a double, which holds every whole number exactly
    // only up to 2^53.
    return static_cast<qint64>(value);
}

QJsonObject MachineObject(const MachineDescription& m) {
    // Both disks are written even when their names are empty, so "disks" has two entries and a
    // disk's place in the array tells which one it is.
    QJsonObject disk1{{"name", Text(m.harddisk1)}, {"interface", DiskInterface(m.disk1value)}};
    QJsonObject disk2{{"name", Text(m.harddisk2)}, {"interface", DiskInterface(m.disk2value)}};
    // Speed, memory and cache size are texts in the description and stay JSON strings here,
    // despite the units in their keys.
    return {
        {"manufacturer", Text(m.manufacturer)},
        {"model", Text(m.make)},
        {"processor_speed_mhz", Text(m.speed)},
        {"memory_mb", Text(m.memory)},
        {"cache_kb", Text(m.cachesize)},
        {"os", Text(m.os)},
        {"video_adapter", Text(m.videoadapter)},
        {"video_memory_mb", Text(m.videoram)},
        {"video_memory_kind", VideoMemoryKind(m.ramvalue)},
        {"disks", QJsonArray{disk1, disk2}},
    };
}

std::string DocumentText(const QJsonObject& document) {
    return QJsonDocument(document).toJson(QJsonDocument::Indented).toStdString();
}

}  // namespace kx::json

namespace kx {

bool WriteJsonDocument(const std::string& path, const std::string& document, std::string* error) {
    // The document is written as given, so it must already be finished text; the result and the
    // error come from ReplaceFileContents.
    return platform::ReplaceFileContents(path, document, error);
}

}  // namespace kx
