// The machine-identity profile ("ZariziDar.db"): its text, and the decision whether the
// identifier stored in it still belongs to this machine. Pure: the values read from the
// file and the digests of this machine's hardware come in as strings.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace VXMacID {

using MachineId = std::array<uint8_t, 16>;

// What the hardware gives now: the MD5 digest (32 lower-case digits) of each text, or
// empty when that text is absent (no disk found, no brand string). The MAC text is
// always present.
struct HardwareDigests {
  std::string mac;
  std::string disk;
  std::string cpu;
};

// The values read back from the profile's "Profile" section; absent keys read as empty
// and config5 as 0.
struct StoredProfile {
  std::string config1;  // the identifier
  std::string config2;  // MAC digest
  std::string config3;  // disk digest
  std::string config4;  // CPU digest
  int config5 = 0;      // 1: written by this program's format
};

struct ProfileDecision {
  bool reuse = false;       // the stored identifier (in `id`) is this machine's
  bool includeCpu = false;  // recompute with the brand string in the source text
  bool idRead = false;      // `id` holds config1's bytes (no mismatch and 32 digits)
  MachineId id{};
};

// The profile rules:
// - the stored identifier belongs to this machine when the processor is the same and at
//   least one of network adapter and disk is the same (digests compared without regard
//   to letter case; an absent digest equals an empty stored value) and config1 has
//   exactly 32 characters;
// - it is reused only when no component has become readable since it was written
//   (present now <= stored);
// - a profile without the format marker on a machine whose disk cannot be read is
//   recomputed once with the brand string (includeCpu), unless it already carries both
//   the MAC and the disk digest.
ProfileDecision DecideIdProfile(const StoredProfile& stored, const HardwareDigests& now);

// config1's 32 characters read pairwise as hexadecimal bytes; a pair that does not start
// with a hexadecimal digit repeats the previous byte (0 for the first), a pair whose
// second character is not a digit counts its first digit alone.
MachineId ParseIdText(const std::string& text32);

// 32 lower-case hexadecimal digits.
std::string IdText(const MachineId& id);

// The profile's six lines, each ending in CR LF.
std::string ProfileText(const MachineId& id, const HardwareDigests& digests);

// The identifier's source text: the MAC text, then the disk text when a disk was found,
// then the brand string when asked for; nothing between them.
std::string SourceText(const std::string& macText, const std::string* diskText, const std::string* cpuBrand);

}  // namespace VXMacID
