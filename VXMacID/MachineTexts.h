// The three hardware readings the machine identifier is made from, and the texts and
// digests derived from them. Pure.
#pragma once

#include <optional>
#include <string>

#include "VXMacID/AdapterChoice.h"
#include "VXMacID/DiskStrings.h"
#include "VXMacID/IdProfileRules.h"

namespace VXMacID {

struct HardwareReadings {
  MacAddress mac{};                 // always an address (the fallback at worst)
  std::optional<DiskIdentity> disk;  // nullopt: no disk probe succeeded
  std::string cpuBrand;             // empty: no brand string
};

// The MD5 of the MAC text, of the disk text when a disk was found and of the brand
// string when there is one, each as 32 lower-case digits; absent ones empty.
HardwareDigests DigestsOf(const HardwareReadings& hardware);

// The source text: MAC text, the disk text when found, the brand string when `includeCpu`.
std::string SourceTextOf(const HardwareReadings& hardware, bool includeCpu);

// The identifier made from the hardware alone: MD5 of the source text.
MachineId IdFromHardware(const HardwareReadings& hardware, bool includeCpu);

}  // namespace VXMacID
