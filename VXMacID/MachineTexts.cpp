/*
 * Derives two things from the hardware readings: per-reading MD5 digests, used to recognise the
 * machine, and the source text whose MD5 is the identifier.
 */
#include "VXMacID/MachineTexts.h"

#include "utils/Md5.h"

namespace VXMacID {

HardwareDigests DigestsOf(const HardwareReadings& hardware) {
  HardwareDigests digests;
  digests.mac = utils::Md5Hex(MacText(hardware.mac));
  if (hardware.disk) digests.disk = utils::Md5Hex(DiskText(*hardware.disk));
  if (!hardware.cpuBrand.empty()) digests.cpu = utils::Md5Hex(hardware.cpuBrand);
  return digests;
}

std::string SourceTextOf(const HardwareReadings& hardware, bool includeCpu) {
  // The disk text is held in a local so the pointer passed below stays valid; nullptr marks it
  // absent.
  const std::string disk = hardware.disk ? DiskText(*hardware.disk) : std::string();
  return SourceText(MacText(hardware.mac), hardware.disk ? &disk : nullptr, includeCpu ? &hardware.cpuBrand : nullptr);
}

MachineId IdFromHardware(const HardwareReadings& hardware, bool includeCpu) {
  utils::Md5 md5;
  md5.Update(SourceTextOf(hardware, includeCpu));
  return md5.Final();
}

}  // namespace VXMacID
