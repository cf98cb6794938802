// Computing the machine identifier: from the hardware readings and, when the profile
// recognises the machine, the identifier stored there. Runs in one of the copies that run
// at the same time (see SeqIDGenerator.h), unless a copy gave up waiting for another, on
// the thread that asks for the identifier.
#pragma once

#include <cstdint>

#include "VXMacID/IdProfile.h"
#include "VXMacID/MachineTexts.h"

namespace VXMacID {

// The MAC address, the first disk that answers and the brand string of this machine.
HardwareReadings ReadHardware();

// Writes the identifier into `id` (16 bytes): the profile's when it still belongs to this
// machine, else the MD5 of the source text, which is then written to the profile (if it
// holds a file). Logs whether the profile was reused, written, or could not hold it.
// Always true. The program passes ReadHardware() and OpenIdProfile(); tests pass given
// hardware and prepared profiles.
bool ComputeMachineId(const HardwareReadings& hardware, IdProfileFile profile, uint8_t* id);

}  // namespace VXMacID
