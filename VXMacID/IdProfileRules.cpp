/*
 * Parses and formats the stored identifier, decides from stored and current digests whether a
 * profile's identifier is reused or recomputed with the brand string, and builds the profile text
 * and the identifier's source text. ProfileText writes config5=1, so a profile read back later
 * takes DecideIdProfile's early branch and never asks for includeCpu.
 */
#include "VXMacID/IdProfileRules.h"

#include "utils/AsciiCase.h"
#include "utils/Md5.h"

namespace VXMacID {
namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool Same(const std::string& stored, const std::string& now) { return utils::EqualsIgnoreAsciiCase(stored, now); }

}  // namespace

MachineId ParseIdText(const std::string& text32) {
  MachineId id{};
  unsigned value = 0;
  // Stops at 16 bytes or when the text runs out, leaving later bytes 0; value carries over, so
  // "1Gzz" gives 0x01, 0x01.
  for (size_t i = 0; i < id.size() && i * 2 < text32.size(); ++i) {
    const int high = HexDigit(text32[i * 2]);
    if (high >= 0) {
      const int low = i * 2 + 1 < text32.size() ? HexDigit(text32[i * 2 + 1]) : -1;
      value = low >= 0 ? static_cast<unsigned>(high * 16 + low) : static_cast<unsigned>(high);
    }
    id[i] = static_cast<uint8_t>(value);
  }
  return id;
}

std::string IdText(const MachineId& id) { return utils::ToLowerHex(id.data(), id.size()); }

ProfileDecision DecideIdProfile(const StoredProfile& stored, const HardwareDigests& now) {
  ProfileDecision decision;
  // Computed before the length check, but only used once config1 has 32 characters.
  const bool mismatch = !Same(stored.config4, now.cpu) || (!Same(stored.config2, now.mac) && !Same(stored.config3, now.disk));
  if (stored.config1.size() != 32) return decision;
  if (!mismatch) {
    decision.id = ParseIdText(stored.config1);
    decision.idRead = true;
  }
  // Each empty digest counts 0; e.g. MAC and disk now but no brand string gives present 2, and a
  // stored profile with config2 and config3 gives kept 2, so result holds unless there is a
  // mismatch.
  const int present = !now.mac.empty() + !now.disk.empty() + !now.cpu.empty();
  const int kept = !stored.config2.empty() + !stored.config3.empty() + !stored.config4.empty();
  const bool result = !mismatch && present <= kept;
  // Only a markerless profile, with a CPU digest now, fewer than three digests now, at least as
  // many as stored and at most one of config2 and config3, reaches includeCpu, with reuse left
  // false.
  if (stored.config5 != 0 || now.cpu.empty() || (!stored.config2.empty() && !stored.config3.empty()) || present == 3 ||
      present < kept) {
    decision.reuse = result;
    return decision;
  }
  decision.includeCpu = true;
  return decision;
}

std::string ProfileText(const MachineId& id, const HardwareDigests& digests) {
  return "[Profile]\r\nconfig1=" + IdText(id) + "\r\nconfig2=" + digests.mac + "\r\nconfig3=" + digests.disk +
         "\r\nconfig4=" + digests.cpu + "\r\nconfig5=1\r\n";
}

std::string SourceText(const std::string& macText, const std::string* diskText, const std::string* cpuBrand) {
  std::string source = macText;
  if (diskText) source += *diskText;
  if (cpuBrand) source += *cpuBrand;
  return source;
}

}  // namespace VXMacID
