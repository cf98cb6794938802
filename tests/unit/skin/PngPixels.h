// Decodes the PNGs the skin uses (8-bit RGB, RGBA or palette, not interlaced) into RGB
// pixels, enough to check what a background shows where. Pure, over zlib.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace skintest {

struct Rgb {
  uint8_t r, g, b;
  bool operator==(const Rgb&) const = default;
};

struct Pixels {
  uint32_t width = 0, height = 0;
  std::vector<Rgb> rgb;  // row by row
  Rgb At(uint32_t x, uint32_t y) const { return rgb[static_cast<size_t>(y) * width + x]; }
};

std::optional<Pixels> DecodePng(const std::string& png);

}  // namespace skintest
