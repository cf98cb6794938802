/*
 * Decodes a PNG in two passes. The first pass walks the chunks, taking the size from IHDR and the
 * palette from PLTE and joining all IDAT data. The second pass inflates that data with zlib,
 * undoes each row's filter against the row above, and maps palette indexes through PLTE. Only
 * 8-bit, non-interlaced RGB, RGBA and palette images are accepted, and alpha is dropped. Any
 * structural problem returns nullopt rather than partial pixels.
 */
#include "PngPixels.h"

#include <zlib.h>

#include <cstdlib>

namespace skintest {
namespace {

uint32_t Be32(const std::string& b, size_t at) {
  uint32_t v = 0;
  for (size_t i = 0; i < 4; ++i) v = v << 8 | static_cast<uint8_t>(b[at + i]);
  return v;
}

// Picks whichever neighbour is nearest to a + b - c; ties go to the left byte a first, then to b,
// the byte above.
uint8_t Paeth(int a, int b, int c) {
  int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  return static_cast<uint8_t>(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
}

}  // namespace

std::optional<Pixels> DecodePng(const std::string& png) {
  if (png.size() < 8 || png.compare(0, 8, "\x89PNG\r\n\x1a\n", 8) != 0) return std::nullopt;
  Pixels out;
  int colourType = -1;
  std::string palette, data;
  // Each chunk is a 4-byte length, a 4-byte type, the body and a 4-byte CRC, hence the 12 in the
  // loop bound and the step.
  for (size_t at = 8; at + 12 <= png.size();) {
    uint32_t length = Be32(png, at);
    // Bounds the length by what remains, so the substr and the next step stay inside the file.
    if (length > png.size() - at - 12) return std::nullopt;
    std::string type = png.substr(at + 4, 4), body = png.substr(at + 8, length);
    if (type == "IHDR" && length >= 13) {
      out.width = Be32(body, 0);
      out.height = Be32(body, 4);
      if (body[8] != 8 || body[12] != 0) return std::nullopt;  // 8 bits per sample, no interlace
      colourType = static_cast<uint8_t>(body[9]);
    } else if (type == "PLTE") {
      palette = body;
    } else if (type == "IDAT") {
      data += body;
    }
    at += 12 + length;
  }
  // Samples per pixel: 3 for RGB, 4 for RGBA, 1 for a palette index; other colour types are
  // refused.
  size_t channels = colourType == 2 ? 3 : colourType == 6 ? 4 : colourType == 3 ? 1 : 0;
  if (channels == 0 || out.width == 0 || out.height == 0 || out.width > 4096 || out.height > 4096)
    return std::nullopt;

  size_t stride = out.width * channels;
  // Each row is one filter-type byte plus stride bytes, and uncompress must fill exactly this
  // size.
  std::vector<uint8_t> raw(out.height * (stride + 1));
  uLongf rawSize = static_cast<uLongf>(raw.size());
  if (uncompress(raw.data(), &rawSize, reinterpret_cast<const Bytef*>(data.data()),
                 static_cast<uLong>(data.size())) != Z_OK || rawSize != raw.size())
    return std::nullopt;

  std::vector<uint8_t> prev(stride, 0), row(stride);
  out.rgb.reserve(static_cast<size_t>(out.width) * out.height);
  for (uint32_t y = 0; y < out.height; ++y) {
    const uint8_t* line = &raw[y * (stride + 1)];
    for (size_t i = 0; i < stride; ++i) {
      // a is the byte to the left, b the byte above, c the byte above-left, all in the same
      // channel. They are zero past the left edge and on the first row.
      int a = i >= channels ? row[i - channels] : 0, b = prev[i], c = i >= channels ? prev[i - channels] : 0;
      int predictor = line[0] == 0 ? 0 : line[0] == 1 ? a : line[0] == 2 ? b : line[0] == 3 ? (a + b) / 2
                    : line[0] == 4 ? Paeth(a, b, c) : -1;
      if (predictor < 0) return std::nullopt;
      // The uint8_t cast wraps modulo 256, as PNG filter arithmetic requires.
      row[i] = static_cast<uint8_t>(line[1 + i] + predictor);
    }
    for (uint32_t x = 0; x < out.width; ++x) {
      const uint8_t* p = &row[x * channels];
      if (channels == 1) {
        if (size_t(p[0]) * 3 + 2 >= palette.size()) return std::nullopt;
        out.rgb.push_back({static_cast<uint8_t>(palette[p[0] * 3]), static_cast<uint8_t>(palette[p[0] * 3 + 1]),
                           static_cast<uint8_t>(palette[p[0] * 3 + 2])});
      } else {
        out.rgb.push_back({p[0], p[1], p[2]});
      }
    }
    // The decoded row becomes prev for the next row.
    prev.swap(row);
  }
  return out;
}

}  // namespace skintest
