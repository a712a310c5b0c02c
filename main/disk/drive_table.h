// The drive table: the fixed drives found at start-up, in a stable order, with their
// root paths and the Test Drives menu items built for them. Which of them a run tests is
// the run's choice (main/engine/run_context.h, DriveChoice).
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "main/engine/run_context.h"
#include "platform/drives.h"

namespace kx {

constexpr int kMaxDrives = 40;
// Test Drives commands 116..126 reach the drives in positions 0..10 (kChoosableDrives).
constexpr int kFirstDriveCommand = 116;

// The Test Drives menu as the enumeration fills it. take_placeholder gives item 116
// this text and a check mark; insert_item puts a new item with this command and text
// in front of item 116. A host without a menu installs nothing.
struct DriveMenu {
    std::function<void(const std::string& text)> take_placeholder;
    std::function<void(int command, const std::string& text)> insert_item;
};
void InstallDriveMenu(DriveMenu menu);

// Where the enumeration learns of the drives: the machine's own by default.
using DriveSource = std::function<std::vector<platform::LogicalDrive>()>;
void InstallDriveSource(DriveSource source);

// DoDiskBench(0): fills the drive table and the menu from the drive source.
void EnumerateDrives();

// The fixed drives of the table, position by position (at most kMaxDrives), and their
// count, which the report's header lists.
std::vector<platform::LogicalDrive> FixedDrives();
int FixedDriveCount();

// The position of the fixed drive whose filesystem holds `path`; nothing when none.
std::optional<int> DrivePositionOf(const std::string& path);

}  // namespace kx
