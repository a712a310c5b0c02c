// The description of the machine under test (main/engine/machine_description.h), kept
// in the settings store's group "Configuration"; the hosts hand it to every run.
#pragma once

#include "main/engine/machine_description.h"

namespace kx {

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

// The description a run prints, as the hosts hand it to GoMain at the start of every run:
// the one in memory, refreshed from the store (GetRegEntry2, its result ignored).
MachineDescription DescriptionForRun();

}  // namespace kx
