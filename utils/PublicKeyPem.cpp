#include "utils/PublicKeyPem.h"

#include <algorithm>

namespace utils {
namespace {

constexpr std::string_view kBegin = "-----BEGIN PUBLIC KEY-----";
constexpr std::string_view kEnd = "-----END PUBLIC KEY-----";

// DER is unique: every P-256 key with a named curve and an uncompressed point starts with
// these 27 bytes (SEQUENCE, the algorithm id-ecPublicKey with prime256v1, the BIT STRING
// header and the 0x04 that marks an uncompressed point) and ends 64 bytes later.
constexpr unsigned char kSpkiPrefix[] = {0x30, 0x59, 0x30, 0x13, 0x06, 0x07, 0x2a, 0x86, 0x48,
                                         0xce, 0x3d, 0x02, 0x01, 0x06, 0x08, 0x2a, 0x86, 0x48,
                                         0xce, 0x3d, 0x03, 0x01, 0x07, 0x03, 0x42, 0x00, 0x04};
constexpr size_t kSpkiSize = sizeof(kSpkiPrefix) + 64;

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
  size_t padding = 0;
  while (padding < 2 && padding < digits.size() && digits[digits.size() - 1 - padding] == '=') ++padding;
  std::string out;
  out.reserve(digits.size() / 4 * 3);
  uint32_t bits = 0;
  int held = 0;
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

std::optional<P256PublicKey> ParseP256PublicKeyPem(std::string_view pem) {
  const size_t begin = pem.find(kBegin);
  if (begin == std::string_view::npos) return std::nullopt;
  const size_t bodyStart = begin + kBegin.size();
  const size_t end = pem.find(kEnd, bodyStart);
  if (end == std::string_view::npos) return std::nullopt;
  if (pem.find(kBegin, bodyStart) != std::string_view::npos) return std::nullopt;  // a second key
  std::optional<std::string> der = DecodeBase64(pem.substr(bodyStart, end - bodyStart));
  if (!der || der->size() != kSpkiSize ||
      !std::equal(std::begin(kSpkiPrefix), std::end(kSpkiPrefix), der->begin(),
                  [](unsigned char a, char b) { return a == static_cast<unsigned char>(b); })) {
    return std::nullopt;
  }
  P256PublicKey key;
  const auto* point = reinterpret_cast<const uint8_t*>(der->data()) + sizeof(kSpkiPrefix);
  std::copy(point, point + 32, key.x.begin());
  std::copy(point + 32, point + 64, key.y.begin());
  key.spki = std::move(*der);
  return key;
}

}  // namespace utils
