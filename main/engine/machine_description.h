// The description of the machine under test that the report header prints and the
// run's results carry: what the user entered in the Configuration dialog (kept in the
// settings store by main/settings) or what the system tells. The host hands it to each
// run (SuiteHooks::describe_machine); the engine never reads the store itself.
#pragma once

#include <cstdint>
#include <string>

namespace kx {

struct MachineDescription {
    std::string manufacturer;     // 100 bytes
    std::string make;             // 100
    std::string videoadapter;     // 100
    std::string speed;            // 50, MHz as typed
    std::string memory;           // 50, MB as typed
    std::string harddisk1;        // 100
    std::string harddisk2;        // 100
    std::int32_t ramvalue = 0;    // 1 DRAM, 2 VRAM, 3 WRAM, 0 none chosen
    std::int32_t disk1value = 0;  // interface kind of disk 1 (0..6)
    std::int32_t disk2value = 0;
    std::string videoram;   // 50, MB as typed
    std::string os;         // 50
    std::string cachesize;  // 50, KB as typed
};

}  // namespace kx
