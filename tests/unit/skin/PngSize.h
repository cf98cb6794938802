// The pixel size a PNG file declares in its header chunk. Pure.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace skintest {

struct PngSize {
  uint32_t width;
  uint32_t height;
  bool operator==(const PngSize&) const = default;
};

// Empty unless the bytes start with the PNG signature followed by an IHDR chunk.
inline std::optional<PngSize> ReadPngSize(const std::string& png) {
  static const char kSignature[] = "\x89PNG\r\n\x1a\n";
  if (png.size() < 24 || png.compare(0, 8, kSignature, 8) != 0 || png.compare(12, 4, "IHDR") != 0)
    return std::nullopt;
  auto be32 = [&](size_t at) {
    uint32_t v = 0;
    for (size_t i = 0; i < 4; ++i) v = v << 8 | static_cast<uint8_t>(png[at + i]);
    return v;
  };
  return PngSize{be32(16), be32(20)};
}

}  // namespace skintest
