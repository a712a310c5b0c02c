// The description of the machine under test, kept in the settings store's group
// "Configuration" and printed by the report header.
#pragma once

#include <cstdint>
#include <string>

namespace kx {

struct MachineDescription {
    std::string manufacturer;  // 100 bytes
    std::string make;          // 100
    std::string videoadapter;  // 100
    std::string speed;         // 50, MHz as typed
    std::string memory;        // 50, MB as typed
    std::string harddisk1;     // 100
    std::string harddisk2;     // 100
    std::int32_t ramvalue = 0;    // 1 DRAM, 2 VRAM, 3 WRAM, 0 none chosen
    std::int32_t disk1value = 0;  // interface kind of disk 1 (0..6)
    std::int32_t disk2value = 0;
    std::string videoram;   // 50, MB as typed
    std::string os;         // 50
    std::string cachesize;  // 50, KB as typed
};

// A copy of the description in memory (safe from any thread).
MachineDescription CurrentMachineDescription();
void SetMachineDescription(const MachineDescription& description);

// Reads the description from the store: 0 all read; 1 no "Configuration" key; 2..14 the
// code of the first missing value (those before it are loaded, the rest keep their
// contents). Shows no messages.
int GetRegEntry2();
// Writes the description: 0 written; 1 key not created; 2..14 the value of that code not
// written (its message shown, caption "Registry Exception", warning icon).
int CreateRegEntry2();

}  // namespace kx
