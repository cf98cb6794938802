/*
 * Encodes and decodes standard padded base64, and wraps or unwraps it in a single labelled PEM
 * block. PemBlockBytes finds one block and passes its body to DecodeBase64. PemText builds a block
 * from EncodeBase64Lines output.
 */
#include "utils/Pem.h"

#include <cstdint>
#include <string>

namespace utils {
namespace {

constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int Base64Value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

std::optional<std::string> DecodeBase64(std::string_view text) {
  std::string digits;
  for (char c : text) {
    if (!IsBlank(c)) digits.push_back(c);
  }
  if (digits.size() % 4 != 0) return std::nullopt;
  // At most two trailing '=' count as padding. A third one stays among the digits and fails below
  // as an invalid character.
  size_t padding = 0;
  while (padding < 2 && padding < digits.size() && digits[digits.size() - 1 - padding] == '=') ++padding;
  std::string out;
  out.reserve(digits.size() / 4 * 3);
  uint32_t bits = 0;
  int held = 0;
  // For "AB==", A and B give 12 bits: one byte is emitted and 4 bits with value 1 stay held, so
  // the text is rejected. "AA==" is accepted as one zero byte. Empty text yields an empty string.
  for (size_t i = 0; i < digits.size() - padding; ++i) {
    const int value = Base64Value(digits[i]);
    if (value < 0) return std::nullopt;  // also an '=' before the end
    bits = (bits << 6) | static_cast<uint32_t>(value);
    held += 6;
    if (held >= 8) {
      held -= 8;
      out.push_back(static_cast<char>((bits >> held) & 0xff));
    }
  }
  // What is left over must be the zero bits of the last digit.
  if ((bits & ((1u << held) - 1)) != 0) return std::nullopt;
  return out;
}

std::string EncodeBase64Lines(std::string_view bytes) {
  std::string digits;
  for (size_t i = 0; i < bytes.size(); i += 3) {
    // The last group may hold one or two bytes, zero-filled. Its first n+1 digits are real and the
    // rest are '=', so "M" gives "TQ==".
    const size_t n = bytes.size() - i < 3 ? bytes.size() - i : 3;
    uint32_t group = 0;
    for (size_t k = 0; k < 3; ++k) {
      group = (group << 8) | (k < n ? static_cast<unsigned char>(bytes[i + k]) : 0u);
    }
    for (size_t k = 0; k < 4; ++k) {
      digits += k <= n ? kDigits[(group >> (18 - 6 * k)) & 63] : '=';
    }
  }
  std::string out;
  // Empty input gives empty output, not a blank line.
  for (size_t i = 0; i < digits.size(); i += 64) {
    out.append(digits, i, 64);
    out += '\n';
  }
  return out;
}

std::optional<std::string> PemBlockBytes(std::string_view pem, std::string_view label) {
  const std::string begin = "-----BEGIN " + std::string(label) + "-----";
  const std::string end = "-----END " + std::string(label) + "-----";
  const size_t at = pem.find(begin);
  if (at == std::string_view::npos) return std::nullopt;
  const size_t bodyStart = at + begin.size();
  const size_t bodyEnd = pem.find(end, bodyStart);
  if (bodyEnd == std::string_view::npos) return std::nullopt;
  // A second BEGIN line anywhere after the first, even after its END, rejects the text.
  if (pem.find(begin, bodyStart) != std::string_view::npos) return std::nullopt;  // a second block
  return DecodeBase64(pem.substr(bodyStart, bodyEnd - bodyStart));
}

std::string PemText(std::string_view label, std::string_view bytes) {
  return "-----BEGIN " + std::string(label) + "-----\n" + EncodeBase64Lines(bytes) + "-----END " +
         std::string(label) + "-----\n";
}

}  // namespace utils
