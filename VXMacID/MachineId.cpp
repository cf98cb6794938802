/*
 * Reads this machine's MAC address, first answering disk and CPU brand string, and turns them into
 * the 16-byte identifier. ComputeMachineId reuses the identifier stored in the profile file when
 * the profile still matches this hardware. Otherwise it hashes the readings and stores the result
 * in the profile. The digests are computed once and serve both the profile check and the profile
 * write.
 */
#include "VXMacID/MachineId.h"

#include <cstring>

#include "VXMacID/CpuBrand.h"
#include "VXMacID/HddFetcher.h"
#include "VXMacID/MacFetcher.h"
#include "minilib/Log.h"
#include "minilib/LogTags.h"

namespace VXMacID {

HardwareReadings ReadHardware() {
  HardwareReadings hardware;
  CMacFetcher().Fetch(hardware.mac.data());
  DiskIdentity disk;
  // A disk stays nullopt when no probe answers; its text then drops out of the source and its
  // digest stays empty.
  if (CHddFetcher().Fetch(disk.serial, disk.model, disk.firmware)) hardware.disk = disk;
  ReadCpuBrand(hardware.cpuBrand);
  return hardware;
}

bool ComputeMachineId(const HardwareReadings& hardware, IdProfileFile profile, uint8_t* id) {
  const HardwareDigests digests = DigestsOf(hardware);
  bool includeCpu = false;
  // Only a profile that already existed is checked; a newly created one goes straight to computing
  // and writing.
  if (profile.file && profile.status == ERROR_FILE_EXISTS) {
    const ProfileDecision decision = CheckIdProfile(profile.path, digests);
    if (decision.reuse) {
      std::memcpy(id, decision.id.data(), decision.id.size());
      MLOG_INFO(kTagReport) << "machine id profile reused: " << profile.path;
      return true;
    }
    includeCpu = decision.includeCpu;
  }
  const MachineId computed = IdFromHardware(hardware, includeCpu);
  std::memcpy(id, computed.data(), computed.size());
  // Without a file nothing is written, and the log says "not stored".
  const bool written = profile.file && WriteIdProfile(profile.file, profile.path, computed, digests);
  MLOG_INFO(kTagReport) << "machine id profile " << (written ? "written" : "not stored") << ": " << profile.path;
  return true;
}

}  // namespace VXMacID
