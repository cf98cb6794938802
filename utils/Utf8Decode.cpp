/*
 * Makes two independent passes over UTF-8 bytes. WideFromUtf8 decodes leniently by skipping any
 * byte that begins no complete sequence. IsValidUtf8 accepts only well-formed sequences, judging
 * each lead byte and the range of the byte after it.
 */
#include "utils/Utf8Decode.h"

#include <cstdint>

namespace utils {
namespace {

bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

void Append(std::wstring& out, uint32_t codePoint) {
  // A code point above U+FFFF splits into a surrogate pair. For example, U+1F600 gives offset
  // 0xF600, then high 0xD800+0x3D = 0xD83D and low 0xDC00+0x200 = 0xDE00.
  if constexpr (sizeof(wchar_t) == 2) {
    if (codePoint >= 0x10000) {
      const uint32_t offset = codePoint - 0x10000;
      out.push_back(static_cast<wchar_t>(0xD800 + (offset >> 10)));
      out.push_back(static_cast<wchar_t>(0xDC00 + (offset & 0x3FF)));
      return;
    }
  }
  out.push_back(static_cast<wchar_t>(codePoint));
}

}  // namespace

std::wstring WideFromUtf8(std::string_view utf8) {
  // Everything from the first zero byte on is dropped; with no zero byte, npos keeps the whole
  // text.
  utf8 = utf8.substr(0, utf8.find('\0'));
  std::wstring out;
  // Each unit written uses at least as many input bytes: 1 to 3 bytes give one unit, and 4 bytes
  // give at most two. So the input size is enough.
  out.reserve(utf8.size());
  const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
  size_t left = utf8.size();
  while (left > 0) {
    const unsigned char lead = p[0];
    // The length of the sequence the lead byte announces, 0 for a byte that starts none.
    const size_t length = lead < 0x80 ? 1 : lead < 0xC0 ? 0 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : lead < 0xF8 ? 4 : 0;
    bool complete = length > 0 && left >= length;
    for (size_t i = 1; complete && i < length; ++i) complete = IsContinuation(p[i]);
    if (!complete) {
      ++p;
      --left;
      continue;
    }
    static constexpr unsigned char kLeadBits[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
    // For example, "é" is C3 A9. C3 & 0x1F gives 3, and (3<<6) | (0xA9 & 0x3F) gives 0xE9.
    uint32_t codePoint = lead & kLeadBits[length];
    for (size_t i = 1; i < length; ++i) codePoint = (codePoint << 6) | (p[i] & 0x3F);
    Append(out, codePoint);
    p += length;
    left -= length;
  }
  return out;
}

bool IsValidUtf8(std::string_view utf8) {
  const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
  const auto* end = p + utf8.size();
  while (p < end) {
    const unsigned char lead = *p;
    if (lead < 0x80) {
      ++p;
      continue;
    }
    // The second byte's range carries the checks for overlong forms, surrogates and the
    // upper limit; every later byte is a plain continuation byte.
    size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;
    // C0 and C1 could only start overlong two-byte forms, so they fall through to false.
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      // A lead of E0 needs a second byte of at least A0, which rules out overlong forms. ED needs
      // at most 9F, which rules out surrogates. Likewise F0 needs at least 90, and F4 needs at
      // most 8F, which keeps the value at or below U+10FFFF.
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    } else {
      return false;
    }
    // The length check comes first, so p[1] is only read when it lies inside the text.
    if (static_cast<size_t>(end - p) < length || p[1] < low || p[1] > high) return false;
    for (size_t i = 2; i < length; ++i) {
      if (!IsContinuation(p[i])) return false;
    }
    p += length;
  }
  return true;
}

}  // namespace utils
