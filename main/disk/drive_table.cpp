/*
 * Sorts the drives it is given by kind and keeps the fixed ones in a table whose positions also
 * give the menu commands. A host installs its menu callbacks and drive source first, since
 * EnumerateDrives uses whatever is installed when it runs; the lookups then read the table it
 * leaves. One mutex guards this shared state, and readers get copies, so a list already handed out
 * doesn't change when the table is replaced.
 */
#include "main/disk/drive_table.h"

#include <mutex>

#include "main/engine/results_text.h"

namespace kx {
namespace {

std::mutex g_mutex;
DriveMenu g_menu;
DriveSource g_source;
std::vector<platform::LogicalDrive> g_fixed;

}  // namespace

void InstallDriveMenu(DriveMenu menu) {
    std::lock_guard lock(g_mutex);
    g_menu = std::move(menu);
}

void InstallDriveSource(DriveSource source) {
    std::lock_guard lock(g_mutex);
    g_source = std::move(source);
}

void EnumerateDrives() {
    DriveMenu menu;
    DriveSource source;
    {
        // Copied out so that the callbacks run without the lock; one that called back into this
        // table would otherwise deadlock.
        std::lock_guard lock(g_mutex);
        menu = g_menu;
        source = g_source;
    }
    const std::vector<platform::LogicalDrive> drives =
        source ? source() : platform::ListLogicalDrives();
    std::vector<platform::LogicalDrive> fixed;
    for (const platform::LogicalDrive& drive : drives) {
        switch (drive.kind) {
            case platform::DriveKind::Unknown:
                passtring("Can't determine disk drives");
                break;
            case platform::DriveKind::NoRootDir:
                passtring("root directory doesn't exist");
                break;
            case platform::DriveKind::Fixed: {
                const int position = static_cast<int>(fixed.size());
                if (position >= kMaxDrives) break;
                const std::string text = "Test Drive " + drive.root;
                // Commands beyond 126 belong to other items: later drives get no item.
                if (position == 0) {
                    if (menu.take_placeholder) menu.take_placeholder(text);
                } else if (position < kChoosableDrives) {
                    // Position 3 gets command 116 + 3 = 119.
                    if (menu.insert_item) menu.insert_item(kFirstDriveCommand + position, text);
                }
                fixed.push_back(drive);
                break;
            }
            case platform::DriveKind::Removable:
            case platform::DriveKind::Remote:
            case platform::DriveKind::Optical:
            case platform::DriveKind::Ram:
                break;
        }
    }
    std::lock_guard lock(g_mutex);
    g_fixed = std::move(fixed);
}

std::vector<platform::LogicalDrive> FixedDrives() {
    std::lock_guard lock(g_mutex);
    return g_fixed;
}

int FixedDriveCount() {
    std::lock_guard lock(g_mutex);
    return static_cast<int>(g_fixed.size());
}

std::optional<int> DrivePositionOf(const std::string& path) {
    const auto id = platform::FilesystemId(path);
    // Without this exit, a path that has no id would match a root that has none either.
    if (!id) return std::nullopt;
    const auto fixed = FixedDrives();
    // The lowest position wins when two roots share a filesystem.
    for (std::size_t k = 0; k < fixed.size(); ++k)
        if (platform::FilesystemId(fixed[k].root) == id) return static_cast<int>(k);
    return std::nullopt;
}

}  // namespace kx
