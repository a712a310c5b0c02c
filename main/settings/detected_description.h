// The machine description the system can tell, in the fields of the stored one: what
// the Configuration dialog offers at the first start and what kestrix-cli prints where
// nothing is stored. The disks' interface kinds and the video memory's kind are the
// user's to choose; the system cannot tell them.
#pragma once

#include "main/settings/machine_description.h"
#include "platform/system_description.h"

namespace kx {

// The description of `system`, each text cut to its field's width less one.
MachineDescription MachineDescriptionOf(const platform::SystemDescription& system);

// The running system's description.
MachineDescription DetectedMachineDescription();

// Fills the texts of `into` that are empty from `offered`; the numbers stay as they are.
void OfferDescription(MachineDescription& into, const MachineDescription& offered);

}  // namespace kx
