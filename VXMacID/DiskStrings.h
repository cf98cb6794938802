// The disk identity texts as the identifier defines them: the strings of the ATA
// identify data (SMART and SCSI miniport probes) and of a storage device descriptor
// (property query). Pure: bytes in, strings out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace VXMacID {

struct DiskIdentity {
  std::string serial;
  std::string model;
  std::string firmware;
};

// Size of the identify data (IDENTIFY DEVICE / IDENTIFY PACKET DEVICE answer).
inline constexpr size_t kIdentifyDataSize = 512;

// Words first..last of the identify data, each word's high byte then its low byte (the
// first character sits in the high byte), up to a zero byte; trailing spaces removed,
// leading ones kept.
std::string IdentifyString(const uint8_t* identify, int firstWord, int lastWord);
// Serial (words 10-19), model (27-46) and firmware (23-26) of a 512-byte identify answer.
DiskIdentity IdentifyDataStrings(const uint8_t* identify);

// One string of a storage device descriptor of `size` bytes, read at `offset`: hexadecimal
// text is decoded, otherwise the printable text is taken; the serial's character pairs
// are swapped; whitespace is trimmed at both ends. An offset of 0, or one outside the
// descriptor, gives an empty string.
std::string DescriptorString(const uint8_t* descriptor, size_t size, uint32_t offset, bool swapPairs);
// Serial, model (product id) and firmware (product revision) of a descriptor, when its
// serial's first or twentieth character is a letter or digit; nullopt otherwise.
std::optional<DiskIdentity> DescriptorIdentity(const uint8_t* descriptor, size_t size);

// The disk text of the identifier: serial, model and firmware with nothing between.
inline std::string DiskText(const DiskIdentity& disk) { return disk.serial + disk.model + disk.firmware; }

}  // namespace VXMacID
