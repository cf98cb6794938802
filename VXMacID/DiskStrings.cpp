#include "VXMacID/DiskStrings.h"

namespace VXMacID {
namespace {

// The C locale's classes, whatever the process locale.
bool IsPrintable(unsigned char c) { return c >= 0x20 && c <= 0x7E; }
bool IsSpace(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool IsAlnum(unsigned char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

int HexValue(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (IsSpace(c)) return 0;  // blanks in a hexadecimal serial stand for zero digits
  return -1;
}

// Whole-string hexadecimal decoding; nullopt when a character is no digit or blank, the
// length is odd, or a decoded byte is neither 0 nor printable. The result ends at the
// first zero byte, as the text it stands for does.
std::optional<std::string> DecodeHex(const std::string& text) {
  if (text.size() % 2 != 0) return std::nullopt;
  std::string decoded;
  bool ended = false;
  for (size_t i = 0; i < text.size(); i += 2) {
    const int high = HexValue(static_cast<unsigned char>(text[i]));
    const int low = HexValue(static_cast<unsigned char>(text[i + 1]));
    if (high < 0 || low < 0) return std::nullopt;
    const auto byte = static_cast<unsigned char>(high * 16 + low);
    if (byte != 0 && !IsPrintable(byte)) return std::nullopt;
    if (byte == 0) ended = true;
    if (!ended) decoded += static_cast<char>(byte);
  }
  return decoded;
}

std::string Trim(const std::string& text) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && IsSpace(static_cast<unsigned char>(text[begin]))) ++begin;
  while (end > begin && IsSpace(static_cast<unsigned char>(text[end - 1]))) --end;
  return text.substr(begin, end - begin);
}

}  // namespace

std::string IdentifyString(const uint8_t* identify, int firstWord, int lastWord) {
  std::string text;
  for (int word = firstWord; word <= lastWord; ++word) {
    const uint8_t high = identify[word * 2 + 1];
    const uint8_t low = identify[word * 2];
    if (high == 0) break;
    text += static_cast<char>(high);
    if (low == 0) break;
    text += static_cast<char>(low);
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

DiskIdentity IdentifyDataStrings(const uint8_t* identify) {
  return DiskIdentity{IdentifyString(identify, 10, 19), IdentifyString(identify, 27, 46),
                      IdentifyString(identify, 23, 26)};
}

std::string DescriptorString(const uint8_t* descriptor, size_t size, uint32_t offset, bool swapPairs) {
  if (offset == 0 || offset >= size) return {};
  // The string ends at its terminator or, in a descriptor cut short, at the end of the
  // bytes received: never past them.
  std::string raw;
  bool terminated = false;
  for (size_t i = offset; i < size; ++i) {
    if (descriptor[i] == 0) {
      terminated = true;
      break;
    }
    raw += static_cast<char>(descriptor[i]);
  }
  std::string text;
  if (std::optional<std::string> decoded = DecodeHex(raw)) {
    text = *decoded;
  } else {
    size_t printable = 0;
    while (printable < raw.size() && IsPrintable(static_cast<unsigned char>(raw[printable]))) ++printable;
    // Printable text must run up to the terminator; anything else is no text at all.
    if (printable == raw.size() && terminated) text = raw;
  }
  if (swapPairs) {
    for (size_t i = 0; i + 1 < text.size(); i += 2) std::swap(text[i], text[i + 1]);
  }
  return Trim(text);
}

std::optional<DiskIdentity> DescriptorIdentity(const uint8_t* descriptor, size_t size) {
  // STORAGE_DEVICE_DESCRIPTOR: the offsets of product id, product revision and serial
  // number are 32-bit little-endian values at bytes 16, 20 and 24.
  if (size < 28) return std::nullopt;
  auto offsetAt = [&](size_t at) {
    return static_cast<uint32_t>(descriptor[at]) | static_cast<uint32_t>(descriptor[at + 1]) << 8 |
           static_cast<uint32_t>(descriptor[at + 2]) << 16 | static_cast<uint32_t>(descriptor[at + 3]) << 24;
  };
  DiskIdentity disk;
  disk.model = DescriptorString(descriptor, size, offsetAt(16), false);
  disk.firmware = DescriptorString(descriptor, size, offsetAt(20), false);
  disk.serial = DescriptorString(descriptor, size, offsetAt(24), true);
  const auto& s = disk.serial;
  const bool found = (!s.empty() && IsAlnum(static_cast<unsigned char>(s[0]))) ||
                     (s.size() >= 20 && IsAlnum(static_cast<unsigned char>(s[19])));
  if (!found) return std::nullopt;
  return disk;
}

}  // namespace VXMacID
