// Describing the machine from /proc, /sys and /etc: the readers gather the texts, the
// parsers below take them apart without touching the system.
#include "platform/system_description.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace platform {
namespace {

// The line feed belongs to the set because the one-value files of /sys end with one, so their
// texts are trimmed before they are compared or measured.
constexpr std::string_view kSpaces = " \t\r\n";

// The result is a view into `text` and lives no longer than the caller's buffer. A text of nothing
// but spaces gives an empty view.
std::string_view Trim(std::string_view text) {
    const auto first = text.find_first_not_of(kSpaces);
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(kSpaces);
    return text.substr(first, last - first + 1);
}

// Calls `line` for each line of `text` (without its line feed) until it returns false.
template <typename F>
void ForEachLine(std::string_view text, F line) {
    // A line feed at the very end adds no empty last line, while empty lines in between are passed
    // on: "a\n\nb" gives "a", "" and "b".
    while (!text.empty()) {
        const auto end = text.find('\n');
        if (!line(text.substr(0, end))) return;
        // Without this return, npos + 1 would wrap to 0, nothing would be removed and the last
        // line would be passed on forever.
        if (end == std::string_view::npos) return;
        text.remove_prefix(end + 1);
    }
}

// The leading decimal digits of `text` as a number (nothing without a digit or on overflow).
std::optional<std::uint64_t> LeadingNumber(std::string_view text, std::size_t* used = nullptr) {
    std::uint64_t value = 0;
    // from_chars skips no spaces and takes no sign for an unsigned value, so callers trim first.
    // It needs no closing NUL, which lets it work on a view.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end == text.data()) return std::nullopt;
    // Written only on success, so callers start their own count at 0.
    if (used) *used = static_cast<std::size_t>(end - text.data());
    return value;
}

// A decimal number with an optional fraction ("2445.404"), as a double.
std::optional<double> DecimalNumber(std::string_view text) {
    std::size_t used = 0;
    const auto whole = LeadingNumber(text, &used);
    if (!whole) return std::nullopt;
    double value = static_cast<double>(*whole);
    if (used < text.size() && text[used] == '.') {
        // The fraction is added digit by digit, which keeps the result independent of the locale's
        // decimal sign: "3.20" is 3 + 2 * 0.1 + 0 * 0.01. A dot without digits after it adds
        // nothing.
        double scale = 0.1;
        for (std::size_t i = used + 1; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
            value += (text[i] - '0') * scale;
            scale /= 10;
        }
    }
    return value;
}

std::string ReadText(const std::filesystem::path& path) {
    // Files in /proc report a size of 0, so the text is read to the stream's end rather than by
    // size. A file that cannot be opened gives the same empty text as an empty one, which the
    // parsers treat as not told.
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A hexadecimal id ("0x8086", "8086") in four lower-case digits, or empty.
std::string HexId(std::string_view text) {
    text = Trim(text);
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        text.remove_prefix(2);
    // Shorter ids are refused, not padded: "0x86" leaves "86" and gives empty. Callers must test
    // for empty before comparing, since two malformed ids would otherwise be equal.
    if (text.size() != 4) return {};
    std::string id;
    for (char c : text) {
        // The cast matters because isxdigit and tolower are undefined for the negative values a
        // plain char may hold.
        if (!std::isxdigit(static_cast<unsigned char>(c))) return {};
        id += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return id;
}

}  // namespace

std::optional<std::string> CpuinfoField(std::string_view cpuinfo, std::string_view key) {
    std::optional<std::string> found;
    // Keys are padded with tabs in cpuinfo, so the part before the first colon is trimmed before
    // it is compared; later colons stay in the value. Returning true means "not this line, go on".
    // A key with nothing after its colon is found with an empty value.
    ForEachLine(cpuinfo, [&](std::string_view line) {
        const auto colon = line.find(':');
        if (colon == std::string_view::npos || Trim(line.substr(0, colon)) != key) return true;
        found = std::string(Trim(line.substr(colon + 1)));
        return false;
    });
    return found;
}

std::optional<std::uint64_t> ProcessorClockMhz(std::string_view cpuinfo,
                                               std::string_view max_freq_khz) {
    // Adding 500 rounds to the nearest MHz: 3199500 kHz gives 3200. An empty text or a value below
    // 1000 kHz falls through to cpuinfo.
    if (auto khz = LeadingNumber(Trim(max_freq_khz)); khz && *khz >= 1000)
        return (*khz + 500) / 1000;
    if (auto mhz = CpuinfoField(cpuinfo, "cpu MHz")) {
        // The bounds keep the rounded result from being 0 and well inside llround's range;
        // "2445.404" gives 2445.
        if (auto value = DecimalNumber(*mhz); value && *value >= 1 && *value < 1e9)
            return static_cast<std::uint64_t>(std::llround(*value));
    }
    // "Intel(R) Core(TM) i7-8700 CPU @ 3.20GHz"
    if (auto model = CpuinfoField(cpuinfo, "model name")) {
        const auto at = model->rfind('@');
        if (at != std::string::npos) {
            std::string_view rest = Trim(std::string_view(*model).substr(at + 1));
            if (auto ghz = DecimalNumber(rest); ghz && *ghz > 0 && *ghz < 1e6) {
                // The unit starts at the first character that is neither digit nor dot: in
                // "3.20GHz" that is index 4, leaving "GHz" and a result of 3200. Rounding is
                // needed because a decimal fraction is seldom exact in binary and truncation could
                // lose 1. Other units give nothing.
                std::size_t digits = rest.find_first_not_of("0123456789.");
                std::string_view unit =
                    digits == std::string_view::npos ? "" : Trim(rest.substr(digits));
                if (unit == "GHz") return static_cast<std::uint64_t>(std::llround(*ghz * 1000));
                if (unit == "MHz") return static_cast<std::uint64_t>(std::llround(*ghz));
            }
        }
    }
    return std::nullopt;
}

std::optional<std::uint64_t> MemoryMegabytes(std::string_view meminfo) {
    std::optional<std::uint64_t> megabytes;
    // The search ends at the first MemTotal line even when its value cannot be used. "24681072 kB"
    // gives 24102, the remainder being dropped; a unit other than kB gives nothing.
    ForEachLine(meminfo, [&](std::string_view line) {
        constexpr std::string_view key = "MemTotal:";
        if (line.substr(0, key.size()) != key) return true;
        std::string_view rest = Trim(line.substr(key.size()));
        std::size_t used = 0;
        const auto value = LeadingNumber(rest, &used);
        if (value && Trim(rest.substr(used)) == "kB") megabytes = *value / 1024;
        return false;
    });
    return megabytes;
}

std::optional<std::uint64_t> CacheSizeKilobytes(std::string_view size) {
    size = Trim(size);
    std::size_t used = 0;
    const auto value = LeadingNumber(size, &used);
    if (!value) return std::nullopt;
    // The unit is not trimmed, so the forms with one space are listed on their own; cpuinfo writes
    // its cache size that way ("512 KB").
    const std::string_view unit = size.substr(used);
    if (unit == "K" || unit == "KB" || unit == " KB") return *value;
    // The bound keeps the multiplication from overflowing: a value below 2^40 times 1024 stays
    // below 2^50.
    if ((unit == "M" || unit == "MB" || unit == " MB") && *value < (1ull << 40))
        return *value * 1024;
    if (unit.empty()) return *value / 1024;  // bytes
    return std::nullopt;
}

std::optional<std::uint64_t> LargestCacheKilobytes(const std::vector<CacheTexts>& caches,
                                                   std::string_view cpuinfo) {
    std::optional<std::uint64_t> largest;
    for (const CacheTexts& cache : caches) {
        // Only the exact type "Instruction" is passed over, so a cache whose type could not be
        // read still counts.
        if (Trim(cache.type) == "Instruction") continue;
        if (auto kb = CacheSizeKilobytes(cache.size); kb && (!largest || *kb > *largest))
            largest = kb;
    }
    // The cpuinfo field is consulted only when no cache gave a readable size, and is never
    // compared with those from /sys.
    if (largest) return largest;
    if (auto field = CpuinfoField(cpuinfo, "cache size")) return CacheSizeKilobytes(*field);
    return std::nullopt;
}

std::optional<std::string> OsReleaseField(std::string_view os_release, std::string_view key) {
    std::optional<std::string> found;
    ForEachLine(os_release, [&](std::string_view line) {
        line = Trim(line);
        const auto equals = line.find('=');
        // The key must match everything before the equals sign, so a commented-out "#NAME=x" is
        // not taken for NAME.
        if (equals == std::string_view::npos || line.substr(0, equals) != key) return true;
        std::string_view value = line.substr(equals + 1);
        std::string text;
        if (!value.empty() && (value.front() == '"' || value.front() == '\'')) {
            const char quote = value.front();
            for (std::size_t i = 1; i < value.size() && value[i] != quote; ++i) {
                // A backslash makes the next character literal only inside double quotes; in
                // single quotes it is kept. The loop stops at the closing quote, or at the line's
                // end when there is none, and whatever follows the quote is dropped.
                if (quote == '"' && value[i] == '\\' && i + 1 < value.size()) ++i;
                text += value[i];
            }
        } else {
            text = std::string(value);
        }
        found = text;
        return false;
    });
    return found;
}

std::string OperatingSystemText(std::string_view os_release, std::string_view kernel_name,
                                std::string_view kernel_release, std::size_t width) {
    std::string kernel(Trim(kernel_name));
    const std::string release(Trim(kernel_release));
    if (!release.empty()) kernel += (kernel.empty() ? "" : " ") + release;
    // The comma appears only when both parts are there, so a missing name or kernel leaves no
    // stray separator.
    auto join = [&](const std::string& name) {
        if (name.empty()) return kernel;
        return kernel.empty() ? name : name + ", " + kernel;
    };
    std::string text = join(OsReleaseField(os_release, "PRETTY_NAME").value_or(""));
    // With a width of 45, "Debian GNU/Linux 12 (bookworm), Linux 6.1.0-18-amd64" (52) is too long,
    // and "Debian GNU/Linux 12, Linux 6.1.0-18-amd64" (41) takes its place.
    if (text.size() > width) {
        std::string name = OsReleaseField(os_release, "NAME").value_or("");
        const std::string version = OsReleaseField(os_release, "VERSION_ID").value_or("");
        if (!version.empty()) name += (name.empty() ? "" : " ") + version;
        text = join(name);
    }
    if (text.size() > width) text.resize(width);
    return text;
}

std::optional<std::string> UeventField(std::string_view uevent, std::string_view key) {
    std::optional<std::string> found;
    // Unlike os-release values, these are taken without undoing quotes or escapes.
    ForEachLine(uevent, [&](std::string_view line) {
        const auto equals = line.find('=');
        if (equals == std::string_view::npos || line.substr(0, equals) != key) return true;
        found = std::string(Trim(line.substr(equals + 1)));
        return false;
    });
    return found;
}

PciNames PciDeviceNames(std::string_view pci_ids, std::string_view vendor_id,
                        std::string_view device_id) {
    PciNames names;
    const std::string vendor = HexId(vendor_id), device = HexId(device_id);
    // An empty vendor must stop here, because HexId also gives empty for malformed lines and the
    // two would match.
    if (vendor.empty()) return names;
    bool in_vendor = false;
    ForEachLine(pci_ids, [&](std::string_view line) {
        if (line.empty() || line[0] == '#') return true;
        // "8086  Intel Corporation", then its devices as "\t3e92  CoffeeLake-S GT2 ..."
        if (line[0] != '\t') {
            if (in_vendor) return false;  // the vendor's devices have ended
            // The class lines near the database's end ("C 03  Display controller") cannot match,
            // as "C 03" is not four hexadecimal digits.
            if (line.size() > 4 && HexId(line.substr(0, 4)) == vendor &&
                (line[4] == ' ' || line[4] == '\t')) {
                in_vendor = true;
                names.vendor = std::string(Trim(line.substr(4)));
            }
            return true;
        }
        // A second tab marks a subsystem line, which names no device of its own. The length test
        // guards line[5], and an empty device id would match malformed lines.
        if (!in_vendor || device.empty() || line.size() < 6 || line[1] == '\t') return true;
        if (HexId(line.substr(1, 4)) == device && (line[5] == ' ' || line[5] == '\t')) {
            names.device = std::string(Trim(line.substr(5)));
            return false;
        }
        return true;
    });
    return names;
}

std::string VideoAdapterText(const DrmCardTexts& card, std::string_view pci_ids) {
    const std::string pci_id = UeventField(card.uevent, "PCI_ID").value_or("");
    const std::string driver = UeventField(card.uevent, "DRIVER").value_or("");
    const auto colon = pci_id.find(':');
    if (colon != std::string::npos) {
        const PciNames names = PciDeviceNames(pci_ids, std::string_view(pci_id).substr(0, colon),
                                              std::string_view(pci_id).substr(colon + 1));
        // A vendor name alone is not enough: the text then falls back to the id and driver, as in
        // "PCI 8086:3E92 (i915)", which still tells the card apart.
        if (!names.device.empty())
            return names.vendor.empty() ? names.device : names.vendor + " " + names.device;
    }
    std::string text;
    if (!pci_id.empty()) text = "PCI " + pci_id;
    if (!driver.empty()) text += text.empty() ? driver : " (" + driver + ")";
    return text;
}

std::string DiskModelText(std::string_view vendor, std::string_view model) {
    vendor = Trim(vendor);
    model = Trim(model);
    if (model.empty()) return {};
    // Linux reports "ATA" as the vendor of SATA disks whoever made them. A model that already
    // starts with its vendor is left alone so the name is not doubled.
    if (vendor.empty() || vendor == "ATA" || model.substr(0, vendor.size()) == vendor)
        return std::string(model);
    return std::string(vendor) + " " + std::string(model);
}

std::string DmiText(std::string_view text) {
    text = Trim(text);
    std::string lower;
    for (char c : text) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // The whole text must equal an entry, so a real name containing "none" survives. Entries must
    // be written in lower case, as they are compared with the lowered copy; the original spelling
    // is returned.
    for (std::string_view placeholder :
         {"to be filled by o.e.m.", "default string", "system manufacturer", "system product name",
          "not specified", "none", "n/a"})
        if (lower == placeholder) return {};
    return std::string(text);
}

SystemDescription DescribeSystem(const SystemTexts& texts, std::size_t os_width) {
    SystemDescription d;
    d.manufacturer = DmiText(texts.sys_vendor);
    d.make = DmiText(texts.product_name);
    if (auto mhz = ProcessorClockMhz(texts.cpuinfo, texts.max_freq_khz))
        d.speed_mhz = std::to_string(*mhz);
    if (auto mb = MemoryMegabytes(texts.meminfo)) d.memory_mb = std::to_string(*mb);
    if (auto kb = LargestCacheKilobytes(texts.caches, texts.cpuinfo))
        d.cache_kb = std::to_string(*kb);
    d.os = OperatingSystemText(texts.os_release, texts.kernel_name, texts.kernel_release, os_width);
    for (const DrmCardTexts& card : texts.cards) {
        d.video_adapter = VideoAdapterText(card, texts.pci_ids);
        // Anything under 1 MiB is left out, as it would show as 0; 8589934592 bytes give 8192.
        if (auto bytes = LeadingNumber(Trim(card.vram_total)); bytes && *bytes >= (1u << 20))
            d.video_ram_mb = std::to_string(*bytes >> 20);
        if (!d.video_adapter.empty()) break;
    }
    for (const BlockDeviceTexts& disk : texts.disks) {
        // A missing or unreadable flag counts as a fixed disk.
        if (Trim(disk.removable) == "1") continue;
        const std::string model = DiskModelText(disk.vendor, disk.model);
        // Devices without a model, such as loop devices, drop out here.
        if (!model.empty()) d.disk_models.push_back(model);
    }
    return d;
}

SystemTexts ReadSystemTexts(const std::string& root) {
    namespace fs = std::filesystem;
    const fs::path base = root.empty() ? fs::path("/") : fs::path(root);
    // The paths passed in have no leading slash, because joining an absolute path would discard
    // `base` and read the running system instead.
    auto at = [&](const char* path) { return base / path; };
    SystemTexts t;
    t.cpuinfo = ReadText(at("proc/cpuinfo"));
    t.max_freq_khz = ReadText(at("sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq"));
    t.meminfo = ReadText(at("proc/meminfo"));
    std::error_code ec;
    std::vector<fs::path> entries;
    // With the error code given, a missing directory yields an empty loop instead of an exception.
    for (const auto& e : fs::directory_iterator(at("sys/devices/system/cpu/cpu0/cache"), ec))
        if (e.path().filename().string().rfind("index", 0) == 0) entries.push_back(e.path());
    std::sort(entries.begin(), entries.end());
    for (const fs::path& dir : entries)
        t.caches.push_back(
            {ReadText(dir / "level"), ReadText(dir / "type"), ReadText(dir / "size")});
    t.os_release = ReadText(at("etc/os-release"));
    if (t.os_release.empty()) t.os_release = ReadText(at("usr/lib/os-release"));
    t.kernel_name = ReadText(at("proc/sys/kernel/ostype"));
    t.kernel_release = ReadText(at("proc/sys/kernel/osrelease"));
    t.sys_vendor = ReadText(at("sys/class/dmi/id/sys_vendor"));
    t.product_name = ReadText(at("sys/class/dmi/id/product_name"));
    // The same vector serves all three directory scans, so it is emptied before each reuse.
    entries.clear();
    for (const auto& e : fs::directory_iterator(at("sys/class/drm"), ec)) {
        // card0, card1 ...; their connectors (card0-HDMI-A-1) are no devices of their own.
        const std::string name = e.path().filename().string();
        if (name.rfind("card", 0) == 0 && name.find('-') == std::string::npos)
            entries.push_back(e.path());
    }
    // Directory order is unspecified, and DescribeSystem keeps the first card it can name, so
    // sorting makes that choice repeatable. Names compare as text: card10 comes before card2.
    std::sort(entries.begin(), entries.end());
    for (const fs::path& dir : entries)
        t.cards.push_back({ReadText(dir / "device" / "uevent"),
                           ReadText(dir / "device" / "mem_info_vram_total")});
    // The database is large and serves only to name cards, so it is not read without one.
    if (!t.cards.empty()) {
        for (const char* ids : {"usr/share/misc/pci.ids", "usr/share/hwdata/pci.ids"}) {
            t.pci_ids = ReadText(at(ids));
            if (!t.pci_ids.empty()) break;
        }
    }
    entries.clear();
    for (const auto& e : fs::directory_iterator(at("sys/block"), ec)) entries.push_back(e.path());
    std::sort(entries.begin(), entries.end());
    for (const fs::path& dir : entries)
        t.disks.push_back({dir.filename().string(), ReadText(dir / "device" / "vendor"),
                           ReadText(dir / "device" / "model"), ReadText(dir / "removable")});
    return t;
}

}  // namespace platform
